/*
 * Maps a whole file read-only with mmap and hands out its bytes as a span. The mapping is unmapped
 * when the object is destroyed or assigned over. Moves pass the mapping on and leave the source
 * empty.
 */
#include "platform/program_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

// The descriptor is closed right after mapping; the mapping stays valid without it.
MappedFile::MappedFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  *this = OfDescriptor(fd);
  ::close(fd);
}

MappedFile MappedFile::OfDescriptor(int descriptor) {
  MappedFile file;
  struct stat info {};
  // An mmap of zero length fails, so empty files are skipped before it.
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (p != MAP_FAILED) {
      file.data_ = static_cast<const std::uint8_t*>(p);
      file.size_ = static_cast<std::size_t>(info.st_size);
    }
  }
  return file;
}

MappedFile::~MappedFile() { Release(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void MappedFile::Release() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  // Cleared so that a released or moved-from object never unmaps the same range twice.
  data_ = nullptr;
  size_ = 0;
}
