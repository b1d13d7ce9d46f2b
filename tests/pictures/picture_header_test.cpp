// Picture sizes read from headers against the sizes the player's decoders
// give: a table of made pictures, including damaged and oversized ones, and
// every picture file of tests/data.
#include "pictures/picture_header.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "large_pictures.h"
#include "pictures/picture_loading.h"
#include "pictures/png_bitmap.h"
#include "pictures/png_decoder.h"
#include "platform/picture_loader.h"
#include "platform/win_api.h"
#include "test_data.h"

// Lets EXPECT_EQ compare sizes field by field; two 0 x 0 sizes are equal, which is how refused
// pictures are matched.
bool operator==(PictureHeaderSize a, PictureHeaderSize b) { return a.width == b.width && a.height == b.height; }
// Prints a size as "width x height" so that gtest failure messages show both sides readably.
std::ostream& operator<<(std::ostream& out, PictureHeaderSize size) {
  return out << size.width << " x " << size.height;
}

namespace {

using Bytes = std::vector<std::uint8_t>;
// The answer for bytes that are refused, both from the header reader and from the decoders, so a
// row expects it wherever the picture must not be shown.
constexpr PictureHeaderSize NONE{0, 0};

// Reads from the vector's own storage, so the reader may see spare capacity past size(); the table
// test uses exact-size copies for that reason.
PictureHeaderSize HeaderSize(const Bytes& bytes) { return ReadPictureHeaderSize(bytes.data(), bytes.size()); }

// The size the player shows a picture from: the PNG decoder's for PNG, the
// platform loader's own size for the others; 0 x 0 when it refuses the bytes.
PictureHeaderSize DecodedSize(const Bytes& bytes) {
  // The eight fixed bytes that open every PNG file; only these select the PNG decoder.
  static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Fewer than eight bytes, or any other opening, falls through to the platform loader below.
  if (bytes.size() >= 8 && std::equal(pngSignature, pngSignature + 8, bytes.begin())) {
    PngInfo info{};
    PngInit(info);
    HBITMAP bitmap = nullptr;
    // The bitmap is only created when both attaching and decoding succeed; a failure in either
    // leaves it null.
    if (PngAttachBytes(info, bytes.data(), static_cast<std::uint32_t>(bytes.size())) && PngDecode(info)) {
      bitmap = PngCreateBitmap(info, nullptr, PNG_OUTPUT_NATURAL, true);
    }
    // Released before the null check, so the decoder's state is freed on the refused path as well
    // as the accepted one.
    PngRelease(info);
    if (bitmap == nullptr) return NONE;
    // The size comes from the created bitmap, and the bitmap is deleted once it has been read.
    const PictureDimensions size = PictureSize(bitmap);
    DeleteObject(bitmap);
    return {size.width, size.height};
  }
  const LoadedPicture picture = LoadPictureFromBytes(bytes.data(), bytes.size());
  // An empty loaded picture is the loader's refusal and maps to 0 x 0.
  if (!picture) return NONE;
  return {static_cast<int>(picture.OwnSize().cx), static_cast<int>(picture.OwnSize().cy)};
}

// Writes the image into an in-memory buffer in the named Qt format; a failed write is reported
// through EXPECT_TRUE but still returns whatever bytes were written, possibly none.
Bytes Encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Only matters for formats whose writer honours it; the rows use it for a progressive JPEG.
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << format;
  return {bytes.begin(), bytes.end()};
}

// Every pixel gets a colour from its coordinates; qRgb keeps the low 8 bits of each channel, so
// for x = 37 the red value 259 becomes 3.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, (x ^ y) * 5));
  }
  return image;
}

