// The runtime section of a standalone program file. Such a file is laid out as
//
//   [launcher, a static executable][link block][runtime][section trailer][resource bundle]
//
// The link block is the words and the quiz's link record, as a player carries
// them (quiz/link_record.h), so that the packer finds them as in any program
// file. The runtime is one zstd frame holding the runtime archive
// (runtime_archive.h). The section trailer, 64 bytes right before the bundle
// (little-endian):
//   0  magic "PLXSTND1"      8 bytes
//   8  format version       u32 (1)
//   12 reserved             u32, zero
//   16 runtime offset       u64, from the start of the file
//   24 runtime size         u64
//   32 SHA-256 of the runtime's bytes as stored (compressed), 32 bytes
// The bundle's own trailer (platform/resource_bundle.h) ends the file, so the
// launcher finds the section trailer from the bundle's size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace standalone {

inline constexpr char kSectionMagic[8] = {'P', 'L', 'X', 'S', 'T', 'N', 'D', '1'};
inline constexpr std::uint32_t kSectionVersion = 1;
inline constexpr std::size_t kSectionTrailerSize = 64;
inline constexpr std::size_t kBundleTrailerSize = 32;
inline constexpr char kBundleMagic[8] = {'P', 'L', 'X', 'R', 'S', 'R', 'C', '1'};

struct RuntimeSection {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> hash{};
};

std::array<std::uint8_t, kSectionTrailerSize> EncodeSectionTrailer(const RuntimeSection& section);

// Where the runtime lies is read in two steps, so that a caller reading the
// file piece by piece reads only what it needs. First where the bundle begins,
// from its trailer (the last 32 bytes of a file of `fileSize` bytes), or
// nullopt with `error`.
std::optional<std::uint64_t> BundleStart(std::uint64_t fileSize, std::span<const std::uint8_t> bundleTrailer,
                                         std::string* error);
// Then the runtime's place, from the section trailer that lies at
// `trailerOffset` (the bundle's start - 64): inside the bytes before that
// trailer, or nullopt with `error`.
std::optional<RuntimeSection> ReadSectionTrailer(std::uint64_t trailerOffset,
                                                 std::span<const std::uint8_t> sectionTrailer, std::string* error);

}  // namespace standalone
