#include "pictures/picture_header.h"

#include <climits>
#include <cstring>

#include "pictures/png_decoder.h"
#include "platform/picture_bytes.h"

namespace {

constexpr PictureHeaderSize UNKNOWN{0, 0};

// Bounds-checked reads from the file's bytes: every read first asks Has().
class ByteView {
 public:
  ByteView(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}
  bool Has(std::size_t at, std::size_t length) const { return at <= count_ && length <= count_ - at; }
  std::uint32_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint32_t Le16(std::size_t at) const { return U8(at) | (U8(at + 1) << 8); }
  std::uint32_t Le32(std::size_t at) const { return Le16(at) | (Le16(at + 2) << 16); }
  std::uint32_t Be16(std::size_t at) const { return (U8(at) << 8) | U8(at + 1); }
  std::uint32_t Be32(std::size_t at) const { return (Be16(at) << 16) | Be16(at + 2); }
  bool Starts(std::size_t at, const void* prefix, std::size_t length) const {
    return Has(at, length) && std::memcmp(bytes_ + at, prefix, length) == 0;
  }
  const std::uint8_t* At(std::size_t at) const { return bytes_ + at; }
  std::size_t Count() const { return count_; }

 private:
  const std::uint8_t* bytes_;
  std::size_t count_;
};

PictureHeaderSize Checked(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return UNKNOWN;
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_PICTURE_PIXELS) return UNKNOWN;
  return {static_cast<int>(width), static_cast<int>(height)};
}

// --- JPEG ---------------------------------------------------------------

constexpr std::uint8_t JPEG_SIGNATURE[2] = {0xFF, 0xD8};  // start of image
constexpr std::uint32_t JPEG_MARKER = 0xFF;
constexpr std::uint32_t JPEG_SOF0 = 0xC0, JPEG_SOF2 = 0xC2, JPEG_SOF9 = 0xC9, JPEG_SOF15 = 0xCF;
constexpr std::uint32_t JPEG_DHT = 0xC4, JPEG_DAC = 0xCC;
constexpr std::uint32_t JPEG_RST0 = 0xD0, JPEG_RST7 = 0xD7, JPEG_TEM = 0x01;
constexpr std::uint32_t JPEG_DQT = 0xDB, JPEG_DNL = 0xDC, JPEG_DRI = 0xDD;
constexpr std::uint32_t JPEG_APP0 = 0xE0, JPEG_APP15 = 0xEF, JPEG_COM = 0xFE;
// libjpeg's largest side, and the only sample precision the reader decodes.
constexpr std::uint32_t JPEG_MAX_SIDE = 65500;
constexpr std::uint32_t JPEG_PRECISION = 8;

bool IsFrameHeader(std::uint32_t marker) {
  return marker >= JPEG_SOF0 && marker <= JPEG_SOF15 && marker != JPEG_DHT && marker != JPEG_DAC;
}
// The processes the reader decodes: baseline, extended and progressive
// Huffman, sequential arithmetic. The reader refuses the others (lossless,
// hierarchical, arithmetic progressive) and the reserved JPG marker.
bool IsDecodedProcess(std::uint32_t marker) { return marker <= JPEG_SOF2 || marker == JPEG_SOF9; }
// Application and comment segments, which the reader passes over even when
// their length is too small to count itself.
bool IsPassedOver(std::uint32_t marker) { return (marker >= JPEG_APP0 && marker <= JPEG_APP15) || marker == JPEG_COM; }
// Table and restart segments read before the frame header.
bool IsTableSegment(std::uint32_t marker) {
  return marker == JPEG_DHT || marker == JPEG_DAC || marker == JPEG_DQT || marker == JPEG_DNL || marker == JPEG_DRI;
}

// The next marker's code at or after `at`, the way the reader finds it: bytes
// other than 0xFF are passed over, fill bytes 0xFF and a stuffed FF 00 too.
// `at` is left on the code; 0 when the bytes end first.
std::uint32_t NextJpegMarker(const ByteView& view, std::size_t& at) {
  for (;;) {
    while (view.Has(at, 1) && view.U8(at) != JPEG_MARKER) ++at;
    while (view.Has(at, 1) && view.U8(at) == JPEG_MARKER) ++at;
    if (!view.Has(at, 1)) return 0;
    if (view.U8(at) != 0) return view.U8(at);
  }
}

// The frame header's sides: precision 1, height 2, width 2, components 1,
// then 3 bytes a component.
PictureHeaderSize JpegFrameSize(const ByteView& view, std::size_t at, std::size_t length) {
  if (length < 8 || view.U8(at + 2) != JPEG_PRECISION) return UNKNOWN;
  const std::uint32_t components = view.U8(at + 7);
  if (components == 0 || length != 8 + 3 * std::size_t{components}) return UNKNOWN;
  const std::uint32_t height = view.Be16(at + 3), width = view.Be16(at + 5);
  // A height of 0 would come later, in a DNL segment, which libjpeg refuses.
  if (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE) return UNKNOWN;
  return Checked(width, height);
}