// Low byte first, as GIF, BMP and ICO store their numbers; only the low 16 bits of value are kept.
void PutLe16(Bytes& bytes, int value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
// Two little-endian halves, low half first.
void PutLe32(Bytes& bytes, std::uint32_t value) {
  PutLe16(bytes, static_cast<int>(value & 0xFFFF));
  PutLe16(bytes, static_cast<int>(value >> 16));
}
// Overwrites in place, so at + 4 must not exceed the size.
void SetLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// Most significant byte first, as PNG stores its numbers; overwrites in place.
void SetBe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
// A count at or past the size leaves the bytes whole.
Bytes Cut(Bytes bytes, std::size_t count) {
  bytes.resize(std::min(count, bytes.size()));
  return bytes;
}
// at may equal the size, which appends.
Bytes Inserted(Bytes bytes, std::size_t at, const Bytes& inserted) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return bytes;
}

// --- JPEG ---

// Offset of the first frame header marker (FF C0 or FF C2) of an encoded JPEG.
std::size_t FrameHeaderAt(const Bytes& jpeg) {
  // Starts after the two start-of-image bytes and hops from segment to segment by each length
  // field, which counts itself but not the marker: an APP0 of length 16 at offset 2 moves the walk
  // to 2 + 2 + 16 = 20. The byte at each offset is not checked to be FF.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at + 1] != 0xC0 && jpeg[at + 1] != 0xC2) {
    at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  return at;
}
// Rewrites only the frame marker's second byte, so the segment keeps its baseline layout while
// declaring another coding process.
Bytes WithMarker(Bytes jpeg, std::uint8_t marker) {
  jpeg[FrameHeaderAt(jpeg) + 1] = marker;
  return jpeg;
}
// The frame segment's length field, at the marker's offset + 2, big-endian.
Bytes WithFrameLength(Bytes jpeg, int length) {
  const std::size_t at = FrameHeaderAt(jpeg);
  jpeg[at + 2] = static_cast<std::uint8_t>(length >> 8);
  jpeg[at + 3] = static_cast<std::uint8_t>(length);
  return jpeg;
}
// The sample precision byte comes straight after the marker and length field.
Bytes WithPrecision(Bytes jpeg, int bits) {
  jpeg[FrameHeaderAt(jpeg) + 4] = static_cast<std::uint8_t>(bits);
  return jpeg;
}
// The frame header moved behind the first scan's header.
Bytes FrameAfterScan(const Bytes& jpeg) {
  // Assumes the frame header comes before the first scan, which holds for Qt's output.
  const std::size_t frame = FrameHeaderAt(jpeg);
  const std::size_t length = 2 + ((std::size_t{jpeg[frame + 2]} << 8) | jpeg[frame + 3]);
  // Scans the segments again from offset 2 to find the first start-of-scan marker (FF DA).
  std::size_t scan = 2;
  while (jpeg[scan + 1] != 0xDA) scan += 2 + ((std::size_t{jpeg[scan + 2]} << 8) | jpeg[scan + 3]);
  // The frame segment, marker included, is cut out and put back right after the scan marker and
  // its length field, so a reader that stops at the first scan meets no frame header before it.
  Bytes moved(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(frame));
  moved.insert(moved.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(frame + length),
               jpeg.begin() + static_cast<std::ptrdiff_t>(scan + 4));
  moved.insert(moved.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(frame),
               jpeg.begin() + static_cast<std::ptrdiff_t>(frame + length));
  moved.insert(moved.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan + 4), jpeg.end());
  return moved;
}

// --- PNG ---

constexpr std::size_t PNG_IHDR_SIDES = 16;  // signature 8, IHDR length and type 8

// Width and height are IHDR's first two fields, big-endian; the chunk's CRC is left as it was.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  SetBe32(png, PNG_IHDR_SIDES, width);
  SetBe32(png, PNG_IHDR_SIDES + 4, height);
  return png;
}
// An unknown critical chunk (upper-case first letter) after IHDR.
Bytes WithCriticalChunk(const Bytes& png) { return Inserted(png, 33, {0, 0, 0, 0, 'Q', 'u', 'X', 'x', 0, 0, 0, 0}); }

// --- GIF ---

