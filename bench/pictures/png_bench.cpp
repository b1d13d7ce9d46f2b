// The PNG decoder against libpng and libspng on the same images in the same
// run: photo-like pictures (smooth gradients with noise) encoded by libpng at
// its default settings, one class per layout the decoder produces. Each
// decoder reads from memory into a buffer allocated once, in the layout
// closest to ours that it offers:
//   ours      top-down bitmap rows (BGR, BGRA, packed indices), padded to 4 bytes
//   libpng    low-level API, png_set_bgr, png_set_strip_16, packed sub-byte rows,
//             no gamma; CRCs and Adler-32 checked as it does by default
//   libpng-nocheck  the same with CRC and Adler-32 checks off, as ours
//   libspng   spng_decode_image into RGB8, RGBA8, G8, or the PNG's own format
//             for palettes
// After the runs it prints the median CPU time of ours over each reference's
// (CPU time, as the machine may be shared).
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pictures/png_decoder.h"
#include "tests/support/libpng_reader.h"
#include "tests/support/photo_pixels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One entry per PNG layout; kInterlaced is 8-bit RGB written with Adam7 interlacing.
enum class Kind { kRgb, kRgba, kPalette4, kPalette8, kGrey, kRgb16, kInterlaced };

struct ImageClass {
  Kind kind;
  const char* name;
};
// main pairs every class with every size, giving 7 × 3 = 21 images, each run by 4 decoders.
const ImageClass kClasses[] = {{Kind::kRgb, "RGB"},          {Kind::kRgba, "RGBA"}, {Kind::kPalette4, "palette4"},
                               {Kind::kPalette8, "palette8"}, {Kind::kGrey, "grey"}, {Kind::kRgb16, "RGB16"},
                               {Kind::kInterlaced, "interlaced"}};
struct Size {
  std::uint32_t width, height;
};
const Size kSizes[] = {{260, 260}, {1024, 768}, {2000, 1500}};

// A photo-like value per channel, from 0 to 1, with sensor-like noise.
class Scene {
 public:
  Scene(std::uint32_t width, std::uint32_t height) : width_(static_cast<int>(width)), height_(static_cast<int>(height)) {}
  // Channel c of the pixel from PhotoPixel with 3 channels, scaled from 0..255 to 0..1.
  double Channel(std::uint32_t x, std::uint32_t y, int c) const {
    const auto pixel = testpictures::PhotoPixel(static_cast<int>(x), static_cast<int>(y), width_, height_, 3, 2026);
    return pixel[static_cast<std::size_t>(c)] / 255.0;
  }

 private:
  int width_, height_;
};

// libpng at its default compression level and filter choice.
Bytes WritePng(std::vector<Bytes>& rows, std::uint32_t width, std::uint32_t height, int depth, int colourType,
               bool interlaced, const std::vector<png_color>& palette) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  // Any libpng error jumps back here and aborts, as a failed encode leaves nothing to measure.
  if (setjmp(png_jmpbuf(png))) std::abort();
  // Output is appended to file through the io pointer instead of written to a FILE.
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only palette images get a PLTE chunk.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

