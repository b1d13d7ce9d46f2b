// Not part of the platform: the picture loader's reading as plain pixels, for
// code that decodes pictures away from the window thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "platform/picture_loader.h"

// Readies Qt's image readers (the application, the readers' allocation limit).
// Called on the window thread before any other thread reads a picture.
void PreparePictureReaders();

// What LoadPictureFromBytes reads, into `image` instead of a bitmap (its
// buffer is reused when the size and format match): the picture at its own
// size or reduced (see ShownSize), transparent pixels white, in the reader's
// format. `ownSize` gets the picture's own size. False, with `image` left
// as it may be, for whatever LoadPictureFromBytes refuses before its bitmap.
// Safe on any thread once PreparePictureReaders has run.
bool ReadPictureImage(const std::uint8_t* bytes, std::size_t count, const ShownSize& shownSize, QImage& image,
                      SIZE& ownSize);
