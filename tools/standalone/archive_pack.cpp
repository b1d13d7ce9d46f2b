// Writing the runtime archive, at build time.
#include <sys/stat.h>
#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tools/standalone/runtime_archive.h"

namespace standalone {

namespace fs = std::filesystem;

namespace {

// Writes the low `size` bytes of `value`, lowest first: 0x0102 with size 2 gives 02 01. Higher
// bytes are dropped; path lengths fit in two because IsArchivePath caps them at kMaxPathSize.
void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct CompressorDeleter {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// The files under `root`, by archive path, in the archive's order.
bool ListFiles(const fs::path& root, std::vector<std::string>& paths, std::string* error) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link to a file or folder shows as a link and is
  // refused below rather than packed as what it points to.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) continue;
    // Relative to `root` with '/' separators, the form IsArchivePath checks and the unpacker
    // rebuilds folders from.
    const std::string path = it->path().lexically_relative(root).generic_string();
    if (!fs::is_regular_file(status)) {
      *error = path + " is neither a file nor a folder";
      return false;
    }
    if (!IsArchivePath(path)) {
      *error = "\"" + path + "\" cannot be an archive path";
      return false;
    }
    paths.push_back(path);
  }
  if (ec) {
    *error = root.string() + ": " + ec.message();
    return false;
  }
  // Directory order varies between file systems; sorting makes the bytes repeatable, and the
  // unpacker refuses any path not greater than the one before it.
  std::sort(paths.begin(), paths.end());
  return true;
}

}  // namespace

bool PackArchive(const fs::path& root, const fs::path& out, std::string* error) {
  std::vector<std::string> paths;
  if (!ListFiles(root, paths, error)) return false;
  // The archive begins with the 8 magic bytes, before any entry.
  std::vector<std::uint8_t> archive(kArchiveMagic, kArchiveMagic + sizeof kArchiveMagic);
  for (const std::string& path : paths) {
    std::ifstream in(root / path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves the stream failed without eof, which is reported here.
    if (!in.eof() && !in) {
      *error = "cannot read " + (root / path).string();
      return false;
    }
    // Any one of the three execute bits makes the entry an executable, unpacked 0755; otherwise
    // 0644.
    const fs::perms perms = fs::status(root / path).permissions();
    const bool executable = (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                            fs::perms::none;
    // Entry layout: u16 path length, path bytes, one kind byte, u64 size, then the data.
    PutLittle(archive, path.size(), 2);
    archive.insert(archive.end(), path.begin(), path.end());
    archive.push_back(static_cast<std::uint8_t>(executable ? EntryKind::Executable : EntryKind::File));
    PutLittle(archive, bytes.size(), 8);
    archive.insert(archive.end(), bytes.begin(), bytes.end());
  }
  // A path length of zero ends the archive; the unpacker then requires the frame to end.
  PutLittle(archive, 0, 2);

  const std::unique_ptr<ZSTD_CCtx, CompressorDeleter> context(ZSTD_createCCtx());
  // ZSTD_compressBound is the worst-case compressed size, so the one ZSTD_compress2 call below
  // always has room for the whole frame.
  std::vector<std::uint8_t> compressed(ZSTD_compressBound(archive.size()));
  // The frame records its content size and a checksum; one thread, so that the
  // bytes never depend on the machine.
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kCompressionLevel);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
  const std::size_t size =
      ZSTD_compress2(context.get(), compressed.data(), compressed.size(), archive.data(), archive.size());
  if (ZSTD_isError(size)) {
    *error = std::string("zstd: ") + ZSTD_getErrorName(size);
    return false;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(size));
  file.close();
  // close flushes the stream, so a write error surfaces only after it.
  if (!file) {
    *error = "cannot write " + out.string();
    return false;
  }
  return true;
}

}  // namespace standalone
