// Checks on picture file bytes made before any image reader sees them. Standard
// library only, so the packer refuses what the player's loader would refuse.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest picture shown, in pixels: the player's loader and the packer both
// refuse larger ones from their header, before decoding, so a hostile file
// cannot take all memory.
inline constexpr std::uint64_t MAX_PICTURE_PIXELS = 64'000'000;
// What an image reader may allocate for one picture, in MiB (the unit of
// QImageReader::setAllocationLimit). Qt's default of 128 would refuse pictures
// above about 33.5 megapixels; a reader decodes into 4 bytes a pixel.
inline constexpr int PICTURE_READER_ALLOCATION_MIB = 256;
static_assert(MAX_PICTURE_PIXELS * 4 <= std::uint64_t{PICTURE_READER_ALLOCATION_MIB} * 1024 * 1024,
              "a reader must be allowed to decode the largest picture shown");

// Every chunk of a PNG lies within its bytes. libpng takes a chunk's memory
// from its declared length before reading it, so a 41-byte file could
// otherwise make a reader allocate gigabytes.
bool PngChunksFit(const std::uint8_t* bytes, std::size_t count);
// An icon's entries lie within its bytes, and those stored as PNG pass PngChunksFit.
bool IconEntriesFit(const std::uint8_t* bytes, std::size_t count);
// A GIF's logical screen size (0 x 0 when the bytes are too short to hold it).
// Readers decode the whole screen but report the first frame's size, so the
// screen is what a size limit must look at.
struct GifScreen {
  std::uint32_t width;
  std::uint32_t height;
};
GifScreen GifScreenSize(const std::uint8_t* bytes, std::size_t count);
