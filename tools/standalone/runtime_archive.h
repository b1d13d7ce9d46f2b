// The runtime archive: the files of a runtime, one after the other, in one
// zstd frame. No timestamps, owners or links, and the entries sorted by path,
// so that the same files always give the same bytes. Format (little-endian):
//   magic "PLXRTAR1"                            8 bytes
//   entries, each:
//     path length  u16, 1 to kMaxPathSize; 0 ends the archive
//     path         relative, '/'-separated; each part of [A-Za-z0-9._+-] and not "." or ".."
//     kind         u8: 0 a file, 1 an executable file
//     size         u64
//     data         size bytes
// Folders are made as the paths need them. Nothing may follow the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace standalone {

inline constexpr char kArchiveMagic[8] = {'P', 'L', 'X', 'R', 'T', 'A', 'R', '1'};
inline constexpr std::size_t kMaxPathSize = 255;
inline constexpr std::size_t kMaxPathDepth = 8;
inline constexpr std::size_t kMaxEntries = 20000;
inline constexpr std::uint64_t kMaxUnpackedSize = std::uint64_t{4} << 30;  // what a runtime may unpack to
inline constexpr int kCompressionLevel = 19;

enum class EntryKind : std::uint8_t { File = 0, Executable = 1 };

// True when `path` is a path the format allows.
bool IsArchivePath(const std::string& path);

// Unpacks the compressed archive `compressed` into the empty folder open as
// `folder`: every file made new there (never through a link), folders 0755,
// files 0644 or 0755. False with `error` at the first fault: a broken frame, a
// bad path or kind, a size over the limits, a cut archive or bytes after its end.
bool UnpackArchive(std::span<const std::uint8_t> compressed, int folder, std::string* error);

// Writes the archive of every regular file under `root` (folders followed, no
// other kind allowed), compressed, to `out`. Files with any execute bit are
// executables. False with `error`.
bool PackArchive(const std::filesystem::path& root, const std::filesystem::path& out, std::string* error);

}  // namespace standalone
