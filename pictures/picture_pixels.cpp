#include "pictures/picture_pixels.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pictures/picture_loading.h"
#include "pictures/png_decoder.h"
#include "platform/picture_image.h"
#include "platform/qt_access.h"

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The section colours a PNG's layout gives: `colourCount` entries (0: all
// 2^bits), an index past them black.
std::vector<std::uint32_t> ColourTable(const DibLayout& layout) {
  std::vector<std::uint32_t> table(256, kOpaque);
  if (layout.bitsPerPixel > 8) return table;
  const std::size_t full = std::size_t{1} << layout.bitsPerPixel;
  const std::size_t used = layout.colourCount == 0 ? full : std::min<std::size_t>(layout.colourCount, full);
  for (std::size_t i = 0; i < used; ++i) table[i] = kOpaque | (layout.colourTable[i] & 0xFFFFFFu);
  return table;
}

// Spreads the rows at the start of `pixels` (the layout's, `stride` bytes
// apart) to 32-bit pixels in place. It works from the last pixel back: a
// pixel never lands before the bytes of one not yet read.
void SpreadRows(std::vector<std::uint32_t>& pixels, const DibLayout& layout, std::size_t stride) {
  const int width = layout.width;
  const int height = -layout.height;
  const std::vector<std::uint32_t> table = ColourTable(layout);
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
  const std::size_t bytesPerPixel = static_cast<std::size_t>(layout.bitsPerPixel / 8);
  // One loop a depth: the depth is the same for every pixel.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* in = bytes + static_cast<std::size_t>(y) * stride;
    std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    switch (layout.bitsPerPixel) {
      case 32:
      case 24:
        for (int x = width - 1; x >= 0; --x) {
          const std::uint8_t* p = in + static_cast<std::size_t>(x) * bytesPerPixel;
          out[x] = kOpaque | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
        break;
      case 8:
        for (int x = width - 1; x >= 0; --x) out[x] = table[in[x]];
        break;
      case 4:
        for (int x = width - 1; x >= 0; --x) out[x] = table[(in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F];
        break;
      default:
        for (int x = width - 1; x >= 0; --x) out[x] = table[(in[x / 8] >> (7 - x % 8)) & 1];
        break;
    }
  }
}

// The PNG's pixels at its own size in `scratch.pixels`, wrapped (not copied)
// in the returned image; none with a failure as LoadPngResource reports it.
FittedPixels DecodePng(const std::uint8_t* bytes, std::size_t count, PictureScratch& scratch, QImage& decoded) {
  PngInfo info{};
  PngInit(info);
  if (count > std::numeric_limits<std::uint32_t>::max() ||
      !PngAttachBytes(info, bytes, static_cast<std::uint32_t>(count))) {
    return {};
  }
  if (!PngDecode(info)) {
    PngRelease(info);
    return {{}, PictureFailure::PngDecode};
  }
  DibLayout layout{};
  std::uint32_t code = 0;
  bool rendered = false;
  if (PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code) &&
      ploxa::win::BitmapSizeAllowed(layout.width, -static_cast<long long>(layout.height))) {
    const std::size_t pixelCount = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(-layout.height);
    // The rows are never wider than their 32-bit pixels, so they fit in front of them.
    if (scratch.pixels.size() < pixelCount) scratch.pixels.resize(pixelCount);
    rendered = PngRenderRows(info, reinterpret_cast<std::uint8_t*>(scratch.pixels.data()), PngBitmapBytes(layout), code);
  }
  PngRelease(info);
  if (!rendered) return {{}, PictureFailure::PngBitmap};
  SpreadRows(scratch.pixels, layout, PngBitmapStride(layout));
  decoded = QImage(reinterpret_cast<const uchar*>(scratch.pixels.data()), layout.width, -layout.height,
                   static_cast<qsizetype>(layout.width) * 4, QImage::Format_RGB32);
  return {};
}

// The loader's picture in `scratch.decoded`; `own` gets its own size.
bool DecodeForLoader(const std::uint8_t* bytes, std::size_t count, int boxWidth, int boxHeight,
                     PictureScratch& scratch, SIZE& own) {
  const ShownSize shown = [boxWidth, boxHeight](SIZE size) {
    const PictureDimensions fitted = FittedSize(size.cx, size.cy, boxWidth, boxHeight);
    return SIZE{fitted.width, fitted.height};
  };
  if (!ReadPictureImage(bytes, count, shown, scratch.decoded, own)) return false;
  // LoadPicture's bitmap of the picture would be refused.
  if (!ploxa::win::BitmapSizeAllowed(scratch.decoded.width(), scratch.decoded.height())) return false;
  if (scratch.decoded.format() != QImage::Format_RGB32) {
    scratch.decoded = scratch.decoded.convertToFormat(QImage::Format_RGB32);
  }
  return true;
}

}  // namespace

FittedPixels DecodeAndFitPixels(PictureCoding coding, const std::uint8_t* bytes, std::size_t count, int boxWidth,
                                int boxHeight, PictureScratch& scratch) {
  QImage decoded;
  SIZE own{0, 0};
  if (coding == PictureCoding::Png) {
    FittedPixels failed = DecodePng(bytes, count, scratch, decoded);
    if (decoded.isNull()) return failed;
    own = SIZE{decoded.width(), decoded.height()};
  } else {
    if (!DecodeForLoader(bytes, count, boxWidth, boxHeight, scratch, own)) return {};
    decoded = scratch.decoded;
  }
  // The fitted size comes from the picture's own size, also after a reduced decode.
  const PictureDimensions fitted = FittedSize(own.cx, own.cy, boxWidth, boxHeight);
  if (fitted.width <= 0 || fitted.height <= 0) return {};
  QImage image = ploxa::win::HalftoneScaled(decoded, fitted.width, fitted.height);
  // The result must own its pixels: the scratch buffers serve the next picture.
  if (image.constBits() == decoded.constBits()) image = image.copy();
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  return {std::move(image), PictureFailure::None};
}