Bytes Gif(int screenWidth, int screenHeight, int left, int top, int width, int height, bool extension = false) {
  // Signature for the 89a version, which allows extensions.
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(gif, screenWidth);
  PutLe16(gif, screenHeight);
  // Flags 0x80 mark a global colour table whose size field of 0 means two entries; background
  // index and aspect ratio are 0. The six bytes after them are the table.
  gif.insert(gif.end(), {0x80, 0, 0, 0x20, 0x80, 0xC0, 0xFF, 0xFF, 0xFF});
  // A graphic control extension of two sub-blocks.
  if (extension) gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 1, 9, 0});
  // Image descriptor: separator, then position and size of the frame, all little-endian.
  gif.push_back(0x2C);
  PutLe16(gif, left);
  PutLe16(gif, top);
  PutLe16(gif, width);
  PutLe16(gif, height);
  // No local colour table, LZW minimum code size 2, one data sub-block of two bytes, the block
  // terminator, then the trailer.
  gif.insert(gif.end(), {0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  return gif;
}
// 6 signature bytes + 7 screen descriptor bytes + 6 colour table bytes = 19, the offset of the
// extension or frame descriptor.
constexpr std::size_t GIF_FIRST_BLOCK = 19;

// --- BMP and ICO ---

// BMP written by Qt, with its height (bottom-up) made negative (top-down).
Bytes TopDown(Bytes bmp) {
  // Offset 22 is the height field of the info header; only its low two bytes are read before
  // negating, so 17 is stored as 0xFFFFFFEF.
  SetLe32(bmp, 22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(bmp[22] | (bmp[23] << 8))));
  return bmp;
}
// A 24-bit bitmap with the 12-byte header of 16-bit sides.
Bytes CoreBmp(int width, int height) {
  // Rows are padded to a multiple of 4 bytes: width 9 gives 27 bytes, rounded up to 28.
  const int stride = (width * 3 + 3) & ~3;
  Bytes bmp = {'B', 'M'};
  // The file size is 14 file header bytes + 12 core header bytes + pixels; for 9 x 5 that is 26 +
  // 28 * 5 = 166.
  PutLe32(bmp, static_cast<std::uint32_t>(26 + stride * height));
  PutLe32(bmp, 0);
  // Pixel data starts right after both headers, at 26.
  PutLe32(bmp, 26);
  // A header size of 12 selects the core header, whose sides are 16-bit.
  PutLe32(bmp, 12);
  PutLe16(bmp, width);
  PutLe16(bmp, height);
  PutLe16(bmp, 1);
  PutLe16(bmp, 24);
  // Every pixel byte is 0x80, a uniform grey.
  bmp.resize(bmp.size() + static_cast<std::size_t>(stride * height), 0x80);
  return bmp;
}

// A 32-bit icon bitmap of width x height and its mask; the header's height counts both.
Bytes IconBitmap(int width, int height) {
  // A 40-byte info header, so the bitmap holds no file header of its own.
  Bytes dib;
  PutLe32(dib, 40);
  PutLe32(dib, static_cast<std::uint32_t>(width));
  // Doubled because the colour rows are followed by the mask's rows of the same count.
  PutLe32(dib, static_cast<std::uint32_t>(2 * height));
  PutLe16(dib, 1);
  PutLe16(dib, 32);
  // Compression, image size, both resolutions and both colour counts, all 0.
  for (int i = 0; i < 6; ++i) PutLe32(dib, 0);
  dib.resize(dib.size() + static_cast<std::size_t>(width * height * 4), 0x40);
  // One bit per pixel, each row padded to 32 bits: width 20 takes one 4-byte word, so 20 x 24 adds
  // 96 bytes after 1920 colour bytes.
  dib.resize(dib.size() + static_cast<std::size_t>(((width + 31) / 32) * 4 * height), 0);
  return dib;
}
struct IconEntry {
  int width;  // the directory's byte, 0 standing for "see the picture"
  int height;
  // Stored as given, bitmap or PNG bytes, at the offset the directory points to.
  Bytes picture;
};
Bytes Icon(const std::vector<IconEntry>& entries) {
  Bytes ico;
  // Reserved 0, type 1 (icon), then the entry count.
  PutLe16(ico, 0);
  PutLe16(ico, 1);
  PutLe16(ico, static_cast<int>(entries.size()));
  // The first picture follows the 6-byte header and one 16-byte directory entry per picture.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const IconEntry& entry : entries) {
    // Width and height bytes, colour count 0, reserved 0; a side of 256 would wrap to 0 in the
    // cast.
    ico.insert(ico.end(), {static_cast<std::uint8_t>(entry.width), static_cast<std::uint8_t>(entry.height), 0, 0});
    PutLe16(ico, 1);
    PutLe16(ico, 32);
    PutLe32(ico, static_cast<std::uint32_t>(entry.picture.size()));
    PutLe32(ico, offset);
    // Each picture is laid out right after the previous one, in the directory's order.
    offset += static_cast<std::uint32_t>(entry.picture.size());
  }
  // Pictures follow the whole directory, matching the offsets computed above.
  for (const IconEntry& entry : entries) ico.insert(ico.end(), entry.picture.begin(), entry.picture.end());
  return ico;
}

