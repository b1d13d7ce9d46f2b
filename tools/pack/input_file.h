// The files the packer reads: each one opened once and checked to be a regular
// file of a bounded size before a byte of it is read, then read or mapped
// through that one descriptor, so what was checked is what is read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/program_image.h"

// Largest quiz description read: far above what 96 questions of the longest
// texts take, even written with every character escaped.
inline constexpr std::uint64_t MAX_DESCRIPTION_SIZE = 16u << 20;
// Largest player read, not counting a quiz it carries: several times the size
// of a player built with sanitizers.
inline constexpr std::uint64_t MAX_PLAYER_SIZE = 256u << 20;

// A file opened for reading. Links are followed, but anything other than a
// regular file (a folder, a FIFO, a device, a socket) is refused as it is
// opened, without waiting for a writer, and so is a file over the size asked.
class InputFile {
 public:
  // The file at `path`, or nullopt with `error` saying why it cannot be read.
  // `whatIsLimited` ends the message for a file over `maxSize`: "is 2 GiB, over
  // the 1 GiB <whatIsLimited>".
  static std::optional<InputFile> Open(const std::filesystem::path& path, std::uint64_t maxSize,
                                       const char* whatIsLimited, std::string* error);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  const std::filesystem::path& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }
  // Whether `device` and `inode` name this same file.
  bool Is(dev_t device, ino_t inode) const { return device_ == device && inode_ == inode; }

  // Reads `out.size()` bytes from `offset`; false, with `error`, when the file
  // no longer holds them (it was cut short since it was opened) or cannot be read.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string* error) const;
  // The whole file as it was sized when opened.
  bool ReadAll(std::vector<std::uint8_t>& bytes, std::string* error) const;

 private:
  friend class MappedInput;
  InputFile() = default;

  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// A regular file mapped read-only, for program files: only the pages looked at
// are read, so a large quiz costs no memory to show or extract.
class MappedInput {
 public:
  static std::optional<MappedInput> Open(const std::filesystem::path& path, std::uint64_t maxSize,
                                         const char* whatIsLimited, std::string* error);

  std::span<const std::uint8_t> Bytes() const { return map_.Bytes(); }
  const InputFile& File() const { return *file_; }

 private:
  MappedInput() = default;

  std::unique_ptr<InputFile> file_;
  MappedFile map_;  // empty for an empty file
};

// "1.5 GiB", "300 MiB", "12 KiB", "17 bytes": a size for messages.
std::string ReadableSize(std::uint64_t bytes);
