// The decoder's header checks, states, layouts and edge cases, on small PNG
// files built here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "platform/resource_bundle.h"
#include "platform/win_resources.h"
#include "png_reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting from all ones and inverted at
// the end, as PNG chunks use. 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise,
// so the polynomial is XORed in only then, without a branch. For n = 0 the result is 0.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Appends v big-endian, the byte order of PNG lengths and fields: 13 becomes 00 00 00 0D.
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Builds length, four type bytes, data and CRC. The CRC covers type and data, data.size() + 4
// bytes from offset 4, but not the length, so a chunk is always 12 bytes longer than its data.
// type must have at least four characters, and only the first four are used.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes out;
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + 4, data.size() + 4));
  return out;
}

struct Header {
  // The defaults form a valid 1×1 8-bit grey header with every method 0, so each case below
  // changes only the field under test.
  std::uint32_t width = 1, height = 1;
  std::uint8_t bitDepth = 8, colourType = 0, compression = 0, filter = 0, interlace = 0;
};

// The IHDR data is 13 bytes, 25 with length, type and CRC, which the offsets in
// HeaderFieldsAndChunkWalk rely on.
Bytes Ihdr(const Header& h) {
  Bytes data;
  Put32(data, h.width);
  Put32(data, h.height);
  data.insert(data.end(), {h.bitDepth, h.colourType, h.compression, h.filter, h.interlace});
  return Chunk("IHDR", data);
}

// The filtered rows as a zlib stream of stored blocks, with its Adler-32.
Bytes ZlibStored(const Bytes& raw, std::uint8_t flags = 0x01) {
  // 0x78 is the CMF byte for deflate with a 32K window. The default FLG 0x01 makes 0x7801 = 30721
  // = 31 × 991, a valid check value; 0x20 makes 0x7820 = 30752 = 31 × 992, also valid but with the
  // preset dictionary bit set.
  Bytes out = {0x78, flags};
  std::size_t at = 0;
  // A do-while, so that empty input still writes one final stored block of length 0. Each block
  // carries at most 65535 bytes; its first byte is 1 only on the last block and holds BTYPE 00,
  // then come LEN and its complement NLEN, little-endian.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    out.push_back(at + n == raw.size() ? 1 : 0);
    out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, modulo 65521, stored big-endian after the blocks. For
  // kGreyPixel {0, 0x80}, a goes 1, 1, 129 and b goes 0, 1, 130, giving 0x00820081.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, b << 16 | a);
  return out;
}

