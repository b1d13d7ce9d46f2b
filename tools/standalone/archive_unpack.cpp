// Unpacking the runtime archive, as the launcher does it: the frame is read a
// piece at a time, so a runtime never sits in memory whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/standalone/runtime_archive.h"

namespace standalone {

namespace {

// The characters allowed in a path part; all ASCII, so any byte above 127 is refused.
bool IsPartCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '+' || c == '-';
}

struct DecompressorDeleter {
  void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

// Closes its descriptor on scope exit, so each return in UnpackEntry after the file is made also
// closes it.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// The archive's bytes, decompressed as they are asked for.
class ArchiveStream {
 public:
  // `buffer_` holds 1 << 17 = 131072 decompressed bytes at a time. A null `stream_` (creation
  // failed) is reported as "out of memory" by Refill.
  explicit ArchiveStream(std::span<const std::uint8_t> compressed)
      : stream_(ZSTD_createDStream()), input_{compressed.data(), compressed.size(), 0}, buffer_(1 << 17) {
    if (stream_) ZSTD_initDStream(stream_.get());
  }

  // Fills `out` whole; false with `error` when the frame is broken or ends first.
  bool Read(std::uint8_t* out, std::size_t size, std::string* error) {
    // Copies what the buffer holds and refills only when it is drained, so one Read may span
    // several decompression steps.
    while (size > 0) {
      if (at_ == filled_ && !Refill(error)) return false;
      const std::size_t take = std::min(size, filled_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      size -= take;
      // `unpacked_` counts every byte handed out across all calls, headers and paths included, so
      // the limit covers the whole archive, not one file.
      unpacked_ += take;
      if (unpacked_ > kMaxUnpackedSize) {
        *error = "the runtime unpacks to more than " + std::to_string(kMaxUnpackedSize >> 20) + " MiB";
        return false;
      }
    }
    return true;
  }

  // True when the frame ends exactly where the archive does: nothing more
  // decompresses and no input is left over.
  bool AtEnd(std::string* error) {
    // A decompression step may consume input yet produce no output, so it is repeated until output
    // appears, the frame ends or input runs out.
    while (at_ == filled_ && !frameDone_ && stream_ && input_.pos < input_.size) {
      if (!DecompressMore(error)) return false;
    }
    // Unread buffered bytes, or compressed input left after the frame ended (a second frame
    // appended, say), mean data follows the archive's terminator.
    if (at_ != filled_ || (frameDone_ && input_.pos != input_.size)) {
      *error = "bytes follow the end of the runtime archive";
      return false;
    }
    if (!frameDone_) {
      *error = "the runtime is cut short";
      return false;
    }
    return true;
  }

 private:
  bool Refill(std::string* error) {
    if (!stream_) {
      *error = "out of memory";
      return false;
    }
    // Only called when the buffer is drained, since DecompressMore writes from the buffer's start
    // and would overwrite unread bytes.
    at_ = filled_ = 0;
    while (filled_ == 0) {
      if (frameDone_ || input_.pos == input_.size) {
        *error = "the runtime is cut short";
        return false;
      }
      if (!DecompressMore(error)) return false;
    }
    return true;
  }

  // The next piece of the frame into the buffer, from its start.
  bool DecompressMore(std::string* error) {
    ZSTD_outBuffer output{buffer_.data(), buffer_.size(), 0};
    // Advances `input_.pos`; a result of 0 means the frame is fully decoded and flushed.
    const std::size_t result = ZSTD_decompressStream(stream_.get(), &output, &input_);
    if (ZSTD_isError(result)) {
      *error = std::string("the runtime does not decompress: ") + ZSTD_getErrorName(result);
      return false;
    }
    frameDone_ = result == 0;
    filled_ = output.pos;
    // The buffer is reused from its start each step; both callers reach here only with at_ ==
    // filled_.
    at_ = 0;
    return true;
  }

  std::unique_ptr<ZSTD_DStream, DecompressorDeleter> stream_;
  ZSTD_inBuffer input_;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  bool frameDone_ = false;
  std::uint64_t unpacked_ = 0;
};

// Little-endian: bytes {0x34, 0x12} with size 2 give 0x1234.
std::uint64_t Little(const std::uint8_t* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Opens (making it when missing) the folder `name` in `parent`, never through a link.
int OpenFolder(int parent, const std::string& name, std::string* error) {
  // EEXIST is accepted because an earlier entry may have made the folder; if the name is a file or
  // link instead, the openat below fails through O_DIRECTORY or O_NOFOLLOW.
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot make the folder " + name + ": " + std::strerror(errno);
    return -1;
  }
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *error = "cannot open the folder " + name + ": " + std::strerror(errno);
  return fd;
}

// Makes the file at `path` under `root` and returns it open for writing.
int CreateFile(int root, const std::string& path, EntryKind kind, std::string* error) {
  // Duplicated so the loop can close every folder it leaves, the first included, without closing
  // `root`. For "a/b/c" it opens a, then b in a, and leaves `from` at "c".
  int folder = ::dup(root);
  std::size_t from = 0;
  for (std::size_t slash; folder >= 0 && (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    const int next = OpenFolder(folder, path.substr(from, slash - from), error);
    ::close(folder);
    folder = next;
  }
  if (folder < 0) return -1;
  const mode_t mode = kind == EntryKind::Executable ? 0755 : 0644;
  // O_EXCL refuses an existing file or link of that name rather than writing through or over it.
  const int fd = ::openat(folder, path.c_str() + from, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) *error = "cannot make " + path + ": " + std::strerror(errno);
  ::close(folder);
  // The umask must not take the execute bits a library or program needs.
  if (fd >= 0 && ::fchmod(fd, mode) != 0) {
    *error = "cannot set the mode of " + path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, std::string* error) {
  while (size > 0) {
    // write may take fewer bytes than asked; the loop resends the rest and retries on EINTR, and a
    // return of 0 is treated as a full disk.
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("cannot write the runtime: ") + (n < 0 ? std::strerror(errno) : "no space");
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool UnpackEntry(ArchiveStream& stream, int folder, const std::string& path, std::string* error) {
  std::uint8_t head[9];
  // The caller has already read the length and path; the head is the kind byte then the u64 size.
  if (!stream.Read(head, sizeof head, error)) return false;
  if (head[0] > static_cast<std::uint8_t>(EntryKind::Executable)) {
    *error = path + " has an unknown kind " + std::to_string(head[0]);
    return false;
  }
  std::uint64_t size = Little(head + 1, 8);
  // Checked before the file is made, so an oversized claim leaves nothing behind; the running
  // total in Read still bounds all entries together.
  if (size > kMaxUnpackedSize) {
    *error = path + " claims " + std::to_string(size) + " bytes";
    return false;
  }
  const Descriptor file(CreateFile(folder, path, static_cast<EntryKind>(head[0]), error));
  if (file.fd < 0) return false;
  // Copies through a 128 KiB piece, so no file sits in memory whole.
  std::vector<std::uint8_t> piece(1 << 17);
  while (size > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, piece.size()));
    if (!stream.Read(piece.data(), take, error) || !WriteAll(file.fd, piece.data(), take, error)) return false;
    size -= take;
  }
  return true;
}

}  // namespace

// Splits on '/': "lib/x.so" gives parts "lib" and "x.so", depth 2. A leading, trailing or doubled
// slash makes an empty part and is refused, as is a ninth part.
bool IsArchivePath(const std::string& path) {
  if (path.empty() || path.size() > kMaxPathSize) return false;
  std::size_t depth = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = path.find('/', from);
    const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty() || part == "." || part == ".." || ++depth > kMaxPathDepth) return false;
    for (char c : part) {
      if (!IsPartCharacter(c)) return false;
    }
    if (slash == std::string::npos) return true;
    from = slash + 1;
  }
}

bool UnpackArchive(std::span<const std::uint8_t> compressed, int folder, std::string* error) {
  ArchiveStream stream(compressed);
  std::uint8_t magic[sizeof kArchiveMagic];
  if (!stream.Read(magic, sizeof magic, error)) return false;
  if (std::memcmp(magic, kArchiveMagic, sizeof magic) != 0) {
    *error = "the runtime is not a runtime archive";
    return false;
  }
  std::string previous;
  for (std::size_t count = 0;; ++count) {
    std::uint8_t length[2];
    if (!stream.Read(length, sizeof length, error)) return false;
    // The u16 length may be up to 65535; IsArchivePath refuses anything over kMaxPathSize once the
    // path is read.
    const auto size = static_cast<std::size_t>(Little(length, 2));
    if (size == 0) break;
    // Counted only for entries that are not the terminator, so exactly kMaxEntries files are still
    // allowed.
    if (count >= kMaxEntries) {
      *error = "the runtime holds more than " + std::to_string(kMaxEntries) + " files";
      return false;
    }
    std::string path(size, '\0');
    if (!stream.Read(reinterpret_cast<std::uint8_t*>(path.data()), size, error)) return false;
    // Sorted and unique, so that no file is written twice.
    if (!IsArchivePath(path) || path <= previous) {
      *error = "the runtime holds a bad or repeated path \"" + path + "\"";
      return false;
    }
    if (!UnpackEntry(stream, folder, path, error)) return false;
    // `previous` starts empty, and every accepted path is non-empty and so greater than it.
    previous = std::move(path);
  }
  // After the zero-length terminator the frame must end with no bytes after it.
  return stream.AtEnd(error);
}

}  // namespace standalone
