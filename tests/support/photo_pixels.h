// Photo-like test pixels: smooth gradients with some detail and, when asked,
// per-pixel noise, so that encoders, decoders and resamplers work as hard as on
// a camera's picture (a flat colour compresses to almost nothing). Standard
// library only, for the benchmarks that encode their own PNGs; photo.h makes
// Qt images of them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace testpictures {

// Red, green and blue of pixel (x, y) of a width x height photo. `noise` adds
// up to ± noise to every channel, from a hash of the pixel's place and `seed`;
// the same arguments always give the same pixels.
inline std::array<int, 3> PhotoPixel(int x, int y, int width, int height, int noise = 0, std::uint32_t seed = 0) {
  const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
  int red = static_cast<int>(255 * fx), green = static_cast<int>(255 * fy);
  int blue = static_cast<int>(128 + 100 * std::sin(12 * fx) * std::cos(9 * fy));
  if (noise > 0) {
    std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^
                      (seed * 83492791u);
    h *= 2654435761u;
    h ^= h >> 15;
    const auto offset = [&](int shift) { return static_cast<int>((h >> shift) % (2 * noise + 1)) - noise; };
    red = std::clamp(red + offset(0), 0, 255);
    green = std::clamp(green + offset(8), 0, 255);
    blue = std::clamp(blue + offset(16), 0, 255);
  }
  return {red, green, blue};
}

}  // namespace testpictures
