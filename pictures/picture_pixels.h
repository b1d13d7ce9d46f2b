// Pictures decoded and fitted as plain pixels, on any thread: the same pixels
// LoadPicture gives as a bitmap, for the window thread to wrap in one.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

// How a picture resource is stored: for the picture loader (JPEG, GIF, BMP,
// ICO, as "IMG"), or as a PNG for the project's decoder (RT_RCDATA).
enum class PictureCoding { Loader, Png };

// Why a picture gave none, when LoadPicture would say so in a message box.
enum class PictureFailure { None, PngDecode, PngBitmap };

struct FittedPixels {
  QImage image;  // 32-bit RGB, fitted to the box; null for none
  PictureFailure failure = PictureFailure::None;
};

// Buffers a decoding thread keeps from one picture to the next, so that a
// run of pictures of one size takes its memory once.
struct PictureScratch {
  QImage decoded;                       // the loader's picture, full or reduced
  std::vector<std::uint32_t> pixels;    // a PNG's rows, then its 32-bit pixels
  std::vector<std::uint8_t> exchanged;  // bytes of an id above 10000, nibbles exchanged back
};

// The picture in `bytes`, decoded and fitted to the box keeping its
// proportions, exactly as LoadPicture fits it. PreparePictureReaders must
// have run on the window thread first.
FittedPixels DecodeAndFitPixels(PictureCoding coding, const std::uint8_t* bytes, std::size_t count, int boxWidth,
                                int boxHeight, PictureScratch& scratch);