// Only the segments before the frame header are read: the scans that follow
// are the decoder's to count, so placing 96 cells never reads the pictures' data.
PictureHeaderSize JpegSize(const ByteView& view) {
  std::size_t at = sizeof JPEG_SIGNATURE;
  for (;;) {
    const std::uint32_t marker = NextJpegMarker(view, at);
    ++at;  // past the code, on the segment's length if it has one
    if (marker == JPEG_TEM || (marker >= JPEG_RST0 && marker <= JPEG_RST7)) continue;
    // Anything else before the frame header (a scan, the end, a second start
    // of image, a marker the reader does not know) leaves nothing to show.
    if (!IsFrameHeader(marker) && !IsPassedOver(marker) && !IsTableSegment(marker)) return UNKNOWN;
    if (!view.Has(at, 2)) return UNKNOWN;
    const std::size_t length = view.Be16(at);  // counts itself, not the marker
    if (IsPassedOver(marker) && length < 2) {
      at += 2;
      continue;
    }
    if (length < 2 || !view.Has(at, length)) return UNKNOWN;
    if (IsFrameHeader(marker)) return IsDecodedProcess(marker) ? JpegFrameSize(view, at, length) : UNKNOWN;
    at += length;
  }
}

// --- PNG ----------------------------------------------------------------

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A resource PNG is the program's own decoder's: the size its IHDR gives
// when the decoder takes its format and size. The chunks after it are not
// walked here (that would touch every page of a large picture before the
// first frame); one the decoder refuses there leaves its cell empty.
PictureHeaderSize PngSize(const ByteView& view) {
  if (view.Count() > UINT32_MAX) return UNKNOWN;
  std::uint32_t width = 0, height = 0;
  if (!PngPeekHeader(view.At(0), static_cast<std::uint32_t>(view.Count()), width, height)) return UNKNOWN;
  return Checked(width, height);
}

// An icon's PNG entry goes to the image library's reader: its IHDR, the
// first chunk, gives the size.
PictureHeaderSize PngHeaderSize(const ByteView& view, std::size_t at, std::size_t length) {
  if (length < sizeof PNG_SIGNATURE + 8 + 13) return UNKNOWN;
  const std::size_t ihdr = at + sizeof PNG_SIGNATURE;
  if (!view.Has(ihdr, 8 + 13) || view.Be32(ihdr) != 13 || !view.Starts(ihdr + 4, "IHDR", 4)) return UNKNOWN;
  if (!PngChunksFit(view.At(at), length)) return UNKNOWN;
  const std::uint32_t width = view.Be32(ihdr + 8), height = view.Be32(ihdr + 12);
  if (width > INT32_MAX || height > INT32_MAX) return UNKNOWN;
  return Checked(width, height);
}

// --- GIF ----------------------------------------------------------------

constexpr std::size_t GIF_SCREEN_END = 13;  // signature 6, screen descriptor 7
constexpr std::uint32_t GIF_EXTENSION = 0x21, GIF_IMAGE = 0x2C;
constexpr std::uint32_t GIF_COLOUR_TABLE = 0x80;

// The first image descriptor's offset, past the colour table and any
// extensions before it; 0 when there is none within the bytes.
std::size_t FirstGifImage(const ByteView& view) {
  std::size_t at = GIF_SCREEN_END;
  const std::uint32_t flags = view.U8(10);
  if (flags & GIF_COLOUR_TABLE) at += 3 * (std::size_t{2} << (flags & 7));
  for (;;) {
    if (!view.Has(at, 1)) return 0;
    const std::uint32_t block = view.U8(at);
    if (block == GIF_IMAGE) return view.Has(at, 10) ? at : 0;
    if (block != GIF_EXTENSION || !view.Has(at, 2)) return 0;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    for (;;) {
      if (!view.Has(at, 1)) return 0;
      const std::size_t length = view.U8(at);
      at += 1 + length;
      if (length == 0) break;
    }
  }
}

// The reader decodes the logical screen; a side of the screen given as 0
// is taken from the first frame's extent on that side.
PictureHeaderSize GifSize(const ByteView& view) {
  if (!view.Has(0, GIF_SCREEN_END)) return UNKNOWN;
  const std::size_t image = FirstGifImage(view);
  if (image == 0) return UNKNOWN;
  std::uint32_t width = view.Le16(6), height = view.Le16(8);
  if (width == 0) width = view.Le16(image + 1) + view.Le16(image + 5);
  if (height == 0) height = view.Le16(image + 3) + view.Le16(image + 7);
  return Checked(width, height);
}

// --- BMP and ICO --------------------------------------------------------

constexpr std::size_t BMP_FILE_HEADER = 14;
constexpr std::uint32_t BMP_CORE_HEADER = 12;  // 16-bit sides
constexpr std::uint32_t BMP_INFO_HEADER = 40;
constexpr std::uint32_t BMP_OS2_V2_HEADER = 64, BMP_V4_HEADER = 108, BMP_V5_HEADER = 124;
constexpr std::uint32_t BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3;
constexpr std::uint32_t BMP_MAX_COLOURS = 256;