// One case of the table: the bytes, the size the header reader must return, and whether the
// decoders must return it too.
struct Row {
  const char* name;
  Bytes bytes;
  PictureHeaderSize expected;
  // Whether the decoders are asked too and must agree; not for pictures of
  // tens of megapixels.
  bool decode = true;
};

std::vector<Row> Rows() {
  const Bytes jpeg = Encoded(Picture(37, 21), "jpeg");
  const Bytes png = Encoded(Picture(40, 30), "png");
  const Bytes bmp = Encoded(Picture(33, 17), "bmp");
  // The length 0x0102 = 258 counts its own two bytes, so the segment body is 256 bytes.
  const Bytes app1 = {0xFF, 0xE1, 0x01, 0x02};  // a 258-byte APP1 segment follows
  Bytes longApp1 = app1;
  // Marker plus the 258 bytes the length covers, 260 in all.
  longApp1.resize(2 + 0x0102, 'x');
  return {
      // JPEG: the first frame header, whatever segments come before it.
      {"jpeg baseline", jpeg, {37, 21}},
      {"jpeg progressive", Encoded(Picture(37, 21), "jpeg", true), {37, 21}},
      {"jpeg extended (SOF1)", WithMarker(jpeg, 0xC1), {37, 21}},
      {"jpeg arithmetic (SOF9)", WithMarker(jpeg, 0xC9), {37, 21}},
      {"jpeg with fill bytes before a marker", Inserted(jpeg, 2, {0xFF, 0xFF}), {37, 21}},
      {"jpeg with a long segment before the frame", Inserted(jpeg, 2, longApp1), {37, 21}},
      {"jpeg at the pixel limit", testpictures::WithJpegSize(jpeg, 8000, 8000), {8000, 8000}, false},
      {"jpeg over the pixel limit", testpictures::WithJpegSize(jpeg, 8001, 8000), NONE},
      {"jpeg of height 0 (DNL)", testpictures::WithJpegSize(jpeg, 37, 0), NONE},
      {"jpeg of width 0", testpictures::WithJpegSize(jpeg, 0, 21), NONE},
      {"jpeg over libjpeg's side", testpictures::WithJpegSize(jpeg, 65501, 10), NONE},
      {"jpeg lossless (SOF3)", WithMarker(jpeg, 0xC3), NONE},
      {"jpeg hierarchical (SOF5)", WithMarker(jpeg, 0xC5), NONE},
      {"jpeg arithmetic progressive (SOF10)", WithMarker(jpeg, 0xCA), NONE},
      {"jpeg arithmetic lossless (SOF15)", WithMarker(jpeg, 0xCF), NONE},
      {"jpeg frame header after the first scan", FrameAfterScan(jpeg), NONE},
      {"jpeg frame header shorter than its sides", WithFrameLength(jpeg, 6), NONE},
      {"jpeg cut inside the frame header", Cut(jpeg, FrameHeaderAt(jpeg) + 7), NONE},
      {"jpeg cut inside a segment before the frame", Cut(Inserted(jpeg, 2, longApp1), 100), NONE},
      {"jpeg segment length reaching past the end", Inserted(Cut(jpeg, 2), 2, app1), NONE},
      {"jpeg table segment of length 1", Inserted(jpeg, 2, {0xFF, 0xDB, 0x00, 0x01}), NONE},
      {"jpeg comment of length 0, passed over", Inserted(jpeg, 2, {0xFF, 0xFE, 0x00, 0x00}), {37, 21}},
      {"jpeg stray bytes between segments, passed over", Inserted(jpeg, 2, {0x00, 0x12, 0xFF, 0x00}), {37, 21}},
      {"jpeg reserved marker before the frame", Inserted(jpeg, 2, {0xFF, 0xF0, 0x00, 0x02}), NONE},
      {"jpeg second start of image", Inserted(jpeg, 2, {0xFF, 0xD8}), NONE},
      {"jpeg of 12-bit samples", WithPrecision(jpeg, 12), NONE},
      {"jpeg frame header length not matching its components", WithFrameLength(Inserted(jpeg, FrameHeaderAt(jpeg) + 4 + 15, {0}), 18), NONE},
      {"jpeg start of image alone", {0xFF, 0xD8}, NONE},

      // PNG: the program's decoder reads the header.
      {"png", png, {40, 30}},
      {"png at the pixel limit", WithPngSize(png, 8000, 8000), {8000, 8000}, false},
      {"png over the pixel limit", WithPngSize(png, 8001, 8000), NONE},
      {"png of width 0", WithPngSize(png, 0, 30), NONE},
      {"png cut inside IHDR", Cut(png, 30), NONE},
      {"png signature alone", Cut(png, 8), NONE},

      // GIF: the logical screen; a side given as 0 is the first frame's extent.
      {"gif screen larger than its frame", Gif(10, 8, 0, 0, 1, 1), {10, 8}},
      {"gif screen smaller than its frame", Gif(3, 3, 0, 0, 5, 4), {3, 3}},
      {"gif screen of 0 x 0", Gif(0, 0, 0, 0, 5, 4), {5, 4}},
      {"gif screen of 0 x 0, frame away from the corner", Gif(0, 0, 2, 3, 5, 4), {7, 7}},
      {"gif screen width 0", Gif(0, 5, 0, 0, 5, 4), {5, 5}},
      {"gif screen height 0", Gif(5, 0, 0, 0, 5, 4), {5, 4}},
      {"gif extension before the frame", Gif(0, 0, 1, 1, 5, 4, true), {6, 5}},
      {"gif at the pixel limit", testpictures::OneColourGif(8000, 8000), {8000, 8000}, false},
      {"gif over the pixel limit", testpictures::OneColourGif(8001, 8000), NONE},
      {"gif of 0 x 0 without a frame", Cut(Gif(0, 0, 0, 0, 5, 4), GIF_FIRST_BLOCK), NONE},
      {"gif cut inside the first frame's descriptor", Cut(Gif(10, 8, 0, 0, 1, 1), GIF_FIRST_BLOCK + 5), NONE},
      {"gif cut inside an extension", Cut(Gif(10, 8, 0, 0, 1, 1, true), GIF_FIRST_BLOCK + 4), NONE},
      {"gif cut inside its colour table", Cut(Gif(10, 8, 0, 0, 1, 1), 15), NONE},
      {"gif trailer before any frame", Inserted(Gif(10, 8, 0, 0, 1, 1), GIF_FIRST_BLOCK, {0x3B}), NONE},

      // BMP: the info header's sides, a negative height being rows top-down.
      {"bmp", bmp, {33, 17}},
      {"bmp top-down", TopDown(bmp), {33, 17}},
      {"bmp with the 12-byte header", CoreBmp(9, 5), {9, 5}},
      {"bmp cut inside its info header", Cut(bmp, 20), NONE},
      {"bmp over the pixel limit", [&] {
         // Offsets 18 and 22 are the info header's width and height; 64001 x 1000 = 64,001,000
         // pixels, just over 8000 x 8000 = 64,000,000, while the pixel data stays that of 33 x 17.
         Bytes large = bmp;
         SetLe32(large, 18, 64001);
         SetLe32(large, 22, 1000);
         return large;
       }(),
       NONE},

      // ICO: the first entry; a directory side of 0 is the picture's.
      {"ico first of two entries", Icon({{16, 16, IconBitmap(16, 16)}, {32, 32, IconBitmap(32, 32)}}), {16, 16}},
      {"ico first of two, larger first", Icon({{32, 32, IconBitmap(32, 32)}, {16, 16, IconBitmap(16, 16)}}), {32, 32}},
      {"ico directory sides over the bitmap's", Icon({{16, 16, IconBitmap(20, 24)}}), {16, 16}},
      {"ico directory sides 0, bitmap of 256", Icon({{0, 0, IconBitmap(256, 256)}}), {256, 256}},
      {"ico directory sides 0, bitmap of 20 x 24", Icon({{0, 0, IconBitmap(20, 24)}}), {20, 24}},
      {"ico directory width 0 only", Icon({{0, 24, IconBitmap(20, 24)}}), {20, 24}},
      {"ico stored as png", Icon({{16, 16, Encoded(Picture(40, 30), "png")}}), {40, 30}},
      {"ico stored as png, directory sides 0", Icon({{0, 0, Encoded(Picture(300, 200), "png")}}), {300, 200}},
      {"ico bitmap then png", Icon({{16, 16, IconBitmap(16, 16)}, {48, 48, Encoded(Picture(48, 48), "png")}}),
       {16, 16}},
      {"ico without entries", Icon({}), NONE},
      {"ico cut inside its directory", Cut(Icon({{16, 16, IconBitmap(16, 16)}}), 12), NONE},
      {"ico entry reaching past the end", Cut(Icon({{16, 16, IconBitmap(16, 16)}}), 200), NONE},
      {"ico png entry cut inside IHDR",
       [] {
         // 24 bytes hold the signature, IHDR's length and type, and both sides, but not the rest
         // of IHDR or its CRC.
         Bytes ico = Icon({{16, 16, Cut(Encoded(Picture(40, 30), "png"), 24)}});
         return ico;
       }(),
       NONE},

      {"empty", {}, NONE},
      {"another format", Encoded(Picture(8, 8), "ppm"), NONE},
  };
}

