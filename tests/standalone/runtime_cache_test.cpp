// The launcher's cache: a runtime is unpacked once, whole or not at all; what
// a killed launcher or a damaged cache leaves is cleared; a cache folder that
// others may change is refused.
#include "tools/standalone/runtime_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/standalone/runtime_archive.h"

namespace {

namespace fs = std::filesystem;

// The runtime folder's name in the cache; once unpacking has finished, the stamp file inside that
// folder must hold this same text.
const std::string kName = "runtime-0123abcd";

// A runtime holding one file, "ploxa".
std::vector<std::uint8_t> SmallRuntime() {
  // Lengths are written low byte first. Both the path and the data are under 256 bytes, so only
  // the first byte of each length field is non-zero.
  std::vector<std::uint8_t> archive(standalone::kArchiveMagic, standalone::kArchiveMagic + 8);
  const std::string path = "ploxa", data = "player";
  archive.insert(archive.end(), {static_cast<std::uint8_t>(path.size()), 0});
  archive.insert(archive.end(), path.begin(), path.end());
  archive.push_back(1);
  archive.insert(archive.end(), {static_cast<std::uint8_t>(data.size()), 0, 0, 0, 0, 0, 0, 0});
  archive.insert(archive.end(), data.begin(), data.end());
  archive.insert(archive.end(), {0, 0});
  // The archive is zstd-compressed at level 3 into a buffer of the worst-case size, then cut to
  // the size ZSTD_compress returns.
  std::vector<std::uint8_t> out(ZSTD_compressBound(archive.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), archive.data(), archive.size(), 3));
  return out;
}

// Forks a child that exits at once and reaps it, so the returned pid belonged to a process that
// has already ended. The cleanup test uses it to name a launcher that is gone.
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Names the entries directly in the folder and sorts them, so comparisons do not depend on the
// order the directory lists them in.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RuntimeCacheTest : public ::testing::Test {
 protected:
  // Each test gets its own folder from mkdtemp. The cache path lies two levels below it and does
  // not exist yet, so OpenCacheFolder has to make it; the first test then finds it with mode 0700.
  void SetUp() override {
    char name[] = "/tmp/ploxa-cache-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    cachePath_ = (root_ / "cache" / "ploxa").string();
    std::string why;
    cache_ = standalone::OpenCacheFolder(cachePath_, &why);
    ASSERT_GE(cache_, 0) << why;
  }
  void TearDown() override {
    // The descriptor stays -1 when SetUp failed before opening it, so only an opened one is
    // closed.
    if (cache_ >= 0) ::close(cache_);
    fs::remove_all(root_);
  }

  // Every test unpacks under the same name, kName.
  bool Ensure(const std::vector<std::uint8_t>& runtime, std::string* why) {
    return standalone::EnsureRuntime(cache_, kName, runtime, why);
  }

  fs::path Cache() const { return cachePath_; }

  fs::path root_;
  std::string cachePath_;
  int cache_ = -1;
};

// The first call leaves exactly one entry, the stamped runtime folder. A second call, made after a
// file is added inside it, must find the stamp and leave the folder as it is, so the extra file
// survives.
TEST_F(RuntimeCacheTest, UnpacksOnceIntoAStampedFolderAndLeavesNothingElse) {
  std::string why;
  ASSERT_TRUE(Ensure(SmallRuntime(), &why)) << why;
  EXPECT_EQ(Names(Cache()), std::vector<std::string>{kName});
  std::ifstream stamp(Cache() / kName / standalone::kStampName);
  std::string text((std::istreambuf_iterator<char>(stamp)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, kName);
  EXPECT_EQ(fs::status(Cache()).permissions() & fs::perms::all, fs::perms(0700));
  // A complete runtime is used as it is.
  std::ofstream(Cache() / kName / "kept") << "x";
  ASSERT_TRUE(Ensure(SmallRuntime(), &why)) << why;
  EXPECT_TRUE(fs::exists(Cache() / kName / "kept"));
}

// A runtime folder with no stamp counts as unfinished. Afterwards its stray file is gone, and only
// the stamp and the unpacked file remain.
TEST_F(RuntimeCacheTest, RepairsARuntimeWithoutItsStamp) {
  fs::create_directories(Cache() / kName);
  std::ofstream(Cache() / kName / "half-written") << "x";
  std::string why;
  ASSERT_TRUE(Ensure(SmallRuntime(), &why)) << why;
  EXPECT_EQ(Names(Cache() / kName), (std::vector<std::string>{standalone::kStampName, "ploxa"}));
  EXPECT_EQ(Names(Cache()), std::vector<std::string>{kName});
}

// Temporary folders are named tmp-<pid>-1. The one whose pid has ended is removed with everything
// under it, while the one carrying this process's own pid is kept.
TEST_F(RuntimeCacheTest, RemovesOnlyTheFoldersOfLaunchersThatAreGone) {
  const std::string gone = "tmp-" + std::to_string(GonePid()) + "-1";
  const std::string living = "tmp-" + std::to_string(::getpid()) + "-1";
  fs::create_directories(Cache() / gone / "lib");
  std::ofstream(Cache() / gone / "lib" / "half") << "x";
  fs::create_directories(Cache() / living);
  std::string why;
  ASSERT_TRUE(Ensure(SmallRuntime(), &why)) << why;
  EXPECT_EQ(Names(Cache()), (std::vector<std::string>{kName, living}));
}

// Dropping the last three compressed bytes makes unpacking fail. The failure must come with a
// reason and leave the cache folder empty, with no partly filled folder left behind.
TEST_F(RuntimeCacheTest, ABrokenRuntimeLeavesNoFolder) {
  std::vector<std::uint8_t> broken = SmallRuntime();
  broken.resize(broken.size() - 3);
  std::string why;
  EXPECT_FALSE(Ensure(broken, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(Names(Cache()).empty());
}

// The same why is reused across the three calls, since only the negative results are checked. The
// three refusals are a symlink to a folder, a folder writable by everyone (0777) and one writable
// by its group (0770).
TEST_F(RuntimeCacheTest, RefusesACacheFolderThatIsALinkOrOpenToOthers) {
  std::string why;
  fs::create_directory(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "linked");
  EXPECT_LT(standalone::OpenCacheFolder((root_ / "linked").string(), &why), 0) << "a link";
  fs::create_directory(root_ / "shared");
  fs::permissions(root_ / "shared", fs::perms(0777));
  EXPECT_LT(standalone::OpenCacheFolder((root_ / "shared").string(), &why), 0) << "writable by others";
  fs::permissions(root_ / "shared", fs::perms(0770));
  EXPECT_LT(standalone::OpenCacheFolder((root_ / "shared").string(), &why), 0) << "writable by the group";
}

// An absolute XDG_CACHE_HOME gets ploxa appended. A relative or empty one falls back to HOME's
// .cache/ploxa, and with no absolute HOME either, the result is empty.
TEST(CacheFolderPathTest, TakesXdgCacheHomeOrHomesCache) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;  // empty: none
  };
  const Case cases[] = {
      {"/x/cache", "/home/u", "/x/cache/ploxa"},
      {"relative", "/home/u", "/home/u/.cache/ploxa"},
      {"", "/home/u", "/home/u/.cache/ploxa"},
      {nullptr, "/home/u", "/home/u/.cache/ploxa"},
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(standalone::CacheFolderPath(c.xdg, c.home, &why), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