// The sides of the device-independent bitmap whose header is at `at`; a
// negative height stands for rows stored top-down.
bool DibSides(const ByteView& view, std::size_t at, std::int64_t& width, std::int64_t& height) {
  if (!view.Has(at, 4)) return false;
  const std::uint32_t headerSize = view.Le32(at);
  if (headerSize == BMP_CORE_HEADER) {
    if (!view.Has(at, BMP_CORE_HEADER)) return false;
    width = static_cast<std::int16_t>(view.Le16(at + 4));
    height = static_cast<std::int16_t>(view.Le16(at + 6));
    return true;
  }
  if (headerSize < BMP_INFO_HEADER || !view.Has(at, BMP_INFO_HEADER)) return false;
  width = static_cast<std::int32_t>(view.Le32(at + 4));
  height = static_cast<std::int32_t>(view.Le32(at + 8));
  return true;
}

// What the bitmap reader decodes: one plane of 1, 4, 8, 16, 24 or 32 bits,
// uncompressed, run-length coded at 4 or 8 bits, or in bit fields at 16 or
// 32 bits, with at most 256 colours in its table; the headers of 12, 40, 64,
// 108 and 124 bytes.
bool IsDecodedBitmap(const ByteView& view, std::size_t at) {
  const std::uint32_t headerSize = view.Le32(at);
  if (headerSize == BMP_CORE_HEADER) {
    const std::uint32_t bits = view.Le16(at + 10);
    return view.Le16(at + 8) == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
  }
  if (headerSize != BMP_INFO_HEADER && headerSize != BMP_OS2_V2_HEADER && headerSize != BMP_V4_HEADER &&
      headerSize != BMP_V5_HEADER) {
    return false;
  }
  const std::uint32_t planes = view.Le16(at + 12), bits = view.Le16(at + 14);
  const std::uint32_t compression = view.Le32(at + 16), colours = view.Le32(at + 32);
  if (planes != 1 || (bits <= 8 && colours > BMP_MAX_COLOURS)) return false;
  switch (compression) {
    case BMP_RGB: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BMP_RLE8: return bits == 8;
    case BMP_RLE4: return bits == 4;
    case BMP_BITFIELDS: return bits == 16 || bits == 32;
    default: return false;
  }
}

PictureHeaderSize BmpSize(const ByteView& view) {
  std::int64_t width = 0, height = 0;
  if (!DibSides(view, BMP_FILE_HEADER, width, height) || !IsDecodedBitmap(view, BMP_FILE_HEADER)) return UNKNOWN;
  return Checked(width, height < 0 ? -height : height);
}

constexpr std::size_t ICO_DIRECTORY = 6, ICO_ENTRY = 16;
constexpr std::uint32_t ICO_ICON = 1, ICO_CURSOR = 2;

// The reader decodes the first entry of the directory. A bitmap entry has the
// directory's sides, or where one is given as 0, its bitmap's (whose height
// counts the mask's rows too); a PNG entry has its own.
PictureHeaderSize IcoSize(const ByteView& view) {
  if (!IconEntriesFit(view.At(0), view.Count())) return UNKNOWN;
  if (view.Le16(4) == 0) return UNKNOWN;
  const std::size_t entry = ICO_DIRECTORY;
  const std::size_t length = view.Le32(entry + 8), offset = view.Le32(entry + 12);
  if (view.Starts(offset, PNG_SIGNATURE, sizeof PNG_SIGNATURE)) return PngHeaderSize(view, offset, length);
  std::int64_t bitmapWidth = 0, bitmapHeight = 0;
  if (!view.Has(offset, 4) || view.Le32(offset) != BMP_INFO_HEADER || length < BMP_INFO_HEADER ||
      !DibSides(view, offset, bitmapWidth, bitmapHeight) || bitmapHeight < 0) {
    return UNKNOWN;
  }
  const std::uint32_t width = view.U8(entry), height = view.U8(entry + 1);
  return Checked(width != 0 ? width : bitmapWidth, height != 0 ? height : bitmapHeight / 2);
}

bool IsIcon(const ByteView& view) {
  if (!view.Has(0, ICO_DIRECTORY) || view.Le16(0) != 0) return false;
  const std::uint32_t type = view.Le16(2);
  return type == ICO_ICON || type == ICO_CURSOR;
}

}  // namespace

PictureHeaderSize ReadPictureHeaderSize(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return UNKNOWN;
  const ByteView view(bytes, count);
  if (view.Starts(0, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE)) return JpegSize(view);
  if (view.Starts(0, PNG_SIGNATURE, sizeof PNG_SIGNATURE)) return PngSize(view);
  if (view.Starts(0, "GIF87a", 6) || view.Starts(0, "GIF89a", 6)) return GifSize(view);
  if (view.Starts(0, "BM", 2)) return BmpSize(view);
  if (IsIcon(view)) return IcoSize(view);
  return UNKNOWN;
}