Bytes Encode(Kind kind, std::uint32_t width, std::uint32_t height) {
  // Starts from 8-bit RGB and changes colour type, depth and channels per kind; kRgb16 keeps RGB
  // with 16-bit samples, and kRgb and kInterlaced keep the defaults.
  int colourType = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  switch (kind) {
    case Kind::kRgba: colourType = PNG_COLOR_TYPE_RGB_ALPHA, channels = 4; break;
    case Kind::kPalette4: colourType = PNG_COLOR_TYPE_PALETTE, depth = 4, channels = 1; break;
    case Kind::kPalette8: colourType = PNG_COLOR_TYPE_PALETTE, channels = 1; break;
    case Kind::kGrey: colourType = PNG_COLOR_TYPE_GRAY, channels = 1; break;
    case Kind::kRgb16: depth = 16; break;
    default: break;
  }
  const int levels = kind == Kind::kPalette4 ? 16 : 256;
  // Row bytes rounded up to whole bytes: 260 pixels of 4-bit palette give (260·1·4+7)/8 = 130, and
  // 1024 pixels of RGB16 give 6144.
  const std::size_t rowBytes = (std::size_t{width} * channels * depth + 7) / 8;
  std::vector<Bytes> rows(height, Bytes(rowBytes));
  Scene scene(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // A brightness ramp of palette entries, as a quantised picture has.
        const double level = 0.3 * scene.Channel(x, y, 0) + 0.6 * scene.Channel(x, y, 1) + 0.1 * scene.Channel(x, y, 2);
        // Rounds the weighted brightness to an index in 0..levels−1; brightness 0.5 with 16 levels
        // gives 0.5·15+0.5 = 8.
        const unsigned index = static_cast<unsigned>(level * (levels - 1) + 0.5);
        if (depth == 4) {
          // Two 4-bit indices share a byte, the even x in the high nibble; rows start zeroed, so
          // OR places each nibble.
          rows[y][x / 2] = static_cast<std::uint8_t>(rows[y][x / 2] | index << (x % 2 == 0 ? 4 : 0));
        } else {
          rows[y][x] = static_cast<std::uint8_t>(index);
        }
        continue;
      }
      for (int c = 0; c < channels; ++c) {
        // The fourth (alpha) channel comes from green and never drops below 0.6.
        const double value = c == 3 ? 0.6 + 0.4 * scene.Channel(x, y, 1) : scene.Channel(x, y, c);
        if (depth == 16) {
          // 16-bit samples go high byte first, the byte order PNG stores.
          const unsigned v = static_cast<unsigned>(value * 65535.0);
          rows[y][(x * channels + c) * 2] = static_cast<std::uint8_t>(v >> 8);
          rows[y][(x * channels + c) * 2 + 1] = static_cast<std::uint8_t>(v);
        } else {
          rows[y][x * channels + c] = static_cast<std::uint8_t>(value * 255.0 + 0.5);
        }
      }
    }
  }

  std::vector<png_color> palette;
  for (int i = 0; colourType == PNG_COLOR_TYPE_PALETTE && i < levels; ++i) {
    // Entry i runs from (0, 0, 255) at i = 0 to (255, 191, 128) at the last index; with 16 levels,
    // entry 5 has l = 85 and colour (85, 63, 213).
    const int l = i * 255 / (levels - 1);
    palette.push_back({static_cast<png_byte>(l), static_cast<png_byte>(l * 3 / 4), static_cast<png_byte>(255 - l / 2)});
  }
  return WritePng(rows, width, height, depth, colourType, kind == Kind::kInterlaced, palette);
}

struct Image {
  std::string name;
  Bytes file;
  Bytes output;  // room for any decoder's result
};

// Runs the program's decoder end to end each iteration: init, attach, decode, layout, then rows
// into out. A failure, or a bitmap larger than out, aborts, so every timing is a complete decode.
void DecodeOurs(const Image& image, Bytes& out) {
  PngInfo info;
  PngInit(info);
  if (!PngAttachBytes(info, image.file.data(), static_cast<std::uint32_t>(image.file.size())) || !PngDecode(info)) {
    std::abort();
  }
  DibLayout layout;
  std::uint32_t code = 0;
  if (!PngFillBitmapInfo(info, layout, PNG_OUTPUT_NATURAL, code) || PngBitmapBytes(layout) > out.size() ||
      !PngRenderRows(info, out.data(), out.size(), code)) {
    std::abort();
  }
  PngRelease(info);
}

void DecodeLibpng(const Image& image, Bytes& out, bool checks) {
  pngreference::LibpngOptions options;
  options.checks = checks;
  options.bgr = true;
  options.stripGreyAlpha = true;
  options.readEnd = true;
  std::vector<png_bytep> rows;
  const bool read = pngreference::ReadWithLibpng(image.file, options, [&](const pngreference::LibpngImage& header) {
    // Each libpng row points into out at a stride rounded up to 4 bytes, as in ours: 260 pixels of
    // 4-bit palette give 130 bytes, padded to 132.
    const std::size_t stride = (header.rowBytes + 3) & ~std::size_t{3};
    rows.clear();
    for (std::uint32_t y = 0; y < header.height; ++y) rows.push_back(out.data() + y * stride);
    return rows;
  });
  if (!read) std::abort();
}

