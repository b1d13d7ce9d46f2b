// A JPEG fitted to its 260 x 260 cell: decoded at a reduced libjpeg scale and
// fitted, against a full decode and fit of the same photo, in the same run.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <map>
#include <vector>

#include "pictures/picture_loading.h"
#include "platform/win_api.h"
#include "tests/support/photo.h"

namespace {

// Encodes each requested size once at JPEG quality 90 and caches it in a static map keyed by width
// and height, so encoding stays out of the timed loops; the reference stays valid because map
// entries do not move.
const std::vector<std::uint8_t>& JpegPhoto(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> photos;
  auto& bytes = photos[{width, height}];
  if (bytes.empty()) {
    const QImage image = testpictures::Photo(width, height, 8);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    bytes.assign(data.begin(), data.end());
  }
  return bytes;
}

void BM_ReducedDecodeAndFit(benchmark::State& state) {
  const auto& jpeg = JpegPhoto(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Each bitmap is deleted inside the loop so memory stays flat and freeing is timed alike in both
  // variants.
  for (auto _ : state) DeleteObject(DecodeAndFit(jpeg.data(), jpeg.size(), 260, 260));
}

void BM_FullDecodeAndFit(benchmark::State& state) {
  const auto& jpeg = JpegPhoto(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) DeleteObject(ScaleBitmapToFit(DecodePictureBytes(jpeg.data(), jpeg.size()), 260, 260));
}

void Sizes(benchmark::internal::Benchmark* b) {
  // Three source sizes, from 1024 x 768 to 3264 x 1836, each reported in milliseconds.
  b->Args({1024, 768})->Args({2000, 1500})->Args({3264, 1836})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ReducedDecodeAndFit)->Apply(Sizes);
BENCHMARK(BM_FullDecodeAndFit)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set before QApplication exists, so Qt's JPEG encoding runs without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
