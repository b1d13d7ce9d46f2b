// The decoder over the public test files of tests/data: every valid PngSuite
// file against libpng, the corrupt ones against the codes they must give, and
// every file of the robustness set decoded or refused within a memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "png_reference.h"

namespace {

namespace fs = std::filesystem;
using pngtest::Picture;

// Lists every regular file below dir at any depth, sorted, because the order of a recursive
// directory walk is unspecified; the sort keeps the order of checks and of failures the same from
// run to run. Directories and other entries are left out.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Index of the first pixel that differs, or -1.
long FirstDifference(const Picture& a, const Picture& b) {
  // Pictures of different sizes report pixel 0, so a size mismatch fails the callers' check for -1
  // instead of passing. With equal sizes the loop runs over a's colours and returns the first
  // index whose colour differs.
  if (a.width != b.width || a.height != b.height) return 0;
  for (std::size_t i = 0; i < a.colours.size(); ++i) {
    if (a.colours[i] != b.colours[i]) return static_cast<long>(i);
  }
  return -1;
}

// Every .png of the suite whose name does not start with 'x' must load, decode and render with
// zero codes and match libpng pixel for pixel. The count at the end catches files that went
// missing or were skipped by the name filter.
TEST(PngCorpus, ValidPngSuiteFilesMatchLibpng) {
  const fs::path suite = testdata::Path("pngsuite");
  ASSERT_TRUE(testdata::Present(suite));
  int checked = 0;
  for (const fs::path& path : FilesUnder(suite)) {
    const std::string name = path.filename().string();
    // Names with a leading 'x' are the corrupt files, which the next test checks against their
    // codes; files that are not .png are skipped here and not counted.
    if (path.extension() != ".png" || name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const auto file = pngtest::ReadFile(path);
    const auto reference = pngtest::DecodeWithLibpng(file);
    // An ASSERT ends the whole test at the first file that fails, so later files are not checked
    // until that one passes.
    ASSERT_TRUE(reference.has_value());
    const auto ours = pngtest::DecodeWithPloxa(file);
    ASSERT_EQ(ours.loadError, 0u);
    ASSERT_EQ(ours.decodeError, 0u);
    ASSERT_TRUE(ours.rendered);
    const Picture picture = pngtest::ColoursOf(ours.layout, ours.bits);
    const long diff = FirstDifference(picture, *reference);
    EXPECT_EQ(diff, -1) << "first different pixel " << diff << " of " << picture.width << "x" << picture.height;
    ++checked;
  }
  // 161 is the number of valid files expected in the folder; adding or removing one in tests/data
  // means changing this number.
  EXPECT_EQ(checked, 161);
}

// The corrupt PngSuite files. Those whose only fault is a CRC decode, as the
// decoder does not check CRCs.
struct CorruptCase {
  // file is a bare name inside the pngsuite folder; loadError and decodeError are the codes
  // DecodeWithPloxa must report for loading and for decoding, 0 meaning that step succeeds.
  const char* file;
  std::uint32_t loadError;
  std::uint32_t decodeError;
};
constexpr CorruptCase kCorruptCases[] = {
    {"xc1n0g08.png", PNG_ERROR_UNSUPPORTED, 0},  // colour type 1
    {"xc9n2c08.png", PNG_ERROR_UNSUPPORTED, 0},  // colour type 9
    {"xcrn0g04.png", PNG_ERROR_NOT_PNG, 0},      // signature with CR for LF
    {"xcsn0g01.png", 0, 0},                      // IDAT CRC only
    {"xd0n2c08.png", PNG_ERROR_UNSUPPORTED, 0},  // bit depth 0
    {"xd3n2c08.png", PNG_ERROR_UNSUPPORTED, 0},  // bit depth 3
    {"xd9n2c08.png", PNG_ERROR_UNSUPPORTED, 0},  // bit depth 99
    {"xdtn0g01.png", PNG_ERROR_NOT_PNG, 0},      // no IDAT
    {"xhdn0g08.png", 0, 0},                      // IHDR CRC only
    {"xlfn0g04.png", PNG_ERROR_NOT_PNG, 0},      // signature with CR LF for LF
    {"xs1n0g01.png", PNG_ERROR_NOT_PNG, 0},      // signature bytes
    {"xs2n0g01.png", PNG_ERROR_NOT_PNG, 0},
    {"xs4n0g01.png", PNG_ERROR_NOT_PNG, 0},
    {"xs7n0g01.png", PNG_ERROR_NOT_PNG, 0},
};

TEST(PngCorpus, CorruptPngSuiteFilesGiveTheirCodes) {
  const fs::path suite = testdata::Path("pngsuite");
  ASSERT_TRUE(testdata::Present(suite));
  int corruptFiles = 0;
  for (const fs::path& path : FilesUnder(suite)) {
    // Every regular file whose name starts with 'x' counts, whatever its extension, so the table
    // must list each of them; a new corrupt file in the folder fails this count until it gets a
    // row.
    if (path.filename().string()[0] == 'x') ++corruptFiles;
  }
  EXPECT_EQ(corruptFiles, static_cast<int>(std::size(kCorruptCases)));

  for (const CorruptCase& c : kCorruptCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(testdata::Present(suite / c.file));
    const auto file = pngtest::ReadFile(suite / c.file);
    ASSERT_FALSE(file.empty());
    const auto ours = pngtest::DecodeWithPloxa(file);
    EXPECT_EQ(ours.loadError, c.loadError);
    EXPECT_EQ(ours.decodeError, c.decodeError);
    // Both codes zero mean the file's only fault is a CRC the decoder does not check, so its
    // pixels must match libpng, which must be able to read the file too.
    if (c.loadError == 0 && c.decodeError == 0) {
      ASSERT_TRUE(ours.rendered);
      const auto reference = pngtest::DecodeWithLibpng(file);
      ASSERT_TRUE(reference.has_value());
      EXPECT_EQ(FirstDifference(pngtest::ColoursOf(ours.layout, ours.bits), *reference), -1);
    }
  }
}

// Counts the decoder's memory through its heap hook, with guard bytes after
// every block to catch writes just past it.
struct CountingHeap {
  // kGuard bytes of kGuardByte follow every block handed out, and Release checks they are
  // unchanged, so a write up to 32 bytes past a block's end is caught when the block is freed, not
  // when it happens.
  static constexpr std::size_t kGuard = 32;
  static constexpr std::uint8_t kGuardByte = 0xA5;
  // blocks maps each live block to its requested size, without the guard; current sums those
  // sizes, and peak holds the largest current since it was last reset, which the robustness test
  // does before each file.
  std::map<void*, std::size_t> blocks;
  std::size_t current = 0;
  std::size_t peak = 0;

  static void* Allocate(void* context, std::size_t size) {
    auto& heap = *static_cast<CountingHeap*>(context);
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + kGuard));
    // A failed malloc returns null with nothing recorded, so the decoder sees an ordinary
    // allocation failure and current does not change.
    if (block == nullptr) return nullptr;
    std::memset(block + size, kGuardByte, kGuard);
    heap.blocks[block] = size;
    heap.current += size;
    heap.peak = std::max(heap.peak, heap.current);
    return block;
  }
  static void Release(void* context, void* block) {
    auto& heap = *static_cast<CountingHeap*>(context);
    const auto it = heap.blocks.find(block);
    // A pointer not in the map, null included, fails here. An ASSERT in a void function only
    // returns from it, so the block then stays in the map and current stays raised, and the later
    // check that current is 0 fails as well.
    ASSERT_NE(it, heap.blocks.end()) << "freeing a block the decoder did not allocate";
    const auto* guard = static_cast<std::uint8_t*>(block) + it->second;
    for (std::size_t i = 0; i < kGuard; ++i) ASSERT_EQ(guard[i], kGuardByte) << "written past a block";
    heap.current -= it->second;
    heap.blocks.erase(it);
    std::free(block);
  }
};

