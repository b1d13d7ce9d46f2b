// Photo-like test pictures as Qt images (photo_pixels.h makes their pixels), and
// how far two pictures differ.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// The largest difference of one colour channel between two pictures of one size.
inline int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

}  // namespace testpictures