const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Joins the signature and the given chunks only, with no IHDR or IEND added, so cases can build
// files with chunks missing or out of order.
Bytes Png(std::initializer_list<Bytes> chunks) {
  Bytes out = kSignature;
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// A file with one IDAT holding `raw` and an IEND.
Bytes SimplePng(const Header& h, const Bytes& raw, const std::vector<Bytes>& before = {}) {
  // The before chunks go between IHDR and the IDAT.
  Bytes out = kSignature;
  const Bytes ihdr = Ihdr(h);
  out.insert(out.end(), ihdr.begin(), ihdr.end());
  for (const Bytes& c : before) out.insert(out.end(), c.begin(), c.end());
  for (const Bytes& c : {Chunk("IDAT", ZlibStored(raw)), Chunk("IEND", {})}) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// 1×1 grey pixel 0x80.
const Bytes kGreyPixel = {0, 0x80};

// --- Header checks ---------------------------------------------------------------

struct LoadCase {
  const char* name;
  Bytes file;
  std::uint32_t error;
};

std::vector<LoadCase> LoadCases() {
  const Bytes good = SimplePng({}, kGreyPixel);
  // Changes the second signature byte and leaves the rest of the file valid.
  Bytes badSignature = good;
  badSignature[1] = 'Q';
  Header zeroWidth, zeroHeight, type1, depth3, greyAlpha4, rgb4, palette16, compression1, filter1, interlace2;
  zeroWidth.width = 0;
  zeroHeight.height = 0;
  type1.colourType = 1;
  depth3.bitDepth = 3;
  greyAlpha4.colourType = 4, greyAlpha4.bitDepth = 4;
  rgb4.colourType = 2, rgb4.bitDepth = 4;
  palette16.colourType = 3, palette16.bitDepth = 16;
  compression1.compression = 1;
  filter1.filter = 1;
  interlace2.interlace = 2;
  Header indexed;
  indexed.colourType = 3;
  Header over, atLimit;
  over.width = 8001, over.height = 8000;  // just over 64 megapixels
  atLimit.width = 8000, atLimit.height = 8000;
  // An IHDR of 12 data bytes instead of 13, all set to 1.
  Bytes shortIhdr = Png({Chunk("IHDR", Bytes(12, 1)), Chunk("IDAT", ZlibStored(kGreyPixel)), Chunk("IEND", {})});
  // good is 8 + 25 + 25 + 12 = 70 bytes. Its first 15 bytes end inside IHDR's type field, and 19
  // bytes hold only 3 bytes of IHDR data. Dropping 14 bytes removes IEND's 12 and the IDAT's last
  // two CRC bytes, so the IDAT's declared extent runs past the end. 257 palette entries are 771
  // bytes. 8000 × 8000 = 64,000,000 pixels load and 8001 × 8000 = 64,008,000 do not; only the
  // header matters at this step.
  return {
      {"a valid file", good, 0},
      {"15 bytes", Bytes(good.begin(), good.begin() + 15), PNG_ERROR_NOT_PNG},
      {"signature only and more", Bytes(good.begin(), good.begin() + 19), PNG_ERROR_NOT_PNG},
      {"wrong signature", badSignature, PNG_ERROR_NOT_PNG},
      {"first chunk not IHDR", Png({Chunk("gAMA", {0, 0, 0, 1}), Ihdr({}), Chunk("IDAT", ZlibStored(kGreyPixel))}),
       PNG_ERROR_NOT_PNG},
      {"IHDR of 12 bytes", shortIhdr, PNG_ERROR_NOT_PNG},
      {"width 0", SimplePng(zeroWidth, kGreyPixel), PNG_ERROR_NOT_PNG},
      {"height 0", SimplePng(zeroHeight, kGreyPixel), PNG_ERROR_NOT_PNG},
      {"colour type 1", SimplePng(type1, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"bit depth 3", SimplePng(depth3, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"grey with alpha at 4 bits", SimplePng(greyAlpha4, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"truecolour at 4 bits", SimplePng(rgb4, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"indexed at 16 bits", SimplePng(palette16, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"compression method 1", SimplePng(compression1, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"filter method 1", SimplePng(filter1, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"interlace method 2", SimplePng(interlace2, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"unknown critical chunk", SimplePng({}, kGreyPixel, {Chunk("ABCD", {})}), PNG_ERROR_UNSUPPORTED},
      {"unknown critical chunk after IEND",
       Png({Ihdr({}), Chunk("IDAT", ZlibStored(kGreyPixel)), Chunk("IEND", {}), Chunk("ABCD", {1})}),
       PNG_ERROR_UNSUPPORTED},
      {"unknown ancillary chunk", SimplePng({}, kGreyPixel, {Chunk("abCD", {1, 2})}), 0},
      {"no IDAT", Png({Ihdr({}), Chunk("IEND", {})}), PNG_ERROR_NOT_PNG},
      {"IDAT running past the end", Bytes(good.begin(), good.end() - 14), PNG_ERROR_NOT_PNG},
      {"indexed without PLTE", SimplePng(indexed, {0, 0}), PNG_ERROR_NOT_PNG},
      {"PLTE of 257 entries", SimplePng(indexed, {0, 0}, {Chunk("PLTE", Bytes(3 * 257, 9))}), PNG_ERROR_NOT_PNG},
      {"PLTE of 256 entries", SimplePng(indexed, {0, 0}, {Chunk("PLTE", Bytes(3 * 256, 9))}), 0},
      {"over 64 megapixels", SimplePng(over, kGreyPixel), PNG_ERROR_UNSUPPORTED},
      {"64 megapixels", SimplePng(atLimit, kGreyPixel), 0},
  };
}

// On success the state is HEADER and the source is PNG_SOURCE_RESOURCE even though the bytes come
// from memory; on failure the info falls back to EMPTY with no source and the code in error.
TEST(PngDecoder, HeaderChecksGiveTheirCodes) {
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.name);
    PngInfo info;
    PngInit(info);
    EXPECT_EQ(PngAttachBytes(info, c.file.data(), static_cast<std::uint32_t>(c.file.size())), c.error == 0);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.state, c.error == 0 ? PNG_STATE_HEADER : PNG_STATE_EMPTY);
    EXPECT_EQ(info.source, c.error == 0 ? PNG_SOURCE_RESOURCE : PNG_SOURCE_NONE);
    PngRelease(info);
  }
}

// A 3×2 indexed 4-bit image with a tEXt before two PLTE chunks, then two IDATs of which the second
// is empty, then IEND.
TEST(PngDecoder, HeaderFieldsAndChunkWalk) {
  Header h;
  h.width = 3, h.height = 2, h.colourType = 3, h.bitDepth = 4;
  const Bytes plte = {1, 2, 3, 4, 5, 6, 7};  // two entries and a stray byte
  const Bytes file = Png({Ihdr(h), Chunk("tEXt", {'a'}), Chunk("PLTE", plte), Chunk("PLTE", {9, 9, 9}),
                          Chunk("IDAT", ZlibStored({0, 0x01, 0x10, 0, 0x11, 0x00})), Chunk("IDAT", {}),
                          Chunk("IEND", {})});
  PngInfo info;
  PngInit(info);
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(info.height, 2u);
  EXPECT_EQ(info.colourType, 3);
  EXPECT_EQ(info.bitDepth, 4);
  EXPECT_EQ(info.interlace, 0);
  // header points at the IHDR data, past the 8-byte signature and the 4-byte length and type
  // fields.
  EXPECT_EQ(info.header, file.data() + 16);
  // paletteCount is the PLTE length divided by 3, rounded down: 7 bytes give 2 entries.
  EXPECT_EQ(info.paletteCount, 2u);
  EXPECT_EQ(info.palette[0], 1);  // the first PLTE
  // firstIdat points at the IDAT's length field: signature 8, IHDR 25, tEXt 12 + 1, first PLTE 12
  // + 7 and second PLTE 12 + 3, so offset 80.
  EXPECT_EQ(info.firstIdat, file.data() + 8 + 25 + 13 + 19 + 15);
  // Two rows, each a filter byte plus 3 pixels × 4 bits = 12 bits, rounded up to 2 bytes: 6 bytes
  // in all.
  EXPECT_EQ(PngDecodedSize(info), 2u * (1 + 2));

  // The walk itself: kinds, lengths and CRCs as read.
  info.cursor = info.data + 8;
  std::vector<std::uint32_t> kinds;
  PngChunk chunk;
  while (PngNextChunk(info, chunk)) {
    kinds.push_back(chunk.kind);
    info.cursor += chunk.length + 12;
  }
  EXPECT_EQ(kinds, (std::vector<std::uint32_t>{PNG_CHUNK_IHDR, PNG_CHUNK_ANCILLARY, PNG_CHUNK_PLTE, PNG_CHUNK_PLTE,
                                               PNG_CHUNK_IDAT, PNG_CHUNK_IDAT, PNG_CHUNK_IEND}));
  info.cursor = info.data + 8;
  ASSERT_TRUE(PngNextChunk(info, chunk));
  EXPECT_EQ(chunk.length, 13u);
  // The CRC is read as stored, here over IHDR's 4 type bytes and 13 data bytes starting at offset
  // 12.
  EXPECT_EQ(chunk.crc, Crc32(file.data() + 12, 17));
  PngRelease(info);
}

// --- Decoding ---------------------------------------------------------------

struct DecodeCase {
  const char* name;
  Bytes file;
  std::uint32_t error;
};

// Flips the first CRC byte of every chunk, at + 8 + length skipping the length, type and data. The
// walk starts after the signature and stops when fewer than 12 bytes remain; for the IHDR at 8 it
// flips byte 29, and the next chunk starts at 33.
Bytes WithBadCrcs(Bytes file) {
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = std::uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    file[at + 8 + length] ^= 0xFF;
    at += length + 12;
  }
  return file;
}

std::vector<DecodeCase> DecodeCases() {
  Header twoRows;
  twoRows.width = 2, twoRows.height = 2;
  // Two 2-pixel grey rows, each with filter byte 0.
  const Bytes raw = {0, 10, 20, 0, 30, 40};
  const Bytes stream = ZlibStored(raw);
  Bytes badAdler = stream;
  // Flips the low bit of the last Adler-32 byte and leaves the blocks intact.
  badAdler.back() ^= 1;
  Bytes wrongCheck = stream;
  wrongCheck[1] = 0x00;  // (0x78 × 256 + 0) is no multiple of 31
  // Spreads stream over IDATs cut at the given offsets, which must not decrease or exceed
  // stream.size(); a repeated cut makes an empty IDAT. No IEND follows, so these files must still
  // load. {0, 1, 1, 5, 9, 9} gives IDATs of 0, 1, 0, 4, 4 and 0 bytes, then one with the rest.
  const auto split = [&](std::initializer_list<std::size_t> cuts) {
    Bytes out = kSignature;
    const Bytes ihdr = Ihdr(twoRows);
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      const Bytes c = Chunk("IDAT", Bytes(stream.begin() + at, stream.begin() + cut));
      out.insert(out.end(), c.begin(), c.end());
      at = cut;
    }
    const Bytes last = Chunk("IDAT", Bytes(stream.begin() + at, stream.end()));
    out.insert(out.end(), last.begin(), last.end());
    return out;
  };
  // Chunk CRCs, Adler-32 and the zlib check value go unverified, so those cases decode; a preset
  // dictionary, too few or too many bytes, or another chunk between IDATs give PNG_ERROR_NOT_PNG.
  return {
      {"one IDAT", SimplePng(twoRows, raw), 0},
      {"IDAT split, with empty ones", split({0, 1, 1, 5, 9, 9}), 0},
      {"wrong CRCs", WithBadCrcs(SimplePng(twoRows, raw)), 0},
      {"wrong Adler-32", Png({Ihdr(twoRows), Chunk("IDAT", badAdler), Chunk("IEND", {})}), 0},
      {"wrong header check value", Png({Ihdr(twoRows), Chunk("IDAT", wrongCheck), Chunk("IEND", {})}), 0},
      {"tRNS, gAMA and tEXt", SimplePng(twoRows, raw, {Chunk("gAMA", {0, 0, 0, 1}), Chunk("tRNS", {0, 10}),
                                                         Chunk("tEXt", {'k', 0, 'v'})}), 0},
      {"preset dictionary", Png({Ihdr(twoRows), Chunk("IDAT", ZlibStored(raw, 0x20)), Chunk("IEND", {})}),
       PNG_ERROR_NOT_PNG},
      {"a row short", SimplePng(twoRows, {0, 10, 20}), PNG_ERROR_NOT_PNG},
      {"a byte more", SimplePng(twoRows, {0, 10, 20, 0, 30, 40, 0}), PNG_ERROR_NOT_PNG},
      {"another chunk between IDATs",
       Png({Ihdr(twoRows), Chunk("IDAT", Bytes(stream.begin(), stream.begin() + 5)), Chunk("tEXt", {'a'}),
            Chunk("IDAT", Bytes(stream.begin() + 5, stream.end()))}),
       PNG_ERROR_NOT_PNG},
  };
}

// Every case must load; the expected code is for decoding only.
TEST(PngDecoder, DecodingGivesItsCodes) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const auto decoded = pngtest::DecodeWithPloxa(c.file);
    ASSERT_EQ(decoded.loadError, 0u);
    EXPECT_EQ(decoded.decodeError, c.error);
    if (c.error == 0) {
      ASSERT_TRUE(decoded.rendered);
      // 2×2 grey, rows padded to 4 bytes.
      EXPECT_EQ(decoded.bits, (Bytes{10, 20, 0, 0, 30, 40, 0, 0}));
    }
  }
}

// --- Layouts ---------------------------------------------------------------

struct LayoutCase {
  const char* name;
  Header header;
  Bytes raw;  // filtered rows
  std::vector<Bytes> chunks;
  // code is the output code PngFillBitmapInfo must report for the natural layout; colourCount is 0
  // in this table for truecolour and for indexed images.
  std::uint32_t code;
  std::uint16_t bitsPerPixel;
  std::uint32_t colourCount;
  Bytes bits;  // the bitmap, rows padded to 4 bytes
};

// Takes width, height, bit depth, colour type and interlace method; the compression and filter
// methods stay 0.
Header Make(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type, std::uint8_t interlace = 0) {
  Header header;
  header.width = w, header.height = h, header.bitDepth = depth, header.colourType = type;
  header.interlace = interlace;
  return header;
}

std::vector<LayoutCase> LayoutCases() {
  // Four entries, red, green, blue and 9,9,9, so the indexed cases can check the colour table and
  // that entry 4 stays 0.
  const Bytes plte = Chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
  // Bitmap rows are padded to 4 bytes. Depths 1, 4 and 8 keep their bytes; 2-bit levels widen to
  // 4-bit nibbles; 16-bit samples keep their high byte; grey with alpha drops the alpha;
  // truecolour is written blue, green, red, with alpha last, so truecolour 8's 1, 2, 3 becomes 3,
  // 2, 1.
  return {
      {"grey 1", Make(9, 1, 1, 0), {0, 0xA5, 0x80}, {}, 0x00010100, 1, 2, {0xA5, 0x80, 0, 0}},
      // Levels 0, 1, 2, 3 become the nibbles 0 1 2 3 and show 0, 85, 170, 255.
      {"grey 2", Make(5, 1, 2, 0), {0, 0x1B, 0xC0}, {}, 0x0002010B, 4, 4, {0x01, 0x23, 0x30, 0}},
      {"grey 4", Make(3, 1, 4, 0), {0, 0x12, 0x30}, {}, 0x00040100, 4, 16, {0x12, 0x30, 0, 0}},
      {"grey 8", Make(2, 1, 8, 0), {0, 7, 9}, {}, 0x00080100, 8, 256, {7, 9, 0, 0}},
      {"grey 16 shows the high byte", Make(2, 1, 16, 0), {0, 0x12, 0x34, 0x56, 0x78}, {}, 0x00100106, 8, 256,
       {0x12, 0x56, 0, 0}},
      {"truecolour 8", Make(1, 1, 8, 2), {0, 1, 2, 3}, {}, 0x0208010C, 24, 0, {3, 2, 1, 0}},
      {"truecolour 16", Make(1, 1, 16, 2), {0, 1, 0xF1, 2, 0xF2, 3, 0xF3}, {}, 0x02100107, 24, 0, {3, 2, 1, 0}},
      {"indexed 1", Make(2, 1, 1, 3), {0, 0x40}, {plte}, 0x03010100, 1, 0, {0x40, 0, 0, 0}},
      {"indexed 2", Make(4, 1, 2, 3), {0, 0x1B}, {plte}, 0x0302010B, 4, 0, {0x01, 0x23, 0, 0}},
      {"indexed 4", Make(2, 1, 4, 3), {0, 0x21}, {plte}, 0x03040100, 4, 0, {0x21, 0, 0, 0}},
      {"indexed 8", Make(2, 1, 8, 3), {0, 3, 1}, {plte}, 0x03080100, 8, 0, {3, 1, 0, 0}},
      {"grey with alpha 8 loses its alpha", Make(2, 1, 8, 4), {0, 5, 200, 6, 100}, {}, 0x04080106, 8, 256,
       {5, 6, 0, 0}},
      {"grey with alpha 16", Make(1, 1, 16, 4), {0, 5, 1, 200, 2}, {}, 0x0410010A, 8, 256, {5, 0, 0, 0}},
      {"truecolour with alpha keeps it", Make(1, 1, 8, 6), {0, 1, 2, 3, 4}, {}, 0x0608010E, 32, 0, {3, 2, 1, 4}},
      {"truecolour with alpha 16", Make(1, 1, 16, 6), {0, 1, 9, 2, 9, 3, 9, 4, 9}, {}, 0x06100109, 32, 0,
       {3, 2, 1, 4}},
  };
}

TEST(PngDecoder, EveryFormatHasItsNaturalLayout) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = SimplePng(c.header, c.raw, c.chunks);
    PngInfo info;
    PngInit(info);
    ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
    ASSERT_TRUE(PngDecode(info));
    DibLayout layout;
    std::uint32_t code = 0;
    ASSERT_TRUE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(layout.width, static_cast<std::int32_t>(c.header.width));
    // The negative height goes with the row order of the expected bits, top row first.
    EXPECT_EQ(layout.height, -static_cast<std::int32_t>(c.header.height));
    EXPECT_EQ(layout.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(layout.colourCount, c.colourCount);
    // Filled with 0xEE so that the zero padding in the expected bits shows that the render writes
    // the padding bytes too.
    Bytes bits(PngBitmapBytes(layout), 0xEE);
    ASSERT_TRUE(PngRenderRows(info, bits.data(), bits.size(), code));
    EXPECT_EQ(bits, c.bits);
    if (c.header.colourType == 3) {
      // Entries are 0xRRGGBB: the PLTE entry 255, 0, 0 gives 0xFF0000.
      EXPECT_EQ(layout.colourTable[0], 0xFF0000u);
      EXPECT_EQ(layout.colourTable[2], 0x0000FFu);
      EXPECT_EQ(layout.colourTable[3], 0x090909u);
      EXPECT_EQ(layout.colourTable[4], 0u);
    }
    PngRelease(info);
  }
}

// Grey tables step by 255 / (2^depth - 1): 255 at 1 bit, 85 at 2, 17 at 4 and 1 at 8. At 16 bits
// the table has the 8-bit steps, since the bitmap shows the high byte. The last entry is white at
// every depth.
TEST(PngDecoder, GreyRampsStepEvenlyFromBlackToWhite) {
  struct Ramp {
    std::uint8_t depth;
    std::vector<std::uint32_t> firstLevels;
  };
  const Ramp ramps[] = {{1, {0, 255}}, {2, {0, 85, 170, 255}}, {4, {0, 17, 34}}, {8, {0, 1, 2}}, {16, {0, 1, 2}}};
  for (const Ramp& r : ramps) {
    SCOPED_TRACE(testing::Message() << "depth " << int{r.depth});
    // A 1×1 black pixel: a filter byte and one sample byte, two for 16 bits. The pixel only makes
    // the decode succeed; the check is on the table.
    const Bytes file = SimplePng(Make(1, 1, r.depth, 0), r.depth == 16 ? Bytes{0, 0, 0} : Bytes{0, 0});
    const auto decoded = pngtest::DecodeWithPloxa(file);
    ASSERT_TRUE(decoded.rendered);
    for (std::size_t i = 0; i < r.firstLevels.size(); ++i) {
      EXPECT_EQ(decoded.layout.colourTable[i], r.firstLevels[i] * 0x010101u) << "entry " << i;
    }
    const std::uint32_t last = decoded.layout.colourCount - 1;
    EXPECT_EQ(decoded.layout.colourTable[last], 0xFFFFFFu);
  }
}

// --- Filters ---------------------------------------------------------------

TEST(PngDecoder, FiltersMatchTheGoldenVectors) {
  // Each line that is not a comment holds a filter type, bytes per pixel from 1 to 4, two filtered
  // rows, and the two rows expected after unfiltering, in hex.
  const std::filesystem::path vectorsFile = testdata::Path("robustness/png-filters/wuffs_filters_golden.tsv");
  ASSERT_TRUE(testdata::Present(vectorsFile));
  std::ifstream tsv(vectorsFile);
  // Reads two hex digits at a time; a trailing odd digit is dropped, and a non-hex pair makes stoi
  // throw.
  const auto hex = [](const std::string& s) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
  };
  std::string line;
  int vectors = 0;
  while (std::getline(tsv, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int filter, bpp;
    std::string row0, row1, want0, want1;
    fields >> filter >> bpp >> row0 >> row1 >> want0 >> want1;
    SCOPED_TRACE(line);
    ++vectors;
    // 12-byte rows at 1 to 4 bytes per pixel: grey, grey 16 (whose high
    // bytes the bitmap shows), truecolour and truecolour with alpha.
    const Header shapes[] = {Make(12, 2, 8, 0), Make(6, 2, 16, 0), Make(4, 2, 8, 2), Make(3, 2, 8, 6)};
    // Both rows get the same filter byte, so filters that use the row above unfilter row 1 against
    // row 0.
    Bytes raw = {static_cast<std::uint8_t>(filter)};
    for (std::uint8_t b : hex(row0)) raw.push_back(b);
    raw.push_back(static_cast<std::uint8_t>(filter));
    for (std::uint8_t b : hex(row1)) raw.push_back(b);
    // bpp picks the shape, so it must be 1 to 4.
    const auto decoded = pngtest::DecodeWithPloxa(SimplePng(shapes[bpp - 1], raw));
    ASSERT_TRUE(decoded.rendered);
    const std::uint32_t stride = PngBitmapStride(decoded.layout);
    const Bytes wants[2] = {hex(want0), hex(want1)};
    for (int y = 0; y < 2; ++y) {
      const std::uint8_t* row = decoded.bits.data() + y * stride;
      Bytes got;
      switch (bpp) {
        case 1: got.assign(row, row + 12); break;
        case 2:
          // The bitmap holds only the high bytes, so each low byte is copied from the expected row
          // itself, and only the high bytes are really compared.
          for (int x = 0; x < 6; ++x) got.insert(got.end(), {row[x], wants[y][2 * x + 1]});
          break;
        default:
          // Truecolour pixels sit in the bitmap as blue, green, red and then alpha, so they are
          // turned back to red, green, blue and alpha to match the vector.
          for (int x = 0; x < 12 / bpp; ++x) {
            got.insert(got.end(), {row[bpp * x + 2], row[bpp * x + 1], row[bpp * x]});
            if (bpp == 4) got.push_back(row[4 * x + 3]);
          }
      }
      EXPECT_EQ(got, wants[y]) << "row " << y;
    }
  }
  // The golden file must hold exactly 16 vectors.
  EXPECT_EQ(vectors, 16);
}

TEST(PngDecoder, FilterByteFiveFailsRenderingWithErrorStillZero) {
  // Row 0 has filter 0 and row 1 filter type 5, which does not exist.
  const Bytes file = SimplePng(Make(2, 2, 8, 0), {0, 1, 2, 5, 3, 4});
  PngInfo info;
  PngInit(info);
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  // Decoding succeeds because the bad filter byte is only met when rendering unfilters the rows;
  // the render then fails while error stays 0 and the state stays DECODED.
  ASSERT_TRUE(PngDecode(info));
  DibLayout layout;
  std::uint32_t code = 0;
  ASSERT_TRUE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
  Bytes bits(PngBitmapBytes(layout));
  EXPECT_FALSE(PngRenderRows(info, bits.data(), bits.size(), code));
  EXPECT_EQ(info.error, 0u);
  EXPECT_EQ(info.state, PNG_STATE_DECODED);
  PngRelease(info);
}

// --- Interlacing ---------------------------------------------------------------

// Adam7 rows of an 8-bit grey image whose pixel (x, y) is 16·y + x, pass after
// pass, each row with filter None.
Bytes InterlacedGrey(std::uint32_t w, std::uint32_t h) {
  // Each Adam7 pass as x start, y start, x step and y step.
  static const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes raw;
  for (const auto& p : passes) {
    // A pass with no pixel in the image has no rows at all, not even filter bytes.
    if (w <= p[0] || h <= p[1]) continue;
    for (std::uint32_t y = p[1]; y < h; y += p[3]) {
      raw.push_back(0);
      for (std::uint32_t x = p[0]; x < w; x += p[2]) raw.push_back(static_cast<std::uint8_t>(16 * y + x));
    }
  }
  return raw;
}

TEST(PngDecoder, InterlacedImagesPlaceEveryPass) {
  struct Case {
    std::uint32_t w, h;
    std::uint64_t decodedSize;
  };
  // 1×1: pass 1 only. 6×2: passes 1, 2, 4, 6 and 7 (1 + 1 + 1 + 3 + 6 pixels,
  // a filter byte per row).
  const Case cases[] = {{1, 1, 2}, {6, 2, 17}, {9, 9, 81 + 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const Bytes raw = InterlacedGrey(c.w, c.h);
    const Bytes file = SimplePng(Make(c.w, c.h, 8, 0, 1), raw);
    PngInfo info;
    PngInit(info);
    ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
    // PngDecodedSize already counts the pass rows right after attaching, and the helper's byte
    // count must agree with it.
    EXPECT_EQ(PngDecodedSize(info), c.decodedSize);
    EXPECT_EQ(raw.size(), c.decodedSize);
    PngRelease(info);
    const auto decoded = pngtest::DecodeWithPloxa(file);
    ASSERT_TRUE(decoded.rendered);
    const std::uint32_t stride = PngBitmapStride(decoded.layout);
    for (std::uint32_t y = 0; y < c.h; ++y) {
      // 16y + x stays under 256 for these sizes, at most 136 for 9×9, so the values do not wrap.
      for (std::uint32_t x = 0; x < c.w; ++x) EXPECT_EQ(decoded.bits[y * stride + x], 16 * y + x) << x << "," << y;
    }
  }
}

TEST(PngDecoder, InterlacedTwoBitGreyLandsInNibbles) {
  // 6×2 grey 2-bit, every pixel at level (x + y) % 4, passes 1, 2, 4, 6, 7.
  const auto level = [](unsigned x, unsigned y) { return (x + y) % 4; };
  // Packs up to four 2-bit levels into a byte, the first in the top two bits; a fifth level would
  // shift past the byte.
  const auto pack = [](std::initializer_list<unsigned> levels) {
    unsigned byte = 0, n = 0;
    for (unsigned l : levels) byte |= l << (6 - 2 * n++);
    return static_cast<std::uint8_t>(byte);
  };
  // Pass rows in order: pass 1 (0,0), pass 2 (4,0), pass 4 (2,0), pass 6 (1,0), (3,0) and (5,0),
  // and pass 7, which is all of row 1. Passes 3 and 5 start at rows 4 and 2, below this image. Row
  // 1's six levels need two bytes.
  const Bytes raw = {0, pack({level(0, 0)}), 0, pack({level(4, 0)}), 0, pack({level(2, 0)}),
                     0, pack({level(1, 0), level(3, 0), level(5, 0)}),
                     0, pack({level(0, 1), level(1, 1), level(2, 1), level(3, 1)}), pack({level(4, 1), level(5, 1)})};
  const auto decoded = pngtest::DecodeWithPloxa(SimplePng(Make(6, 2, 2, 0, 1), raw));
  ASSERT_TRUE(decoded.rendered);
  // Row 0 has levels 0 1 2 3 0 1 and row 1 has levels 1 2 3 0 1 2, as 4-bit nibbles, each row
  // padded to 4 bytes.
  EXPECT_EQ(decoded.bits, (Bytes{0x01, 0x23, 0x01, 0, 0x12, 0x30, 0x12, 0}));
}

// --- States and resources ---------------------------------------------------------------

TEST(PngDecoder, CallsInTheWrongStateFail) {
  const Bytes file = SimplePng({}, kGreyPixel);
  PngInfo info;
  PngInit(info);
  // Decoding needs attached bytes first.
  EXPECT_FALSE(PngDecode(info));
  EXPECT_EQ(info.error, PNG_ERROR_STATE);

  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  // A second attach, or a resource load on an info that already holds bytes, fails with
  // PNG_ERROR_BUSY, even with a null module handle.
  EXPECT_FALSE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  EXPECT_EQ(info.error, PNG_ERROR_BUSY);
  EXPECT_FALSE(PngLoadResource(info, nullptr, 1));
  EXPECT_EQ(info.error, PNG_ERROR_BUSY);

  DibLayout layout;
  std::uint32_t code = 0;
  // Layout and rendering both need a decoded image.
  EXPECT_FALSE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
  EXPECT_EQ(info.error, PNG_ERROR_STATE);
  Bytes bits(4);
  EXPECT_FALSE(PngRenderRows(info, bits.data(), bits.size(), PNG_OUTPUT_NATURAL));
  EXPECT_EQ(info.error, PNG_ERROR_STATE);

  ASSERT_TRUE(PngDecode(info));
  EXPECT_FALSE(PngDecode(info));
  EXPECT_EQ(info.error, PNG_ERROR_STATE);

  // An explicit output code must be the natural one.
  EXPECT_FALSE(PngFillBitmapInfo(info, layout, 0x0208010C, code));
  EXPECT_EQ(info.error, PNG_ERROR_OUTPUT_CODE);
  // 0x00080100 is the natural code for 8-bit grey, as in the grey 8 layout case, so passing it
  // explicitly works.
  ASSERT_TRUE(PngFillBitmapInfo(info, layout, 0x00080100, code));
  // Rendering twice gives the same bitmap; a short buffer is refused.
  ASSERT_TRUE(PngRenderRows(info, bits.data(), bits.size(), code));
  EXPECT_EQ(bits, (Bytes{0x80, 0, 0, 0}));
  ASSERT_TRUE(PngRenderRows(info, bits.data(), bits.size(), code));
  EXPECT_EQ(bits, (Bytes{0x80, 0, 0, 0}));
  // 3 bytes is less than the one 4-byte padded row.
  EXPECT_FALSE(PngRenderRows(info, bits.data(), 3, code));

  PngRelease(info);
  // Release returns the info to the empty state, so it can be attached again without another
  // PngInit.
  EXPECT_EQ(info.state, PNG_STATE_EMPTY);
  EXPECT_EQ(info.pixels, nullptr);
  EXPECT_EQ(info.data, nullptr);
  EXPECT_EQ(info.width, 0u);
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  PngRelease(info);
}

TEST(PngDecoder, FailedDecodeKeepsTheHeaderAndFreesTheBlock) {
  // Only one of the two 3-byte rows is present.
  const Bytes file = SimplePng(Make(2, 2, 8, 0), {0, 1, 2});
  PngInfo info;
  PngInit(info);
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  EXPECT_FALSE(PngDecode(info));
  EXPECT_EQ(info.error, PNG_ERROR_NOT_PNG);
  // A failed decode leaves the header state, so decoding may be tried again.
  EXPECT_EQ(info.state, PNG_STATE_HEADER);
  EXPECT_EQ(info.pixels, nullptr);
  PngRelease(info);
}

struct HeapLog {
  // sizes records every request, refused ones too; while refuse is set, every allocation returns
  // null.
  std::vector<std::size_t> sizes;
  bool refuse = false;
  static void* Allocate(void* context, std::size_t size) {
    auto& log = *static_cast<HeapLog*>(context);
    log.sizes.push_back(size);
    return log.refuse ? nullptr : std::malloc(size);
  }
  static void Release(void*, void* block) { std::free(block); }
};

TEST(PngDecoder, MemoryIsTakenOnlyWhenTheImageCanBeFilled) {
  HeapLog log;
  const PngHeap heap{HeapLog::Allocate, HeapLog::Release, &log};
  PngSetHeap(&heap);

  // 64 megapixels of grey whose data is one byte long: refused before any
  // allocation, as is an image over the limit.
  Header big = Make(8000, 8000, 8, 0);
  const Bytes tiny = SimplePng(big, kGreyPixel);
  PngInfo info;
  PngInit(info);
  // Attaching accepts the file, since the pixel count is at the limit; only PngDecode refuses it.
  ASSERT_TRUE(PngAttachBytes(info, tiny.data(), static_cast<std::uint32_t>(tiny.size())));
  EXPECT_FALSE(PngDecode(info));
  EXPECT_EQ(info.error, PNG_ERROR_NOT_PNG);
  PngRelease(info);
  EXPECT_TRUE(log.sizes.empty());

  // A refused allocation: no memory, still state 1.
  log.refuse = true;
  const Bytes file = SimplePng(Make(2, 2, 8, 0), {0, 1, 2, 0, 3, 4});
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  EXPECT_FALSE(PngDecode(info));
  EXPECT_EQ(info.error, PNG_ERROR_NO_MEMORY);
  EXPECT_EQ(info.state, PNG_STATE_HEADER);
  // The only request is the 6-byte pixel block, 2 rows of 1 + 2 bytes. The state stays HEADER, so
  // the next PngDecode can retry on the same info.
  EXPECT_EQ(log.sizes, (std::vector<std::size_t>{6}));

  // The pixel block of exactly the decoded size, then the two row buffers.
  log.refuse = false;
  log.sizes.clear();
  ASSERT_TRUE(PngDecode(info));
  DibLayout layout;
  std::uint32_t code = 0;
  ASSERT_TRUE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
  Bytes bits(PngBitmapBytes(layout));
  ASSERT_TRUE(PngRenderRows(info, bits.data(), bits.size(), code));
  // After the pixel block, the row buffers come as a single request of 2 × 2 = 4 bytes, not one
  // request per buffer.
  EXPECT_EQ(log.sizes, (std::vector<std::size_t>{6, 2 * 2}));
  PngRelease(info);
  PngSetHeap(nullptr);
}

// Writes a program file (some bytes, then a bundle) and serves its resources.
class PngResource : public ::testing::Test {
 protected:
  // Writes 64 filler bytes followed by a bundle of three resources: a 2×1 truecolour PNG as
  // numbered type 10, the RC data type, with id 500; the same PNG under the named type IMG as 501;
  // and an empty type 10 resource as 502.
  void SetUp() override {
    bundle::BundleWriter writer;
    const Bytes png = SimplePng(Make(2, 1, 8, 2), {0, 1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(writer.Add(bundle::ResourceType::Numbered(10), 500, png));
    ASSERT_TRUE(writer.Add(bundle::ResourceType::Named("IMG"), 501, png));
    ASSERT_TRUE(writer.Add(bundle::ResourceType::Numbered(10), 502, {}));
    Bytes program(64, 0x90);
    const Bytes bundle = writer.Finish();
    program.insert(program.end(), bundle.begin(), bundle.end());
    // The process id keeps the file apart from other test processes running at the same time.
    path_ = (std::filesystem::temp_directory_path() / ("ploxa-png-" + std::to_string(getpid()))).string();
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(program.data()),
                                                 static_cast<std::streamsize>(program.size()));
    // Resource lookups now read from this file; TearDown points them at an empty path and deletes
    // the file.
    SetProgramFileForResources(path_.c_str());
  }
  void TearDown() override {
    SetProgramFileForResources("");
    std::remove(path_.c_str());
  }
  std::string path_;
};

// Only numbered type 10 counts. 501 has the same bytes under a named type and is not found, 499
// does not exist, and 502 exists but is empty, which gives a load error instead.
TEST_F(PngResource, LoadsOnlyRcDataResources) {
  struct Case {
    WORD id;
    std::uint32_t error;
  };
  const Case cases[] = {{500, 0}, {501, PNG_ERROR_NO_RESOURCE}, {499, PNG_ERROR_NO_RESOURCE},
                        {502, PNG_ERROR_RESOURCE_LOAD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PngInfo info;
    PngInit(info);
    EXPECT_EQ(PngLoadResource(info, GetModuleHandleA(nullptr), c.id), c.error == 0);
    EXPECT_EQ(info.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(info.source, PNG_SOURCE_RESOURCE);
      ASSERT_TRUE(PngDecode(info));
      DibLayout layout;
      std::uint32_t code = 0;
      ASSERT_TRUE(PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code));
      Bytes bits(PngBitmapBytes(layout));
      ASSERT_TRUE(PngRenderRows(info, bits.data(), bits.size(), code));
      // The two RGB pixels 1,2,3 and 4,5,6 come out as blue, green, red, and the 6-byte row is
      // padded to 8.
      EXPECT_EQ(bits, (Bytes{3, 2, 1, 6, 5, 4, 0, 0}));
    } else {
      EXPECT_EQ(info.state, PNG_STATE_EMPTY);
      EXPECT_EQ(info.source, PNG_SOURCE_NONE);
    }
    PngRelease(info);
  }
}

}  // namespace
