// A read-only mapping of a whole file, released when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class MappedFile {
 public:
  MappedFile() = default;
  // Empty on any failure. Opened without blocking, so a FIFO or device named
  // here never stalls the caller; only a non-empty regular file is mapped.
  explicit MappedFile(const std::string& path);
  // Maps the regular file open for reading on `descriptor`, which stays the
  // caller's; empty when it is not a non-empty regular file.
  static MappedFile OfDescriptor(int descriptor);
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  bool IsOpen() const { return data_ != nullptr; }

 private:
  void Release();
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};
