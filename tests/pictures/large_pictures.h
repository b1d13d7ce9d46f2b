// Pictures of many megapixels that stay small as files: a GIF whose logical
// screen is the picture's size around a single-pixel frame (readers decode the
// whole screen), and a JPEG whose frame header claims another size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testpictures {

inline std::vector<std::uint8_t> OneColourGif(int width, int height) {
  const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
  return {
      'G', 'I', 'F', '8', '9', 'a',
      // Logical screen: size, a global table of 2 colours, background colour 0.
      lo(width), hi(width), lo(height), hi(height), 0x80, 0, 0,
      0x20, 0x80, 0xC0, 0xFF, 0xFF, 0xFF,
      // One 1 x 1 frame at the origin: codes clear, 0, end of 3 bits each.
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,
      0x02, 0x02, 0x44, 0x01, 0x00,
      0x3B};
}

// `jpeg` with the size in its frame header replaced; unchanged when the
// segments before the first scan hold no baseline or progressive frame header.
inline std::vector<std::uint8_t> WithJpegSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const std::uint8_t marker = jpeg[at + 1];
    if ((marker == 0xC0 || marker == 0xC2) && at + 9 <= jpeg.size()) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      break;
    }
    at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  return jpeg;
}

}  // namespace testpictures
