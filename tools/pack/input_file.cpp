/*
 * Opens each input file once, by descriptor, and keeps what fstat reported about it, so every
 * later read or mapping goes to the very file that was checked. InputFile::Open refuses anything
 * that is not a regular file, and anything over the caller's size limit, with a translated
 * message. ReadAt and ReadAll then read through pread at explicit offsets, so no shared file
 * position is involved. MappedInput::Open runs the same checks, maps the checked descriptor, and
 * then owns the InputFile, so the descriptor lives as long as the mapping. ReadableSize turns byte
 * counts into the sizes those messages show.
 */
#include "tools/pack/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include "tools/pack/messages.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The mode comes from fstat on the opened descriptor; each wording keeps "{1}" for the quoted path
// that Say fills in.
const char* WhatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "{1} is a folder, not a file";
  if (S_ISFIFO(mode)) return "{1} is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "{1} is a device, not a file";
  if (S_ISSOCK(mode)) return "{1} is a socket, not a file";
  return "{1} is not a regular file";
}

}  // namespace

std::string ReadableSize(std::uint64_t bytes) {
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  // Below 1 KiB the exact count is given, through Count for its singular or plural: 1 gives "1
  // byte", 17 gives "17 bytes".
  if (bytes < 1024) return Count(bytes, "{1} byte", "{1} bytes");
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Divides until the value is under 1024 or the unit is TiB, the last one: 1536 bytes gives 1.5,
  // so "1.5 KiB"; 314572800 bytes gives 300, so "300 MiB".
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // Only values below 10 keep a decimal, so 1.5 stays "1.5 GiB" while 12.4 becomes "12 KiB".
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return text;
}

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path, std::uint64_t maxSize,
                                         const char* whatIsLimited, std::string* error) {
  InputFile file;
  file.path_ = path;
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // check below refuses it before anything is read.
  file.fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd_ < 0) {
    *error = Say("cannot read {1}: {2}", {Quoted(path), std::strerror(errno)});
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(file.fd_, &status) != 0) {
    *error = Say("cannot read {1}: {2}", {Quoted(path), std::strerror(errno)});
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    *error = Say(WhatItIs(status.st_mode), {Quoted(path)});
    return std::nullopt;
  }
  // Size, device and inode are taken once, here; ReadAll reads this size, and Is compares against
  // this device and inode whatever the path names later.
  file.size_ = static_cast<std::uint64_t>(status.st_size);
  file.device_ = status.st_dev;
  file.inode_ = status.st_ino;
  // Checked after the type, so a folder or a device is refused for what it is, not for its size.
  if (file.size_ > maxSize) {
    *error = Say("{1} is {2} ({3}), over the {4} {5}", {Quoted(path), ReadableSize(file.size_),
                                                         Count(file.size_, "{1} byte", "{1} bytes"),
                                                         ReadableSize(maxSize), Say(whatIsLimited)});
    return std::nullopt;
  }
  return file;
}

// The moved-from object is left with fd -1, so its destructor closes nothing.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      size_(other.size_),
      device_(other.device_),
      inode_(other.inode_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The descriptor this object held is closed before the other's is taken, so it is not left
    // open.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string* error) const {
  std::size_t done = 0;
  while (done < out.size()) {
    // pread at offset + done moves no shared position; a partial read goes on from where it
    // stopped, and EINTR simply retries.
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = Say("cannot read {1}: {2}", {Quoted(path_), std::strerror(errno)});
      return false;
    }
    // End of file before `out` is full means the file shrank after Open sized it.
    if (n == 0) {
      *error = Say("{1} was cut short while it was read", {Quoted(path_)});
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool InputFile::ReadAll(std::vector<std::uint8_t>& bytes, std::string* error) const {
  // Sized from the size at Open, so a file that grew since is read only that far.
  bytes.resize(static_cast<std::size_t>(size_));
  return ReadAt(0, bytes, error);
}

std::optional<MappedInput> MappedInput::Open(const std::filesystem::path& path, std::uint64_t maxSize,
                                             const char* whatIsLimited, std::string* error) {
  std::optional<InputFile> file = InputFile::Open(path, maxSize, whatIsLimited, error);
  if (!file) return std::nullopt;
  MappedInput mapped;
  // An empty file gets no mapping; map_ stays default-constructed.
  if (file->Size() > 0) {
    // The descriptor that was checked, not the path again.
    mapped.map_ = MappedFile::OfDescriptor(file->fd_);
    if (!mapped.map_.IsOpen()) {
      *error = Say("cannot map {1}: {2}", {Quoted(path), std::strerror(errno)});
      return std::nullopt;
    }
  }
  // The InputFile sits behind a unique_ptr, so File() returns the same object however the
  // MappedInput is moved.
  mapped.file_ = std::make_unique<InputFile>(std::move(*file));
  return mapped;
}

