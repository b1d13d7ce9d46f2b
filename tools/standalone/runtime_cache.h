// The runtimes unpacked in the user's cache: ${XDG_CACHE_HOME:-$HOME/.cache}/ploxa/
// holds runtime-<hash> folders, each complete once it carries its stamp, and
// the temporary folders they are unpacked in (tmp-<pid>-<n>). A runtime is
// unpacked into a temporary folder, stamped last, and renamed into place, so
// two launchers at once both end with the same complete runtime, and a launcher
// killed half-way leaves only a temporary folder, which a later start removes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace standalone {

inline constexpr const char* kStampName = ".ploxa-runtime-complete";

// The cache folder for `environment` values of XDG_CACHE_HOME and HOME (null
// when unset): its path, or empty with `error` when neither gives one.
std::string CacheFolderPath(const char* xdgCacheHome, const char* home, std::string* error);

// The cache folder open, made 0700 when missing (and its parents). Refused when
// it is a link or not a folder, belongs to someone else or others may write in it.
int OpenCacheFolder(const std::string& path, std::string* error);

// Makes `name` in the cache folder open as `cache` a complete runtime, from
// the verified archive `compressed` when it is missing or not complete.
// Removes the temporary folders of launchers that are gone. False with `error`.
bool EnsureRuntime(int cache, const std::string& name, std::span<const std::uint8_t> compressed, std::string* error);

}  // namespace standalone
