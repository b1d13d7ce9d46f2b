/*
 * Works out how large the player shows a picture in its square cell, and for pictures stored far
 * larger, a smaller size and a re-encoded copy. The shown size comes from FittedSize with
 * CELL_WIDTH on both sides. IsFarLargerThanShown tests for more than four times on both sides.
 * ShrunkSize picks a size near twice the shown one that fits to the same shown size, and
 * ShrinkPicture decodes with Qt, scales to that size and encodes again.
 */
#include "tools/pack/picture_shrink.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "panels/control_ids.h"
#include "pictures/picture_header.h"
#include "pictures/picture_loading.h"

namespace {

// A factor both sides must exceed, the multiple of the shown size to store, and Qt's JPEG quality
// on its 0–100 scale.
constexpr int FAR_LARGER = 4;
constexpr int STORED_SCALE = 2;
constexpr int JPEG_QUALITY = 95;

// Two sizes are alike when the player's fitting gives both the same shown size.
bool SameShown(PictureDimensions a, PictureDimensions b) {
  const PictureDimensions x = PictureShownSize(a), y = PictureShownSize(b);
  return x.width == y.width && x.height == y.height;
}

}  // namespace

PictureDimensions PictureOwnSize(std::span<const std::uint8_t> bytes) {
  const PictureHeaderSize size = ReadPictureHeaderSize(bytes.data(), bytes.size());
  return {size.width, size.height};
}

PictureDimensions PictureShownSize(PictureDimensions own) {
  const PictureDimensions fitted = FittedSize(own.width, own.height, CELL_WIDTH, CELL_WIDTH);
  return {fitted.width, fitted.height};
}

// A zero shown side gives false, so a 0 × 0 header size is never far larger.
bool IsFarLargerThanShown(PictureDimensions own) {
  const PictureDimensions shown = PictureShownSize(own);
  return shown.width > 0 && shown.height > 0 && own.width > FAR_LARGER * shown.width &&
         own.height > FAR_LARGER * shown.height;
}

// For a shown size of 260 × 195, it tries 520 × 390, then 521 × 390, 520 × 391 and 521 × 391. If
// none fits to the same shown size as `own`, `own` itself is returned and nothing shrinks.
PictureDimensions ShrunkSize(PictureDimensions own) {
  const PictureDimensions shown = PictureShownSize(own);
  const PictureDimensions twice{STORED_SCALE * shown.width, STORED_SCALE * shown.height};
  // Fitting rounds down: a pixel more on a side may be needed to be fitted alike.
  for (const PictureDimensions candidate : {twice, PictureDimensions{twice.width + 1, twice.height}, PictureDimensions{twice.width, twice.height + 1},
                                    PictureDimensions{twice.width + 1, twice.height + 1}}) {
    if (SameShown(candidate, own)) return candidate;
  }
  return own;
}

std::vector<std::uint8_t> ShrinkPicture(std::span<const std::uint8_t> bytes, const std::string& format, PictureDimensions size) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer input(&data);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input);
  // As the player reads it.
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  // An undecodable picture gives an empty result, as does a failed encode below.
  if (image.isNull()) return {};
  const bool jpeg = format == "JPEG";
  // JPEGs and pictures without alpha become RGB32, others ARGB32, so a PNG keeps its transparency.
  // The aspect ratio is ignored because `size` was chosen to keep the fit.
  QImage shrunk = image.convertToFormat(jpeg || !image.hasAlphaChannel() ? QImage::Format_RGB32 : QImage::Format_ARGB32)
                      .scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray encoded;
  QBuffer output(&encoded);
  output.open(QIODevice::WriteOnly);
  QImageWriter writer(&output, jpeg ? "jpeg" : "png");
  if (jpeg) writer.setQuality(JPEG_QUALITY);
  if (!writer.write(shrunk)) return {};
  return {encoded.begin(), encoded.end()};
}
