// libpng reading a PNG from memory: the reference the PNG decoder is checked
// against (tests/pictures/png_reference.h) and timed against (bench/pictures).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pngreference {

struct LibpngOptions {
  bool checks = true;          // false: CRC and Adler-32 errors ignored, as the decoder ignores them
  bool bgr = false;            // colour samples in blue, green, red order
  bool stripGreyAlpha = false; // grey and alpha images read as grey
  bool unpack = false;         // samples below 8 bits one to a byte
  bool readEnd = false;        // also the chunks after the image data
};

// What libpng reads of the header, after the transforms (16-bit samples are
// always cut to their high byte).
struct LibpngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;       // before the transforms
  int colourType = 0;  // before the transforms
  std::size_t rowBytes = 0;
  std::vector<png_color> palette;
};

// Reads `file` into the rows that rowsFor(const LibpngImage&) returns (a
// std::vector<png_bytep> of `height` rows of `rowBytes` each). False when libpng
// refuses the file; the rows may then hold part of the image.
template <typename RowsFor>
bool ReadWithLibpng(const std::vector<std::uint8_t>& file, const LibpngOptions& options, RowsFor&& rowsFor) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  struct Reader {
    const std::vector<std::uint8_t>* file;
    std::size_t offset;
  } reader{&file, 0};
  LibpngImage image;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t size) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (size > r->file->size() - r->offset) png_error(p, "end of file");
    std::memcpy(out, r->file->data() + r->offset, size);
    r->offset += size;
  });
  if (!options.checks) {
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  }
  png_read_info(png, info);
  image.depth = png_get_bit_depth(png, info);
  image.colourType = png_get_color_type(png, info);
  if (image.depth == 16) png_set_strip_16(png);
  if (options.unpack && image.depth < 8) png_set_packing(png);
  if (options.stripGreyAlpha && image.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  if (options.bgr && (image.colourType & PNG_COLOR_MASK_COLOR) && !(image.colourType & PNG_COLOR_MASK_PALETTE)) {
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.rowBytes = png_get_rowbytes(png, info);
  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (image.colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &paletteCount) != 0) {
    image.palette.assign(palette, palette + paletteCount);
  }
  rows = rowsFor(static_cast<const LibpngImage&>(image));
  png_read_image(png, rows.data());
  if (options.readEnd) png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace pngreference
