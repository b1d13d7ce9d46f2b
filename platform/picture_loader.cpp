/*
 * Reads JPEG, GIF, BMP and ICO bytes through Qt's image readers, after checks on the raw bytes and
 * on the header size, and flattens transparency onto white. ReadPictureImage is the shared path.
 * LoadPictureFromBytes wraps its image in a bitmap owned by LoadedPicture. For a JPEG far larger
 * than its shown size, ChooseReducedScale sets a scaled size, and each such decode is counted.
 */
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

// Atomic because ReadPictureImage may run on several threads at once.
std::atomic<int> reducedJpegDecodes{0};

// Whether a reduced scale was chosen.
bool ChooseReducedScale(QImageReader& reader, QSize size, const ShownSize& shownSize) {
  if (!shownSize || (reader.format() != "jpeg" && reader.format() != "jpg")) return false;
  const SIZE shown = shownSize(SIZE{size.width(), size.height()});
  if (shown.cx <= 0 || shown.cy <= 0) return false;
  int scale = 1;
  // Example: 4000 x 3000 shown at 400 x 300 passes at scale 2 (2000 ≥ 800) and at scale 4 (1000 ≥
  // 800). It stops before 8 (500 < 800) and decodes at 1000 x 750.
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

// Deletes the bitmap it held before taking the other's; the self check keeps it from deleting the
// bitmap it is about to keep.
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

void AllowLargestPictures() {
  // Qt's default limit would refuse pictures well below MAX_PICTURE_PIXELS.
  if (QImageReader::allocationLimit() != PICTURE_READER_ALLOCATION_MIB) {
    QImageReader::setAllocationLimit(PICTURE_READER_ALLOCATION_MIB);
  }
}

void PreparePictureReaders() {
  ploxa::win::EnsureApplication();
  AllowLargestPictures();
}

namespace {

// Leaves readerError empty and returns false, so a caller can return its result directly.
bool Refuse(PictureProblem* problem, PictureProblem::Kind kind, std::uint64_t width = 0, std::uint64_t height = 0) {
  if (problem != nullptr) *problem = {kind, width, height, {}};
  return false;
}

// 64-bit sides keep the product from overflowing: 65536 x 65536 is about 4.3 billion.
bool OverLimit(std::uint64_t width, std::uint64_t height) { return width * height > MAX_PICTURE_PIXELS; }

}  // namespace

bool ReadPictureImage(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize, QImage& image,
                      SIZE& ownSize, PictureProblem* problem) {
  using Kind = PictureProblem::Kind;
  if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return Refuse(problem, Kind::Unreadable);
  // fromRawData does not copy, so the reader reads `bytes` in place for as long as it runs.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Without orientation applied, the decoded image keeps the size the header gives.
  reader.setAutoTransform(false);
  // The formats the platform's loader reads; PNGs go to the program's own decoder.
  const QByteArray format = reader.format();
  if (format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp" && format != "ico") {
    return Refuse(problem, Kind::Unreadable);
  }
  // These checks run on the raw bytes before reader.size() or read() interprets those structures.
  if (format == "ico" && !IconEntriesFit(bytes, count)) return Refuse(problem, Kind::IconEntries);
  if ((format == "jpeg" || format == "jpg") && !JpegScansFit(bytes, count)) return Refuse(problem, Kind::JpegScans);
  QSize size = reader.size();
  // A bitmap stored top-down reports its height negative, as its header holds it.
  if (format == "bmp") size.setHeight(std::abs(size.height()));
  if (!size.isValid() || size.isEmpty()) return Refuse(problem, Kind::NoSize);
  const auto width = static_cast<std::uint64_t>(size.width()), height = static_cast<std::uint64_t>(size.height());
  // Example: 10000 x 7000 is 70 million pixels, above 64 million, so TooLarge carries 10000 and
  // 7000.
  if (OverLimit(width, height)) return Refuse(problem, Kind::TooLarge, width, height);
  if (format == "gif") {
    const GifScreen screen = GifScreenSize(bytes, count);
    if (OverLimit(screen.width, screen.height)) return Refuse(problem, Kind::TooLarge, screen.width, screen.height);
  }
  // Chosen only after every limit has passed, so no scaled size is set on a refused picture.
  const bool reduced = ChooseReducedScale(reader, size, shownSize);
  if (!reader.read(&image) || image.isNull()) {
    // The header's sizes go with the error, not the reduced ones.
    if (problem != nullptr) *problem = {Kind::Undecodable, width, height, reader.errorString().toStdString()};
    return false;
  }
  // Filled white first, so drawing over it blends transparent pixels onto white in 32-bit RGB.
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
  if (problem != nullptr) *problem = {};
  return true;
}

LoadedPicture LoadPictureFromBytes(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize) {
  PreparePictureReaders();
  QImage image;
  SIZE ownSize{0, 0};
  if (!ReadPictureImage(bytes, count, shownSize, image, ownSize)) return {};
  // A null handle from BitmapFromImage makes the returned picture test false.
  return LoadedPicture(ploxa::win::BitmapFromImage(image), ownSize);
}
