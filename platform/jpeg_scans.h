// Counting the scans of a JPEG from its markers, without decoding it. Standard
// library only, so the packer refuses what the player's loader would refuse.
#pragma once

#include <cstddef>
#include <cstdint>

// A progressive decoder goes over the whole picture once for every scan, so a
// few hundred kilobytes of scans can keep it busy for minutes. No camera or
// editor writes more than this; libjpeg's own tools stop at the same number.
inline constexpr std::size_t MAX_JPEG_SCANS = 500;

// How many start-of-scan segments the JPEG in `bytes` holds, counted up to its
// end-of-image marker or to the end of the bytes, whichever comes first; 0 when
// the bytes do not start with a start-of-image marker. Counting stops once it
// passes MAX_JPEG_SCANS, so the result is at most MAX_JPEG_SCANS + 1.
std::size_t JpegScanCount(const std::uint8_t* bytes, std::size_t count);
// Whether a JPEG has no more scans than MAX_JPEG_SCANS.
bool JpegScansFit(const std::uint8_t* bytes, std::size_t count);
