#include "platform/jpeg_scans.h"

#include <cstring>

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t STUFFED_ZERO = 0x00;  // FF 00 in entropy-coded data is a data byte 0xFF
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;
constexpr std::uint8_t TEM = 0x01;
constexpr std::uint8_t RST0 = 0xD0;
constexpr std::uint8_t RST7 = 0xD7;

bool IsRestart(std::uint8_t code) { return code >= RST0 && code <= RST7; }

// Markers that stand alone, without a length.
bool IsStandalone(std::uint8_t code) { return code == TEM || code == SOI || IsRestart(code); }

}  // namespace

std::size_t JpegScanCount(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr || count < 2 || bytes[0] != MARKER || bytes[1] != SOI) return 0;
  std::size_t scans = 0;
  std::size_t at = 2;
  while (at < count && scans <= MAX_JPEG_SCANS) {
    // A scan's entropy-coded data, or damage between segments, is passed over
    // to the next marker, as a decoder does; in the data, a byte 0xFF is
    // followed by a stuffed zero or is a restart marker.
    if (bytes[at] != MARKER) {
      const void* marker = std::memchr(bytes + at, MARKER, count - at);
      if (marker == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(marker) - bytes);
    }
    // A marker may be preceded by any number of fill bytes 0xFF.
    while (at < count && bytes[at] == MARKER) ++at;
    if (at >= count) break;
    const std::uint8_t code = bytes[at++];
    if (code == EOI) break;
    if (code == STUFFED_ZERO || IsStandalone(code)) continue;
    // Every other segment carries a big-endian length that counts itself.
    if (count - at < 2) break;
    const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
    if (length < 2 || length > count - at) break;
    at += length;
    if (code == SOS) ++scans;
  }
  return scans;
}

bool JpegScansFit(const std::uint8_t* bytes, std::size_t count) { return JpegScanCount(bytes, count) <= MAX_JPEG_SCANS; }
