// A picture's own size read from the first bytes of its file, before anything
// is decoded, so that the question panel can place every cell while the
// pictures are still loading. Standard library only.
//
// The size is the one the player's decoders give the picture (the platform's
// loader for JPEG, GIF, BMP and ICO, the program's own decoder for PNG), and
// bytes they would refuse from their header give 0 x 0: another format, a
// header that is damaged or cut short, a picture over MAX_PICTURE_PIXELS, a
// JPEG of a coding process the JPEG reader does not decode (lossless,
// hierarchical, arithmetic progressive), an icon whose entries reach past its
// bytes. What lies past the header (damaged pixel data, a JPEG of more scans
// than the loader takes) shows only when the picture is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureHeaderSize {
  int width;
  int height;
};  // 0 x 0 when unknown

PictureHeaderSize ReadPictureHeaderSize(const std::uint8_t* bytes, std::size_t count);
