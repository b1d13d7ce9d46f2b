/*
 * Reads and writes the 64-byte little-endian trailer that locates the runtime section in a
 * standalone program file. EncodeSectionTrailer packs a RuntimeSection. A reader calls BundleStart
 * on the file's last 32 bytes to learn where the bundle begins, then calls ReadSectionTrailer on
 * the 64 bytes before that. Each reader reports failure as nullopt with a message in *error.
 */
#include "tools/standalone/runtime_section.h"

#include <cstring>

namespace standalone {

namespace {

// Reads `size` bytes at `at` as little-endian, shifting in from the highest byte down, so bytes 01
// 02 read with size 2 give 0x0201. at + size must lie within bytes.
std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Writes the low byte first and drops any bits above `size` bytes.
void Put(std::uint8_t* out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kSectionTrailerSize> EncodeSectionTrailer(const RuntimeSection& section) {
  // Zero-filled, so the reserved u32 at bytes 12-15 stays zero.
  std::array<std::uint8_t, kSectionTrailerSize> out{};
  std::memcpy(out.data(), kSectionMagic, sizeof kSectionMagic);
  Put(out.data() + 8, kSectionVersion, 4);
  Put(out.data() + 16, section.offset, 8);
  Put(out.data() + 24, section.size, 8);
  std::memcpy(out.data() + 32, section.hash.data(), section.hash.size());
  return out;
}

std::optional<std::uint64_t> BundleStart(std::uint64_t fileSize, std::span<const std::uint8_t> bundleTrailer,
                                         std::string* error) {
  if (fileSize < kBundleTrailerSize || bundleTrailer.size() != kBundleTrailerSize ||
      std::memcmp(bundleTrailer.data(), kBundleMagic, sizeof kBundleMagic) != 0) {
    *error = "no quiz resources at its end";
    return std::nullopt;
  }
  // The bundle size is the u32 at byte 20 of its trailer and counts the trailer itself, hence the
  // lower bound of 32.
  const std::uint64_t bundleSize = Get(bundleTrailer, 20, 4);
  if (bundleSize < kBundleTrailerSize || bundleSize > fileSize) {
    *error = "its quiz resources claim " + std::to_string(bundleSize) + " bytes of a " + std::to_string(fileSize) +
             "-byte file";
    return std::nullopt;
  }
  // A 1000-byte file whose bundle claims 200 bytes gives a bundle start of 800.
  return fileSize - bundleSize;
}

std::optional<RuntimeSection> ReadSectionTrailer(std::uint64_t trailerOffset,
                                                 std::span<const std::uint8_t> sectionTrailer, std::string* error) {
  if (sectionTrailer.size() != kSectionTrailerSize ||
      std::memcmp(sectionTrailer.data(), kSectionMagic, sizeof kSectionMagic) != 0) {
    *error = "no runtime section before its quiz resources";
    return std::nullopt;
  }
  // Only the exact version is accepted.
  if (Get(sectionTrailer, 8, 4) != kSectionVersion) {
    *error = "its runtime section has format version " + std::to_string(Get(sectionTrailer, 8, 4)) +
             ", not " + std::to_string(kSectionVersion);
    return std::nullopt;
  }
  RuntimeSection section;
  // With trailerOffset 800 and offset 100, size 700 ends right at the trailer and passes, while
  // 701 fails.
  section.offset = Get(sectionTrailer, 16, 8);
  section.size = Get(sectionTrailer, 24, 8);
  std::memcpy(section.hash.data(), sectionTrailer.data() + 32, section.hash.size());
  // Both checked apart, so that no sum can wrap round.
  if (section.size == 0 || section.offset > trailerOffset || section.size > trailerOffset - section.offset) {
    *error = "its runtime section (" + std::to_string(section.size) + " bytes at " + std::to_string(section.offset) +
             ") lies outside the " + std::to_string(trailerOffset) + " bytes before its trailer";
    return std::nullopt;
  }
  return section;
}

}  // namespace standalone