// Routes the decoder's allocations through heap_ for each test; the hook is set in SetUp and
// removed in TearDown, which runs before heap_ is destroyed.
class PngRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    const PngHeap hook{CountingHeap::Allocate, CountingHeap::Release, &heap_};
    PngSetHeap(&hook);
  }
  void TearDown() override { PngSetHeap(nullptr); }
  CountingHeap heap_;
};

// What some files of the robustness set must give; every other one only
// has to end in a result or an error within the memory bound.
struct RobustnessCase {
  const char* file;
  std::uint32_t loadError;
  std::uint32_t decodeError;
};
// Keys are paths relative to the robustness folder as fs::relative prints them; each one found is
// checked and struck off, and any left over at the end is reported missing.
constexpr RobustnessCase kRobustnessCases[] = {
    {"go-reader_test/trailing_zero_length_idat_VALID.png", 0, 0},
    {"go-reader_test/trailing_nonempty_idat_after_stream_end.png", 0, 0},
    {"go-reader_test/dim_overflow_7ffffffe_x_7ffffffe_rgba.png", PNG_ERROR_UNSUPPORTED, 0},
    {"go-reader_test/dim_04000000_x_1_rgba.png", PNG_ERROR_UNSUPPORTED, 0},
    {"go-reader_test/incomplete_idat_on_row_boundary.png", 0, PNG_ERROR_NOT_PNG},
    {"libpng-crashers/badcrc.png", 0, 0},
    {"libpng-crashers/badadler.png", 0, 0},
    {"libpng-crashers/huge_IDAT.png", PNG_ERROR_NOT_PNG, 0},
    {"libspng-crashers/zero_width.png", PNG_ERROR_NOT_PNG, 0},
    {"libspng-crashers/missing_plte.png", PNG_ERROR_NOT_PNG, 0},
    {"stb-iphone-cgbi/iphone_basi0g01.png", PNG_ERROR_NOT_PNG, 0},
    {"wuffs/hippopotamus.regular.png", 0, 0},
    {"wuffs/hippopotamus.interlaced.png", 0, 0},
    {"wuffs/bricks-color.png", 0, 0},
};

