/*
 * Keeps unpacked runtimes in the user's cache: CacheFolderPath picks the folder's path,
 * OpenCacheFolder makes, opens and checks it, and EnsureRuntime, given that open descriptor, makes
 * the named runtime folder complete. EnsureRuntime first removes temporary folders whose owning
 * process is gone, returns at once when the named folder's stamp matches, and otherwise unpacks
 * into a fresh tmp-<pid>-<n> folder, writes the stamp only after the whole archive is out, and
 * renames the folder into place. All later work is done relative to the cache descriptor, and
 * files and folders are opened with O_NOFOLLOW.
 */
#include "tools/standalone/runtime_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/standalone/runtime_archive.h"

namespace standalone {

namespace {

constexpr int kMaxRemovalDepth = 16;
constexpr const char* kTemporaryPrefix = "tmp-";

std::string Errno() { return std::strerror(errno); }

// Removes `name` in `parent` and, for a folder, everything in it; a link is
// removed itself, never followed.
void RemoveTree(int parent, const std::string& name, int depth = 0) {
  // unlinkat with flag 0 removes a file or link but fails on a folder, which is then emptied
  // first. Past kMaxRemovalDepth levels nothing more is removed.
  if (::unlinkat(parent, name.c_str(), 0) == 0 || depth >= kMaxRemovalDepth) return;
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // Names are gathered before any removal, so the listing is never read while its entries change.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string child = entry->d_name;
    if (child != "." && child != "..") names.push_back(child);
  }
  for (const std::string& child : names) RemoveTree(::dirfd(dir), child, depth + 1);
  ::closedir(dir);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The pid in a temporary folder's name tmp-<pid>-<n>; 0 when it has none.
pid_t OwnerOf(const std::string& name) {
  if (name.rfind(kTemporaryPrefix, 0) != 0) return 0;
  pid_t pid = 0;
  std::size_t at = std::strlen(kTemporaryPrefix);
  // Digits stop being read once the pid reaches 100000000, so it cannot overflow: "tmp-4321-99"
  // gives 4321, "tmp-x" gives 0.
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 100000000; ++at) pid = pid * 10 + (name[at] - '0');
  return at < name.size() && name[at] == '-' ? pid : 0;
}

void RemoveAbandonedFolders(int cache) {
  const int fd = ::openat(cache, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = OwnerOf(entry->d_name);
    // Only ESRCH (no such process) marks a folder abandoned; EPERM, a live process of another
    // user, keeps it.
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) abandoned.push_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : abandoned) RemoveTree(cache, name);
}

bool IsComplete(int cache, const std::string& name) {
  const int fd = ::openat(cache, (name + "/" + kStampName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  // The stamp must hold exactly the folder's name; only 128 bytes are read, so a longer name never
  // matches.
  return n == static_cast<ssize_t>(name.size()) && std::memcmp(text, name.data(), name.size()) == 0;
}

bool WriteStamp(int folder, const std::string& name, std::string* error) {
  // O_EXCL: the stamp is made new and written once, only after the whole archive is unpacked.
  const int fd = ::openat(folder, kStampName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && ::write(fd, name.data(), name.size()) == static_cast<ssize_t>(name.size());
  if (!ok) *error = "cannot stamp the unpacked runtime: " + Errno();
  if (fd >= 0) ::close(fd);
  return ok;
}

// A new temporary folder of this launcher's in the cache; its name in `name`.
int MakeTemporaryFolder(int cache, std::string& name, std::string* error) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // For pid 4321 and tv_nsec 500 the first try is tmp-4321-500, then tmp-4321-501, up to 100
    // tries while the name exists.
    name = kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(now.tv_nsec + attempt);
    if (::mkdirat(cache, name.c_str(), 0755) == 0) {
      const int fd = ::openat(cache, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) *error = "cannot open " + name + ": " + Errno();
      return fd;
    }
    if (errno != EEXIST) break;
  }
  *error = "cannot make a folder to unpack the runtime in: " + Errno();
  return -1;
}

}  // namespace

std::string CacheFolderPath(const char* xdgCacheHome, const char* home, std::string* error) {
  // A relative XDG_CACHE_HOME is ignored, as desktops do: the cache is then under HOME.
  if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') return std::string(xdgCacheHome) + "/ploxa";
  // A HOME that is unset or relative gives no path, and the caller refuses to start.
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/ploxa";
  *error = "neither XDG_CACHE_HOME nor HOME names a folder to keep the runtime in";
  return {};
}

int OpenCacheFolder(const std::string& path, std::string* error) {
  // Its parents as the user's own tools would make them, private.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  }
  // The parents' mkdir results above are ignored; only the cache folder itself must exist or be
  // made.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make the cache folder " + path + ": " + Errno();
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the cache folder " + path + " (a link is not accepted): " + Errno();
    return -1;
  }
  struct stat info {};
  // The folder must be the running user's, with no group or other write bit.
  if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    *error = "the cache folder " + path + " belongs to someone else or others may write in it";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool EnsureRuntime(int cache, const std::string& name, std::span<const std::uint8_t> compressed, std::string* error) {
  // Runs on every start, before the fast path, so abandoned folders go even when the runtime is
  // already complete.
  RemoveAbandonedFolders(cache);
  if (IsComplete(cache, name)) return true;
  std::string temporary;
  const int folder = MakeTemporaryFolder(cache, temporary, error);
  if (folder < 0) return false;
  // The stamp is written only after UnpackArchive succeeds, so a stamped folder holds the whole
  // runtime.
  const bool unpacked = UnpackArchive(compressed, folder, error) && WriteStamp(folder, name, error);
  ::close(folder);
  if (!unpacked) {
    RemoveTree(cache, temporary);
    return false;
  }
  // An incomplete runtime of that name (a damaged cache) is moved out of the
  // way under a temporary name of ours, then removed.
  if (::renameat(cache, temporary.c_str(), cache, name.c_str()) != 0) {
    // A complete folder under that name means another launcher won, and ours is discarded below.
    if (!IsComplete(cache, name)) {
      std::string broken;
      const int away = MakeTemporaryFolder(cache, broken, error);
      if (away >= 0) ::close(away);
      // rename may replace an empty folder, so the empty temporary folder just made is swapped for
      // the broken runtime, which is then removed.
      if (away >= 0 && ::renameat(cache, name.c_str(), cache, broken.c_str()) == 0) RemoveTree(cache, broken);
      if (::renameat(cache, temporary.c_str(), cache, name.c_str()) == 0) return true;
    }
    // Another launcher put the same runtime in place first.
    RemoveTree(cache, temporary);
  }
  // The error shows the errno of the last call that failed.
  if (!IsComplete(cache, name)) {
    *error = "the unpacked runtime " + name + " could not be put in place: " + Errno();
    return false;
  }
  return true;
}

}  // namespace standalone

