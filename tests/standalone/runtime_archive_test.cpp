// The runtime archive: what the packer's runtimes hold unpacks as it was
// staged, and a damaged or hostile archive is refused without writing
// anything outside the folder it is unpacked in.
#include "tools/standalone/runtime_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One entry as the test writes it. Kind 1 unpacks with mode 0755, kind 0 with 0644, and kind 2 is
// refused below; claimedSize replaces the data's real length when set.
struct ArchiveEntry {
  std::string path;
  std::uint8_t kind;
  std::string data;
  // All ones marks the size as unset, so the largest size a case can claim is one less, as "an
  // absurd size" uses.
  std::uint64_t claimedSize = ~std::uint64_t{0};  // the data's size unless set
};

// Writes the low `size` bytes of value, least significant first; 513 in 2 bytes gives 01 02.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The uncompressed layout: the 8-byte magic, then per entry a 2-byte path length, the path, the
// kind byte, an 8-byte size and the data, then a zero path length as terminator unless ended is
// false. For example path "a" with data "x" takes 2 + 1 + 1 + 8 + 1 = 13 bytes.
std::vector<std::uint8_t> Archive(const std::vector<ArchiveEntry>& entries, bool ended = true) {
  std::vector<std::uint8_t> out(standalone::kArchiveMagic, standalone::kArchiveMagic + 8);
  for (const ArchiveEntry& e : entries) {
    Put(out, e.path.size(), 2);
    out.insert(out.end(), e.path.begin(), e.path.end());
    out.push_back(e.kind);
    Put(out, e.claimedSize == ~std::uint64_t{0} ? e.data.size() : e.claimedSize, 8);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  if (ended) Put(out, 0, 2);
  return out;
}

// One zstd frame at level 3: the buffer is sized for the worst case, then cut to the size
// ZSTD_compress returns.
std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
  return out;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RuntimeArchiveTest : public ::testing::Test {
 protected:
  // Each test gets its own folder with "into", where unpacking may write, and "outside", which
  // must stay empty.
  void SetUp() override {
    char name[] = "/tmp/ploxa-archive-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directory(root_ / "into");
    fs::create_directory(root_ / "outside");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Unpacks against a directory descriptor for "into", so entry paths resolve inside that folder;
  // the descriptor is closed whether or not unpacking succeeds.
  bool Unpack(const std::vector<std::uint8_t>& compressed, std::string* why) {
    const int fd = ::open((root_ / "into").c_str(), O_RDONLY | O_DIRECTORY);
    const bool ok = standalone::UnpackArchive(compressed, fd, why);
    ::close(fd);
    return ok;
  }

  fs::path root_;
};

TEST_F(RuntimeArchiveTest, UnpacksFilesFoldersAndModes) {
  // Covers a nested path, two kind 1 files, an empty file that must still be created and a
  // 300000-byte file.
  const auto archive = Compressed(Archive({{"fonts/fonts.conf", 0, "<fontconfig/>"},
                                           {"lib/ld-linux-x86-64.so.2", 1, "loader"},
                                           {"lib/libempty.so", 0, ""},
                                           {"ploxa", 1, std::string(300000, 'p')}}));
  std::string why;
  ASSERT_TRUE(Unpack(archive, &why)) << why;
  const fs::path into = root_ / "into";
  EXPECT_EQ(Read(into / "fonts/fonts.conf"), "<fontconfig/>");
  EXPECT_EQ(Read(into / "ploxa"), std::string(300000, 'p'));
  EXPECT_TRUE(fs::exists(into / "lib/libempty.so"));
  // Only the permission bits are compared, so file-type bits in the status cannot upset the check.
  EXPECT_EQ(fs::status(into / "ploxa").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(into / "fonts/fonts.conf").permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(RuntimeArchiveTest, PackedFolderUnpacksTheSame) {
  const fs::path staged = root_ / "staged";
  fs::create_directories(staged / "plugins/platforms");
  std::ofstream(staged / "plugins/platforms/libqxcb.so") << "platform";
  std::ofstream(staged / "ploxa") << "player";
  // Packing has to carry this 0755 mode into the archive for the unpacked file to come back
  // executable.
  fs::permissions(staged / "ploxa", fs::perms(0755));
  std::string why;
  ASSERT_TRUE(standalone::PackArchive(staged, root_ / "runtime.zst", &why)) << why;
  const std::string packed = Read(root_ / "runtime.zst");
  ASSERT_TRUE(Unpack(std::vector<std::uint8_t>(packed.begin(), packed.end()), &why)) << why;
  EXPECT_EQ(Read(root_ / "into/plugins/platforms/libqxcb.so"), "platform");
  EXPECT_EQ(fs::status(root_ / "into/ploxa").permissions() & fs::perms::all, fs::perms(0755));
  // The same folder packs to the same bytes.
  ASSERT_TRUE(standalone::PackArchive(staged, root_ / "again.zst", &why)) << why;
  EXPECT_EQ(Read(root_ / "again.zst"), packed);
}

TEST_F(RuntimeArchiveTest, RefusesHostileArchives) {
  // One byte past the 255-byte path limit.
  const std::string longName(256, 'a');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> compressed;
  };
  // Most cases wrap a malformed archive in a valid zstd frame so they reach the archive checks;
  // the unwrapped cases test the frame handling itself.
  auto plain = [](const std::vector<ArchiveEntry>& entries, bool ended = true) { return Compressed(Archive(entries, ended)); };
  // A zero byte after the terminator: the archive must end exactly there.
  std::vector<std::uint8_t> trailing = Archive({{"a", 0, "x"}});
  trailing.push_back(0);
  std::vector<std::uint8_t> twoFrames = plain({{"a", 0, "x"}});
  const std::vector<std::uint8_t> second = plain({{"b", 0, "y"}});
  twoFrames.insert(twoFrames.end(), second.begin(), second.end());
  std::vector<std::uint8_t> cutFrame = plain({{"a", 0, std::string(5000, 'x')}, {"b", 0, "y"}});
  // Dropping the frame's last four bytes leaves it cut short.
  cutFrame.resize(cutFrame.size() - 4);
  std::vector<std::uint8_t> otherMagic = Archive({{"a", 0, "x"}});
  // Changing one byte of the magic is enough for a refusal.
  otherMagic[0] = 'Q';
  const std::vector<Case> cases = {
      {"a parent folder", plain({{"../outside/x", 0, "x"}})},
      {"a parent folder inside", plain({{"lib/../../outside/x", 0, "x"}})},
      {"an absolute path", plain({{"/tmp/x", 0, "x"}})},
      {"an empty part", plain({{"lib//x", 0, "x"}})},
      {"a dot part", plain({{"lib/./x", 0, "x"}})},
      {"a space", plain({{"lib/a b", 0, "x"}})},
      {"a path over 255 bytes", plain({{longName, 0, "x"}})},
      {"nine folders deep", plain({{"a/b/c/d/e/f/g/h/i", 0, "x"}})},
      {"paths out of order", plain({{"b", 0, "x"}, {"a", 0, "x"}})},
      {"a path twice", plain({{"a", 0, "x"}, {"a", 0, "y"}})},
      {"an unknown kind", plain({{"a", 2, "x"}})},
      {"a size past the end", plain({{"a", 0, "x", 100}})},
      {"an absurd size", plain({{"a", 0, "x", ~std::uint64_t{0} - 1}})},
      {"no end", plain({{"a", 0, "x"}}, false)},
      {"bytes after the end", Compressed(trailing)},
      {"a second frame", twoFrames},
      {"a cut frame", cutFrame},
      {"another magic", Compressed(otherMagic)},
      {"not compressed", Archive({{"a", 0, "x"}})},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty "into", so leftovers of an earlier case can neither block nor
    // stand in for a write.
    fs::remove_all(root_ / "into");
    fs::create_directory(root_ / "into");
    std::string why;
    EXPECT_FALSE(Unpack(c.compressed, &why)) << c.name;
    // Every refusal must give a reason.
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_TRUE(fs::is_empty(root_ / "outside")) << c.name << " wrote outside its folder";
    // Covers the absolute-path case: /tmp/x holding "x" would mean the entry escaped the folder.
    EXPECT_FALSE(fs::exists("/tmp/x") && Read("/tmp/x") == "x") << c.name;
  }
}

TEST_F(RuntimeArchiveTest, NeverWritesThroughALinkPlantedInItsFolder) {
  // "into/lib" links to the folder "outside" and "into/ploxa" to a path inside it that does not
  // exist yet; unpacking through either must be refused rather than followed.
  fs::create_directory_symlink(root_ / "outside", root_ / "into/lib");
  fs::create_symlink(root_ / "outside/ploxa", root_ / "into/ploxa");
  for (const char* path : {"lib/libx.so", "ploxa"}) {
    std::string why;
    EXPECT_FALSE(Unpack(Compressed(Archive({{path, 0, "planted"}})), &why)) << path;
    EXPECT_TRUE(fs::is_empty(root_ / "outside")) << path << " was written through the link";
  }
}

}  // namespace
