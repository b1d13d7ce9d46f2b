// Not part of the platform: the picture loader's reading as plain pixels, for
// code that decodes pictures away from the window thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture_loader.h"

// Readies Qt's image readers (the application, the readers' allocation limit).
// Called on the window thread before any other thread reads a picture.
void PreparePictureReaders();
// The readers' allocation limit alone, for a program without windows (the packer).
void AllowLargestPictures();

// Why ReadPictureImage refused a picture, for a message about it.
struct PictureProblem {
  enum class Kind {
    None,
    Unreadable,   // not JPEG, GIF, BMP or ICO to the readers, or more bytes than they take
    IconEntries,  // an icon entry reaches past the bytes or holds a damaged PNG
    JpegScans,    // more than MAX_JPEG_SCANS scans
    NoSize,       // the header gives no size
    TooLarge,     // over MAX_PICTURE_PIXELS; width and height say what was counted
    Undecodable,  // the reader failed; readerError says why
  };
  Kind kind = Kind::None;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::string readerError;
};

// What LoadPictureFromBytes reads, into `image` instead of a bitmap (its
// buffer is reused when the size and format match): the picture at its own
// size or reduced (see ShownSize), transparent pixels white, in the reader's
// format. `ownSize` gets the picture's own size. False, with `image` left
// as it may be, for whatever LoadPictureFromBytes refuses before its bitmap.
// Safe on any thread once PreparePictureReaders has run.
// `problem`, when given, says why it refused.
bool ReadPictureImage(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize, QImage& image,
                      SIZE& ownSize, PictureProblem* problem = nullptr);
