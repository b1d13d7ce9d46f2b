// Pictures stored far larger than the player shows them: how large they are
// shown, and a smaller copy that the player shows the same.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/picture_loading.h"  // PictureDimensions, FittedSize

// The size the picture in `bytes` has, and the size the player fits it to in
// its 260 × 260 cell; 0 × 0 when its header gives no size.
PictureDimensions PictureOwnSize(std::span<const std::uint8_t> bytes);
PictureDimensions PictureShownSize(PictureDimensions own);
// Whether a picture of `own` size is more than four times its shown size on both sides.
bool IsFarLargerThanShown(PictureDimensions own);
// The size to store such a picture at: twice its shown size, or as near as
// keeps the player's fitting of it the same.
PictureDimensions ShrunkSize(PictureDimensions own);

// The picture re-encoded at `size`: a JPEG as a JPEG of high quality, any other
// format (`format` as PictureFormat names it) as a PNG. Empty when it cannot be
// decoded or encoded.
std::vector<std::uint8_t> ShrinkPicture(std::span<const std::uint8_t> bytes, const std::string& format, PictureDimensions size);
