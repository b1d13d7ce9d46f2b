// Photo-like test pictures: smooth gradients with some detail and, when asked,
// per-pixel noise, so that encoders, decoders and resamplers work as hard as on
// a camera's picture (a flat colour compresses to almost nothing).
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testpictures {

// `noise` adds up to ± noise to every channel, from a hash of the pixel's
// place and `seed`; the same arguments always give the same pixels.
inline QImage Photo(int width, int height, int noise = 0, std::uint32_t seed = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  std::vector<double> across(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) across[static_cast<std::size_t>(x)] = std::sin(12 * (static_cast<double>(x) / width));
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double fy = static_cast<double>(y) / height, down = std::cos(9 * fy);
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      int red = static_cast<int>(255 * fx), green = static_cast<int>(255 * fy);
      int blue = static_cast<int>(128 + 100 * across[static_cast<std::size_t>(x)] * down);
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
      row[x] = qRgb(red, green, blue);
    }
  }
  return image;
}

}  // namespace testpictures
