// The runtime section's trailer: where the launcher finds the runtime, and the
// damaged trailers and bundle sizes it must refuse before reading a byte of it.
#include "tools/standalone/runtime_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using standalone::RuntimeSection;

// Builds a 32-byte bundle trailer: the magic in its first 8 bytes and the bundle size at bytes 20
// to 23, low byte first. Every other byte stays zero.
std::vector<std::uint8_t> BundleTrailer(std::uint32_t bundleSize) {
  std::vector<std::uint8_t> trailer(32, 0);
  std::memcpy(trailer.data(), "PLXRSRC1", 8);
  for (int i = 0; i < 4; ++i) trailer[20 + i] = static_cast<std::uint8_t>(bundleSize >> (8 * i));
  return trailer;
}

// The trailer is placed right where the runtime ends (offset + size), the tightest fit
// ReadSectionTrailer must still accept. Every field must come back unchanged.
TEST(RuntimeSectionTest, ReadsBackWhatWasWritten) {
  RuntimeSection section;
  section.offset = 2031304;
  section.size = 20142514;
  for (std::size_t i = 0; i < section.hash.size(); ++i) section.hash[i] = static_cast<std::uint8_t>(i * 7);
  const auto trailer = standalone::EncodeSectionTrailer(section);
  std::string why;
  const auto read = standalone::ReadSectionTrailer(section.offset + section.size, trailer, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->offset, section.offset);
  EXPECT_EQ(read->size, section.size);
  EXPECT_EQ(read->hash, section.hash);
}

TEST(RuntimeSectionTest, RefusesRuntimesOutsideTheFile) {
  struct Case {
    const char* name;
    std::uint64_t offset, size, trailerAt;
  };
  // Each case must be refused with a reason. In the wrapping cases a plain sum would look inside
  // the file: 500 + (2^64 - 101) wraps to 399, and (2^64 - 1) + 2 wraps to 1, both below the
  // trailer at 1000. Meanwhile 900 + 101 = 1001 runs one byte past it.
  const Case cases[] = {
      {"empty runtime", 100, 0, 1000},
      {"past the trailer", 900, 101, 1000},
      {"starting past the trailer", 1001, 1, 1000},
      {"a sum that wraps round", 500, ~std::uint64_t{0} - 100, 1000},
      {"an offset that wraps round", ~std::uint64_t{0}, 2, 1000},
  };
  for (const Case& c : cases) {
    RuntimeSection section;
    section.offset = c.offset;
    section.size = c.size;
    std::string why;
    EXPECT_FALSE(standalone::ReadSectionTrailer(c.trailerAt, standalone::EncodeSectionTrailer(section), &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(RuntimeSectionTest, RefusesOtherMagicVersionsAndSizes) {
  RuntimeSection section;
  section.offset = 10;
  section.size = 10;
  const auto good = standalone::EncodeSectionTrailer(section);
  struct Case {
    const char* name;
    std::size_t at;  // the byte changed
  };
  // Flips bit 0x40 in the first and last magic bytes and in the first and fourth version bytes;
  // any one of these changes must make the trailer unreadable.
  for (const Case c : {Case{"magic", 0}, Case{"magic's end", 7}, Case{"version", 8}, Case{"version's high byte", 11}}) {
    auto bad = good;
    bad[c.at] ^= 0x40;
    std::string why;
    EXPECT_FALSE(standalone::ReadSectionTrailer(100, bad, &why)) << c.name;
  }
  std::string why;
  // Only the first 63 bytes of the encoded trailer are passed.
  EXPECT_FALSE(standalone::ReadSectionTrailer(100, std::span(good).first(63), &why)) << "a trailer cut short";
}

// The bundle starts at the file size minus the bundle size: 1000 - 200 = 800, and a bundle filling
// the whole file starts at 0. A size above the file, a size below the 32-byte trailer, a file
// shorter than the trailer and a changed fourth magic byte are each refused.
TEST(RuntimeSectionTest, FindsTheBundleOnlyInsideTheFile) {
  std::string why;
  EXPECT_EQ(standalone::BundleStart(1000, BundleTrailer(200), &why), std::optional<std::uint64_t>(800));
  EXPECT_EQ(standalone::BundleStart(1000, BundleTrailer(1000), &why), std::optional<std::uint64_t>(0));
  EXPECT_FALSE(standalone::BundleStart(1000, BundleTrailer(1001), &why)) << "larger than the file";
  EXPECT_FALSE(standalone::BundleStart(1000, BundleTrailer(31), &why)) << "smaller than its own trailer";
  EXPECT_FALSE(standalone::BundleStart(20, BundleTrailer(20), &why)) << "a file shorter than a trailer";
  auto other = BundleTrailer(200);
  other[3] = 'x';
  EXPECT_FALSE(standalone::BundleStart(1000, other, &why)) << "another magic";
}

}  // namespace
