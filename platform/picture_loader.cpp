#include "platform/picture_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <atomic>
#include <climits>
#include <cstdlib>

#include "platform/jpeg_scans.h"
#include "platform/picture_bytes.h"
#include "platform/picture_image.h"
#include "platform/win_api.h"
#include "platform/win_internal.h"

namespace {

std::atomic<int> reducedJpegDecodes{0};

// Whether a reduced scale was chosen.
bool ChooseReducedScale(QImageReader& reader, QSize size, const ShownSize& shownSize) {
  if (!shownSize || (reader.format() != "jpeg" && reader.format() != "jpg")) return false;
  const SIZE shown = shownSize(SIZE{size.width(), size.height()});
  if (shown.cx <= 0 || shown.cy <= 0) return false;
  int scale = 1;
  while (scale < 8 && size.width() / (scale * 2) >= 2 * shown.cx && size.height() / (scale * 2) >= 2 * shown.cy) {
    scale *= 2;
  }
  if (scale == 1) return false;
  // libjpeg rounds the reduced sides up; asking for exactly that size selects its scaled decode.
  reader.setScaledSize(QSize((size.width() + scale - 1) / scale, (size.height() + scale - 1) / scale));
  ++reducedJpegDecodes;
  return true;
}

}  // namespace

LoadedPicture& LoadedPicture::operator=(LoadedPicture&& other) noexcept {
  if (this != &other) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = other.bitmap_;
    ownSize_ = other.ownSize_;
    other.bitmap_ = nullptr;
  }
  return *this;
}

LoadedPicture::~LoadedPicture() {
  if (bitmap_) DeleteObject(bitmap_);
}

int ReducedJpegDecodes() { return reducedJpegDecodes; }

void PreparePictureReaders() {
  ploxa::win::EnsureApplication();
  // Qt's default limit would refuse pictures well below MAX_PICTURE_PIXELS.
  if (QImageReader::allocationLimit() != PICTURE_READER_ALLOCATION_MIB) {
    QImageReader::setAllocationLimit(PICTURE_READER_ALLOCATION_MIB);
  }
}

bool ReadPictureImage(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize, QImage& image,
                      SIZE& ownSize) {
  if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return false;
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  // The formats the platform's loader reads; PNGs go to the program's own decoder.
  const QByteArray format = reader.format();
  if (format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp" && format != "ico") return false;
  if (format == "ico" && !IconEntriesFit(bytes, count)) return false;
  if ((format == "jpeg" || format == "jpg") && !JpegScansFit(bytes, count)) return false;
  QSize size = reader.size();
  // A bitmap stored top-down reports its height negative, as its header holds it.
  if (format == "bmp") size.setHeight(std::abs(size.height()));
  if (!size.isValid() || size.isEmpty() ||
      static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > MAX_PICTURE_PIXELS) {
    return false;
  }
  if (format == "gif") {
    const GifScreen screen = GifScreenSize(bytes, count);
    if (std::uint64_t{screen.width} * screen.height > MAX_PICTURE_PIXELS) return false;
  }
  const bool reduced = ChooseReducedScale(reader, size, shownSize);
  if (!reader.read(&image) || image.isNull()) return false;
  if (image.hasAlphaChannel()) {
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    image = std::move(opaque);
  }
  // A reduced decode stands for the picture at the size its header gives.
  ownSize = reduced ? SIZE{size.width(), size.height()} : SIZE{image.width(), image.height()};
  return true;
}

LoadedPicture LoadPictureFromBytes(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize) {
  PreparePictureReaders();
  QImage image;
  SIZE ownSize{0, 0};
  if (!ReadPictureImage(bytes, count, shownSize, image, ownSize)) return {};
  return LoadedPicture(ploxa::win::BitmapFromImage(image), ownSize);
}