// Only IHDR is read for the layout: what the decoder refuses further on
// leaves a cell of the header's size without a picture.
TEST(PictureHeader, ReadsAPngsSizeFromItsHeaderAlone) {
  // The inserted chunk goes at 33, right after the 8-byte signature and the 25-byte IHDR; its
  // length is 0 and its CRC is zero.
  const Bytes refused = WithCriticalChunk(Encoded(Picture(40, 30), "png"));
  EXPECT_EQ(DecodedSize(refused), NONE);
  EXPECT_EQ(HeaderSize(refused), (PictureHeaderSize{40, 30}));
}

// Each row is checked against the header reader, and against the decoders when the row allows it.
TEST(PictureHeader, GivesTheDecodedSizeOrNothing) {
  for (const Row& row : Rows()) {
    // Failure messages name the row they come from.
    SCOPED_TRACE(row.name);
    // A copy of exactly its size, so that AddressSanitizer sees any read past the end.
    const auto copy = std::make_unique<std::uint8_t[]>(row.bytes.size());
    std::copy(row.bytes.begin(), row.bytes.end(), copy.get());
    EXPECT_EQ(ReadPictureHeaderSize(copy.get(), row.bytes.size()), row.expected);
    // Rows of tens of megapixels skip decoding and are only checked against the header reader.
    if (row.decode) {
      EXPECT_EQ(DecodedSize(row.bytes), row.expected) << "decoded";
    }
  }
}

