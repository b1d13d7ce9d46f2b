/*
 * Writes each output through a descriptor held on its folder. OutputFolder::Open pins the folder,
 * OutputFile::Create makes a fresh hidden file in it under a random name, Write appends to that
 * file, and Commit closes it and renames it onto its real name. Until Commit succeeds, the
 * OutputFile's destructor deletes the hidden file. The folder's descriptor is borrowed, not
 * duplicated, so an OutputFolder must outlive every OutputFile made from it.
 */
#include "tools/pack/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include "tools/pack/messages.h"

std::optional<OutputFolder> OutputFolder::Open(const std::filesystem::path& path, std::string* error) {
  OutputFolder folder;
  folder.path_ = path;
  // O_DIRECTORY makes the open fail on anything that is not a folder, once the links in `path` are
  // followed.
  folder.fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd_ < 0) {
    *error = Say("cannot write in \"{1}\": {2}", {path.string(), std::strerror(errno)});
    return std::nullopt;
  }
  return folder;
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<OutputFile> OutputFile::Create(const OutputFolder& folder, const std::string& name, Kind kind,
                                             std::string* error) {
  OutputFile file;
  file.folderFd_ = folder.fd_;
  file.folderPath_ = folder.path_;
  file.name_ = name;
  std::random_device random;
  // Up to 100 random names are tried; only EEXIST, a name already taken, moves on to another, and
  // any other error stops at once. For the name quiz.toml a try looks like ".quiz.toml.0000002a".
  for (int attempt = 0; attempt < 100 && file.fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    file.temporaryName_ = "." + name + suffix;
    // A new file or nothing: never one that is there, never through a link.
    file.fd_ = ::openat(folder.fd_, file.temporaryName_.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kind == Kind::Program ? 0600 : 0666);
    if (file.fd_ < 0 && errno != EEXIST) break;
  }
  if (file.fd_ < 0) {
    *error = Say("cannot write in \"{1}\": {2}", {folder.path_.string(), std::strerror(errno)});
    // Cleared so that the destructor of this failed file removes nothing it did not make.
    file.temporaryName_.clear();
    return std::nullopt;
  }
  // A program is created 0600 and then set to exactly 0755 with fchmod, which the umask does not
  // change.
  if (kind == Kind::Program && ::fchmod(file.fd_, 0755) != 0) {
    *error = Say("cannot write {1}: {2}", {file.Where(), std::strerror(errno)});
    return std::nullopt;
  }
  return file;
}

// The temporary name moves out with the descriptor, so only the new owner removes or renames the
// file.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folderFd_(other.folderFd_),
      folderPath_(std::move(other.folderPath_)),
      name_(std::move(other.name_)),
      temporaryName_(std::exchange(other.temporaryName_, {})),
      written_(other.written_),
      committed_(other.committed_) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporaryName_.empty()) ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
}

std::string OutputFile::Where() const { return "\"" + (folderPath_ / name_).string() + "\""; }

bool OutputFile::Write(std::span<const std::uint8_t> bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so it is reported as ENOSPC.
    if (n <= 0) {
      *error = Say("cannot write {1}: {2}", {Where(), std::strerror(n < 0 ? errno : ENOSPC)});
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // written_ counts only whole, successful Write calls.
  written_ += bytes.size();
  return true;
}

bool OutputFile::Commit(std::string* error) {
  // fd_ becomes -1 before close, so the destructor never closes it a second time, whether close
  // succeeds or fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    *error = Say("cannot write {1}: {2}", {Where(), std::strerror(errno)});
    return false;
  }
  // The name is replaced as a whole: a link there is replaced, not followed.
  if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) {
    *error = Say("cannot write {1}: {2}", {Where(), std::strerror(errno)});
    return false;
  }
  // Only from here on does the destructor leave the file in place; after a failed rename it still
  // removes the hidden file.
  committed_ = true;
  return true;
}