// Each non-empty file is attached and, if its header loads, decoded; a success is rendered in the
// natural layout and compared with libpng when libpng reads it too. Whatever the outcome,
// PngRelease must hand back every byte, and the peak use must stay within the decoded size plus 1
// MiB.
TEST_F(PngRobustness, EveryFileEndsWithinTheMemoryBound) {
  const fs::path robustness = testdata::Path("robustness");
  ASSERT_TRUE(testdata::Present(robustness));
  std::map<std::string, const RobustnessCase*> expected;
  for (const RobustnessCase& c : kRobustnessCases) expected[c.file] = &c;

  int files = 0, decoded = 0, comparedWithLibpng = 0;
  for (const fs::path& path : FilesUnder(robustness)) {
    const std::string name = fs::relative(path, robustness).string();
    SCOPED_TRACE(name);
    const auto file = pngtest::ReadFile(path);
    // Empty files are neither decoded nor counted.
    if (file.empty()) continue;
    ++files;

    // Only peak is reset, since current must already be 0 after the previous file's release.
    heap_.peak = 0;
    PngInfo info;
    PngInit(info);
    std::uint32_t loadError = 0, decodeError = 0;
    std::uint64_t decodedSize = 0;
    if (!PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size()))) {
      loadError = info.error;
      EXPECT_NE(loadError, 0u);
    } else {
      // Taken after a successful attach and before decoding; when attaching fails it stays 0,
      // which leaves a bound of just 1 MiB for files refused at the header.
      decodedSize = PngDecodedSize(info);
      if (!PngDecode(info)) {
        decodeError = info.error;
        EXPECT_NE(decodeError, 0u);
      }
    }
    if (loadError == 0 && decodeError == 0) {
      ++decoded;
      DibLayout layout;
      std::uint32_t code = 0;
      ASSERT_TRUE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
      std::vector<std::uint8_t> bits(PngBitmapBytes(layout));
      // A failed render is not an error here, as a bad filter byte fails rendering while the error
      // stays 0; it only skips the comparison. A file that libpng refuses but the decoder accepts
      // is skipped the same way.
      if (PngRenderRows(info, bits.data(), bits.size(), code)) {
        const auto reference = pngtest::DecodeWithLibpng(file);
        if (reference) {
          EXPECT_EQ(FirstDifference(pngtest::ColoursOf(layout, bits), *reference), -1);
          ++comparedWithLibpng;
        }
      }
    }
    PngRelease(info);
    EXPECT_EQ(heap_.current, 0u) << "the decoder kept memory after PngRelease";
    // For example a 2×2 8-bit grey image has a decoded size of 2 × (1 + 2) = 6, so its peak may
    // reach 6 + 1048576 bytes.
    EXPECT_LE(heap_.peak, decodedSize + (1u << 20));

    const auto it = expected.find(name);
    if (it != expected.end()) {
      EXPECT_EQ(loadError, it->second->loadError);
      EXPECT_EQ(decodeError, it->second->decodeError);
      expected.erase(it);
    }
  }
  for (const auto& [missing, c] : expected) ADD_FAILURE() << "missing test file robustness/" << missing;
  // Floors on the set's size and on the files compared with libpng, so an emptied or misplaced
  // folder cannot pass by checking nothing.
  EXPECT_GT(files, 200);
  EXPECT_GT(comparedWithLibpng, 5);
  std::printf("robustness: %d files, %d decoded, %d compared with libpng\n", files, decoded, comparedWithLibpng);
}

}  // namespace