// Every prefix of a good file of each format is read within its bytes.
TEST(PictureHeader, ReadsEveryPrefixWithinItsBytes) {
  // One well-formed file per format and layout, including an ICO holding a bitmap and one holding
  // a PNG.
  const std::vector<Bytes> files = {
      Encoded(Picture(37, 21), "jpeg"), Encoded(Picture(40, 30), "png"), Gif(0, 0, 1, 1, 5, 4, true),
      Encoded(Picture(33, 17), "bmp"), Icon({{0, 0, IconBitmap(20, 24)}}),
      Icon({{16, 16, Encoded(Picture(40, 30), "png")}})};
  for (const Bytes& file : files) {
    // Prefixes run from empty up to at most 400 bytes, or the whole file when it is shorter.
    for (std::size_t count = 0; count < std::min<std::size_t>(file.size(), 400); ++count) {
      // A buffer of exactly count bytes, so any read past the prefix falls outside its allocation.
      const auto prefix = std::make_unique<std::uint8_t[]>(count);
      std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(count), prefix.get());
      const PictureHeaderSize size = ReadPictureHeaderSize(prefix.get(), count);
      // What a cut file gives, if anything, is the whole file's size.
      if (size.width != 0) {
        EXPECT_EQ(size, HeaderSize(file)) << count << " bytes";
      }
    }
  }
}