// The output format follows the header's colour type, and SPNG_FMT_PNG keeps palette images as
// their own indices; the decoded size is checked against out before decoding.
void DecodeSpng(const Image& image, Bytes& out) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, image.file.data(), image.file.size());
  spng_ihdr ihdr;
  spng_get_ihdr(ctx, &ihdr);
  int format = SPNG_FMT_RGB8;
  if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) format = SPNG_FMT_RGBA8;
  if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE) format = SPNG_FMT_G8;
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) format = SPNG_FMT_PNG;
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx, format, &size) != 0 || size > out.size()) std::abort();
  // A decode error prints libspng's message before aborting.
  if (const int rc = spng_decode_image(ctx, out.data(), size, format, 0); rc != 0) {
    std::fprintf(stderr, "libspng: %s\n", spng_strerror(rc));
    std::abort();
  }
  spng_ctx_free(ctx);
}

enum class Decoder { kOurs, kLibpng, kLibpngNoCheck, kSpng };
// Indexed by the Decoder value, so the two lists must stay in the same order; benchmark names and
// summary lookups both rely on it.
const char* const kDecoderNames[] = {"ours", "libpng", "libpng-nocheck", "libspng"};

// Keeps the median of every benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Stores the adjusted CPU time of each median aggregate under its registered name, such as
  // RGB/260x260/ours, then prints as usual. Median aggregates exist only when repetitions are
  // requested, so without them medians stays empty.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Image> images;
  for (const ImageClass& c : kClasses) {
    for (const Size& s : kSizes) {
      Image image;
      image.name = std::string(c.name) + "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
      image.file = Encode(c.kind, s.width, s.height);
      // Four bytes per pixel plus 4 bytes of padding per row, room for BGRA and every narrower
      // layout; 260 x 260 gives 270,400 + 1,040 bytes.
      image.output.resize(std::size_t{s.width} * s.height * 4 + 4 * s.height);
      images.push_back(std::move(image));
    }
  }
  // Registration starts only after images has its final size, since each lambda holds a reference
  // to its Image.
  for (Image& image : images) {
    for (int d = 0; d < 4; ++d) {
      const std::string name = image.name + "/" + kDecoderNames[d];
      benchmark::RegisterBenchmark(name.c_str(), [&image, d](benchmark::State& state) {
        for (auto _ : state) {
          switch (static_cast<Decoder>(d)) {
            case Decoder::kOurs: DecodeOurs(image, image.output); break;
            case Decoder::kLibpng: DecodeLibpng(image, image.output, true); break;
            case Decoder::kLibpngNoCheck: DecodeLibpng(image, image.output, false); break;
            case Decoder::kSpng: DecodeSpng(image, image.output); break;
          }
          // Marking the output used and clobbering memory keeps the compiler from dropping the
          // decode.
          benchmark::DoNotOptimize(image.output.data());
          benchmark::ClobberMemory();
        }
        // Throughput is counted in compressed file bytes.
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.file.size()));
      })->Unit(benchmark::kMillisecond);
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nmedian CPU time of ours / theirs (below 1: ours is faster)\n");
  std::printf("%-22s %10s %10s %10s %10s %16s\n", "image", "file KiB", "ours ms", "libpng", "libspng",
              "libpng-nocheck");
  for (const Image& image : images) {
    const auto time = [&](int d) {
      const auto it = reporter.medians.find(image.name + "/" + kDecoderNames[d]);
      return it == reporter.medians.end() ? 0.0 : it->second;
    };
    // Rows without a median for ours are skipped, such as images whose benchmarks a filter left
    // out.
    if (time(0) == 0.0) continue;
    // Columns follow the header: libpng at index 1, libspng at 3, then libpng-nocheck at 2.
    std::printf("%-22s %10.0f %10.3f %10.2f %10.2f %16.2f\n", image.name.c_str(), image.file.size() / 1024.0, time(0),
                time(0) / time(1), time(0) / time(3), time(0) / time(2));
  }
  benchmark::Shutdown();
  return 0;
}
