// Photo-like test pictures as Qt images (photo_pixels.h makes their pixels).
#pragma once

#include <QImage>
#include <cstdint>

#include "tests/support/photo_pixels.h"

namespace testpictures {

inline QImage Photo(int width, int height, int noise = 0, std::uint32_t seed = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const auto [red, green, blue] = PhotoPixel(x, y, width, height, noise, seed);
      row[x] = qRgb(red, green, blue);
    }
  }
  return image;
}

// The same photo with a transparency that changes from pixel to pixel.
inline QImage TranslucentPhoto(int width, int height, int noise = 0) {
  QImage image = Photo(width, height, noise).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), (x * 7 + y * 3) % 256);
  }
  return image;
}

}  // namespace testpictures