// --- the public test files ---

namespace fs = std::filesystem;

// A file that cannot be opened gives no bytes.
Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lower-cased, and .jpeg folded into .jpg so both are counted together.
std::string Extension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == ".jpeg" ? ".jpg" : extension;
}

TEST(PictureHeader, MatchesTheDecodersOnEveryTestPicture) {
  // The root of the test data, searched recursively below.
  const fs::path data = testdata::Path("");
  // Stops the test at once when the data set is absent, rather than passing with no files seen.
  ASSERT_TRUE(testdata::Present(data / "pngsuite"));
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const std::string extension = Extension(entry.path());
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".png" || extension == ".gif" ||
                                    extension == ".bmp" || extension == ".ico")) {
      files.push_back(entry.path());
    }
  }
  // Sorted so files are checked and reported in the same order on every run.
  std::sort(files.begin(), files.end());
  // Files the decoders accepted, counted per extension.
  std::map<std::string, int> decoded;
  int pngRefusedPastTheHeader = 0;
  for (const fs::path& path : files) {
    const Bytes bytes = FileBytes(path);
    const PictureHeaderSize header = ReadPictureHeaderSize(bytes.data(), bytes.size());
    const PictureHeaderSize shown = DecodedSize(bytes);
    // Wherever the decoders give a size, the header must give the same one.
    if (shown.width != 0) {
      ++decoded[Extension(path)];
      EXPECT_EQ(header, shown) << fs::relative(path, data);
    } else if (header.width != 0) {
      // A PNG's header is its IHDR alone: the decoder may refuse what follows
      // (chunks, palette, image data). The other readers' headers refuse all
      // they refuse.
      if (Extension(path) == ".png") ++pngRefusedPastTheHeader;
      else ADD_FAILURE() << fs::relative(path, data) << ": the header reads " << header << ", the decoders refuse it";
    }
  }
  // The sweep saw every format it stands for.
  for (const char* extension : {".jpg", ".png", ".gif", ".bmp"}) EXPECT_GT(decoded[extension], 0) << extension;
  // A summary line on standard output alongside the test's own results.
  std::printf("decoded %d jpeg, %d png, %d gif, %d bmp; %d png refused past their header\n", decoded[".jpg"],
              decoded[".png"], decoded[".gif"], decoded[".bmp"], pngRefusedPastTheHeader);
}

}  // namespace
