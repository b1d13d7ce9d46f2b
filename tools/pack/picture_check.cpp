/*
 * Decides whether the player can show a picture and, when it cannot, returns a readable reason.
 * The format is taken from the file's leading signature bytes. A PNG goes step by step through the
 * project's PNG decoder: attach, size check, decode, layout, then rendering its rows. Every other
 * format goes through the player's own picture loader, whose problem kind picks the message. An
 * empty string means the picture passed.
 */
#include "tools/pack/picture_check.h"

#include <QImage>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/png_decoder.h"
#include "tools/pack/messages.h"
#include "platform/jpeg_scans.h"
#include "platform/picture_bytes.h"
#include "platform/picture_image.h"

namespace {

// True only when `bytes` holds at least `length` bytes and they equal `signature`; the size test
// keeps memcmp from reading past a short file. The length is passed in because the ICO signature
// holds zero bytes, at which a string length would stop.
bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

std::string Megapixels(std::uint64_t width, std::uint64_t height) {
  return Say("{1} × {2} pixels is over the 64 megapixels the player shows",
             {std::to_string(width), std::to_string(height)});
}

// The three named decoder errors get words; any other code is shown in hex, so 42 becomes "error
// 0x2A".
std::string PngErrorName(std::uint32_t error) {
  switch (error) {
    case PNG_ERROR_NOT_PNG: return Say("not a PNG, or its image data cannot be inflated");
    case PNG_ERROR_UNSUPPORTED: return Say("a format, method, chunk or size the decoder does not support");
    case PNG_ERROR_NO_MEMORY: return Say("out of memory");
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "0x%X", error);
  return Say("error {1}", {text});
}

std::string CheckPng(std::span<const std::uint8_t> bytes) {
  // The decoder takes a 32-bit length, so anything longer is refused before the cast below could
  // cut it short.
  if (bytes.size() > UINT32_MAX) return Say("the PNG decoder refuses it: larger than 4 GiB");
  PngInfo info;
  PngInit(info);
  std::string problem;
  // Attaching reads the header. The width and height it leaves are multiplied in 64 bits, so 70000
  // × 70000 = 4,900,000,000 cannot wrap as a 32-bit product would.
  if (!PngAttachBytes(info, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
    // The header was read when the size is what made it fail.
    if (info.width != 0 && static_cast<std::uint64_t>(info.width) * info.height > MAX_PICTURE_PIXELS) {
      problem = Megapixels(info.width, info.height);
    } else {
      problem = Say("the PNG decoder refuses it ({1})", {PngErrorName(info.error)});
    }
  } else if (static_cast<std::uint64_t>(info.width) * info.height > MAX_PICTURE_PIXELS) {
    problem = Megapixels(info.width, info.height);
  } else if (!PngDecode(info)) {
    problem = Say("the PNG decoder cannot decode it ({1})", {PngErrorName(info.error)});
  } else {
    // Rendering undoes the row filters, the last step that can fail.
    DibLayout layout{};
    // Fill and render report through `code`; only their boolean results are used here.
    std::uint32_t code = 0;
    if (!PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code)) {
      problem = Say("the PNG decoder cannot lay it out ({1})", {PngErrorName(info.error)});
    } else {
      // The rendered rows are thrown away: only whether rendering succeeds matters.
      std::vector<std::uint8_t> bits(PngBitmapBytes(layout));
      if (!PngRenderRows(info, bits.data(), bits.size(), code)) {
        problem = Say("the PNG decoder cannot render its rows (a bad row filter)");
      }
    }
  }
  // Reached on every path after PngInit, whichever step failed.
  PngRelease(info);
  return problem;
}

// The player's own loader, so that a picture passes exactly when the player shows it.
std::string CheckWithLoader(std::span<const std::uint8_t> bytes, const char* format) {
  using Kind = PictureProblem::Kind;
  AllowLargestPictures();
  QImage image;
  SIZE ownSize{};
  PictureProblem problem;
  // Success returns empty at once; otherwise problem.kind picks the message.
  if (ReadPictureImage(bytes.data(), bytes.size(), {}, image, ownSize, &problem)) return "";
  switch (problem.kind) {
    case Kind::None: break;
    case Kind::Unreadable: return Say("the picture loader cannot read it as {1}", {format});
    case Kind::IconEntries:
      return Say("the picture loader refuses it: an entry reaches past the end of the icon or holds a damaged PNG");
    case Kind::JpegScans:
      return Say("the picture loader refuses it: more than {1} scans, which would take minutes to decode; save it "
                 "again as a baseline or usual progressive JPEG",
                 {std::to_string(MAX_JPEG_SCANS)});
    case Kind::NoSize: return Say("the picture loader cannot read its size");
    case Kind::TooLarge: return Megapixels(problem.width, problem.height);
    case Kind::Undecodable: return Say("the picture loader cannot decode it: {1}", {problem.readerError});
  }
  return "";
}

}  // namespace

// Signatures are tested in order and the first match wins. "BM" is only two bytes, so any file
// starting with them is called BMP.
std::string PictureFormat(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return "JPEG";
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return "GIF";
  if (StartsWith(bytes, "BM", 2)) return "BMP";
  if (StartsWith(bytes, "\0\0\1\0", 4)) return "ICO";
  return "";
}

// Only five names come back from PictureFormat, so anything not PNG, JPEG, GIF or BMP here is ICO.
// The lower-case name appears in the loader's message, as in "cannot read it as gif".
std::string CheckPicture(std::span<const std::uint8_t> bytes) {
  const std::string format = PictureFormat(bytes);
  if (format.empty()) return Say("not a picture the player can show (it shows JPEG, PNG, GIF, BMP and ICO)");
  if (format == "PNG") return CheckPng(bytes);
  const char* readerFormat = format == "JPEG" ? "jpeg" : format == "GIF" ? "gif" : format == "BMP" ? "bmp" : "ico";
  return CheckWithLoader(bytes, readerFormat);
}
