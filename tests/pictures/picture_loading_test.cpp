// Picture resources to fitted bitmaps: fitting, the nibble exchange, the PNG
// fallback and the reduced JPEG decode.
#include "pictures/picture_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "large_pictures.h"
#include "many_scans_jpeg.h"
#include "pictures/picture_pixels.h"
#include "pictures/png_bitmap.h"
#include "platform/jpeg_scans.h"
#include "platform/qt_access.h"
#include "platform/resource_bundle.h"
#include "platform/win_api.h"
#include "test_data.h"
#include "tests/support/photo.h"

// The largest single malloc request, seen by interposing malloc in builds
// without AddressSanitizer (which has its own).
#if defined(__SANITIZE_ADDRESS__)
#define PLOXA_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOXA_COUNTS_MALLOC 0
#endif
#endif
#ifndef PLOXA_COUNTS_MALLOC
#define PLOXA_COUNTS_MALLOC 1
#endif

#if PLOXA_COUNTS_MALLOC
std::atomic<std::size_t> largestMalloc{0};
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) noexcept {
  std::size_t seen = largestMalloc.load(std::memory_order_relaxed);
  while (size > seen && !largestMalloc.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  return __libc_malloc(size);
}
#endif

namespace {

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return {bytes.begin(), bytes.end()};
}

// A public test file of tests/data (Qt writes no GIF of its own); a missing
// one fails the test by name.
std::vector<std::uint8_t> DataFile(const std::string& name) {
  const std::filesystem::path path = testdata::Path(name);
  EXPECT_TRUE(testdata::Present(path));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QImage Filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

using testpictures::Photo;

class ProgramPictures : public ::testing::Test {
 protected:
  void Use(bundle::BundleWriter& writer) {
    path_ = ::testing::TempDir() + "ploxa_pictures_" + std::to_string(::getpid());
    const std::vector<std::uint8_t> bytes = writer.Finish();
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    SetProgramFileForResources(path_.c_str());
    ForgetShownPictureMessages();
    SetMessageBoxHook([this](HWND owner, std::string_view text, std::string_view caption, UINT type) {
      messages.push_back(std::string(caption) + ": " + std::string(text));
      EXPECT_EQ(owner, nullptr) << "picture messages have no owner";
      types.push_back(type);
      return IDOK;
    });
  }
  void TearDown() override {
    SetBitmapPixelBudget(-1);
    SetProgramFileForResources(nullptr);
    SetMessageBoxHook({});
    ForgetShownPictureMessages();
    std::remove(path_.c_str());
  }
  static PictureDimensions Load(int id) {
    HBITMAP bitmap = LoadPicture(GetModuleHandleA(nullptr), id, "IMG", 260, 260);
    const PictureDimensions size = bitmap ? PictureSize(bitmap) : PictureDimensions{-1, -1};
    if (bitmap) DeleteObject(bitmap);
    return size;
  }
  std::vector<std::string> messages;
  std::vector<UINT> types;
  std::string path_;
};

TEST(PictureFitting, ExamplesAndNone) {
  struct Case {
    int width, height, fittedWidth, fittedHeight;
  };
  for (const Case& c : {Case{100, 50, 260, 130}, Case{520, 260, 260, 130}, Case{260, 260, 260, 260},
                        Case{300, 700, 111, 260}}) {
    const int before = GetGdiObjectCounts().bitmaps;
    HBITMAP given = CreateCompatibleBitmap(nullptr, c.width, c.height);
    HBITMAP fitted = ScaleBitmapToFit(given, 260, 260);
    ASSERT_NE(fitted, nullptr);
    EXPECT_NE(fitted, given) << "always a new bitmap";
    EXPECT_EQ(PictureSize(fitted).width, c.fittedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(PictureSize(fitted).height, c.fittedHeight) << c.width << " x " << c.height;
    DeleteObject(fitted);
    EXPECT_EQ(GetGdiObjectCounts().bitmaps, before) << "the given bitmap is deleted";
  }
  EXPECT_EQ(ScaleBitmapToFit(nullptr, 260, 260), nullptr);
  EXPECT_EQ(ScaleBitmapToFit(CreateCompatibleBitmap(nullptr, 1000, 1), 260, 260), nullptr)
      << "a picture whose fitted height would be 0 gives none";
  EXPECT_EQ(PictureSize(nullptr).width, 260);
  EXPECT_EQ(PictureSize(nullptr).height, 0);
}

TEST(PictureFitting, NibbleExchange) {
  std::uint8_t bytes[] = {0x1F, 0xF1, 0x00, 0xAB};
  ExchangeNibbles(bytes, sizeof bytes);
  EXPECT_EQ(bytes[0], 0xF1);
  EXPECT_EQ(bytes[1], 0x1F);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0xBA);
}

// The three picture messages, caption and text, in the order the failures below meet them.
const std::vector<std::string> kPictureMessages = {"Information: Error: couldn't decode PNG resource",
                                                   "Information: Error: couldn't create bitmap",
                                                   "Information: CopyImage plante avec l'erreur : 8\n"};

TEST_F(ProgramPictures, IdsFormatsAndFallbacks) {
  std::vector<std::uint8_t> bmp = Encoded(Filled(100, 50, Qt::red), "BMP");
  std::vector<std::uint8_t> exchanged = bmp;
  ExchangeNibbles(exchanged.data(), exchanged.size());
  bundle::BundleWriter writer;
  writer.Add(bundle::ResourceType::Named("IMG"), 401, Encoded(Filled(520, 260, Qt::blue), "JPG"));
  // A GIF of a 4 x 1 logical screen.
  writer.Add(bundle::ResourceType::Named("IMG"), 402, DataFile("robustness/gif-edge/wuffs-artificial-gif/background-color.gif"));
  writer.Add(bundle::ResourceType::Named("IMG"), 10000, bmp);        // stored as it is
  writer.Add(bundle::ResourceType::Named("IMG"), 10001, exchanged);  // nibbles exchanged
  writer.Add(bundle::ResourceType::Named("IMG"), 10002, bmp);        // not exchanged: unreadable
  writer.Add(bundle::ResourceType::Numbered(10), 403, Encoded(Filled(100, 50, Qt::yellow), "PNG"));
  writer.Add(bundle::ResourceType::Numbered(10), 404, std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  Use(writer);

  struct Case {
    int id;
    int width, height;  // -1: none
  };
  for (const Case& c : {Case{401, 260, 130}, Case{402, 260, 65}, Case{10000, 260, 130}, Case{10001, 260, 130},
                        Case{10002, -1, -1}, Case{403, 260, 130}, Case{404, -1, -1}, Case{405, -1, -1}}) {
    const PictureDimensions size = Load(c.id);
    EXPECT_EQ(size.width, c.width) << c.id;
    EXPECT_EQ(size.height, c.height) << c.id;
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ProgramPictures, FittedPixelsKeepTheirColour) {
  bundle::BundleWriter writer;
  writer.Add(bundle::ResourceType::Numbered(10), 401, Encoded(Filled(100, 50, QColor(255, 203, 38)), "PNG"));
  Use(writer);
  HBITMAP bitmap = LoadPicture(GetModuleHandleA(nullptr), 401, "IMG", 260, 260);
  ASSERT_NE(bitmap, nullptr);
  const QImage* image = ploxa::win::BitmapImage(bitmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(QColor(image->pixel(130, 65)), QColor(255, 203, 38));
  DeleteObject(bitmap);
}

// PSNR of two images of the same size, in dB.
double Psnr(const QImage& a, const QImage& b) {
  double squared = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) squared += d * d;
    }
  }
  const double mse = squared / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(ProgramPictures, LargeJpegDecodesAtAReducedScaleAndLooksTheSame) {
  const QImage photo = Photo(3264, 1836);
  const std::vector<std::uint8_t> jpeg = Encoded(photo, "JPG", 90);
  bundle::BundleWriter writer;
  writer.Add(bundle::ResourceType::Named("IMG"), 401, jpeg);
  Use(writer);

  const int reducedBefore = ReducedJpegDecodes();
  HBITMAP fast = LoadPicture(GetModuleHandleA(nullptr), 401, "IMG", 260, 260);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(ReducedJpegDecodes(), reducedBefore + 1) << "decoded at a reduced scale";
  EXPECT_EQ(PictureSize(fast).width, 260);
  EXPECT_EQ(PictureSize(fast).height, 146) << "the fitted size comes from the picture's own size";

  HBITMAP full = ScaleBitmapToFit(DecodePictureBytes(jpeg.data(), jpeg.size()), 260, 260);
  ASSERT_NE(full, nullptr);
  const double psnr = Psnr(*ploxa::win::BitmapImage(fast), *ploxa::win::BitmapImage(full));
  RecordProperty("psnr", std::to_string(psnr));
  EXPECT_GE(psnr, 40.0);
  DeleteObject(fast);
  DeleteObject(full);
}

TEST_F(ProgramPictures, ReducedJpegDecodesGetTheFittedSizeOfThePicturesOwnSize) {
  // The first three are a pixel off when fitted from their reduced sides.
  struct Case {
    int width, height, fittedWidth, fittedHeight;
  };
  const Case cases[] = {{1040, 1131, 239, 260}, {1179, 2556, 119, 260}, {1040, 1287, 210, 260},
                        {4000, 3000, 260, 195}, {3000, 4000, 195, 260}, {1920, 1080, 260, 146},
                        {1080, 1920, 146, 260}, {4032, 3024, 260, 195}, {3024, 4032, 195, 260}};
  bundle::BundleWriter writer;
  int id = 401;
  for (const Case& c : cases) writer.Add(bundle::ResourceType::Named("IMG"), id++, Encoded(Filled(c.width, c.height, Qt::darkCyan), "JPG", 50));
  Use(writer);
  id = 401;
  for (const Case& c : cases) {
    const int reducedBefore = ReducedJpegDecodes();
    const PictureDimensions size = Load(id++);
    EXPECT_EQ(ReducedJpegDecodes(), reducedBefore + 1) << c.width << " x " << c.height << " is decoded at a reduced scale";
    EXPECT_EQ(size.width, c.fittedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(size.height, c.fittedHeight) << c.width << " x " << c.height;
  }
}

TEST_F(ProgramPictures, FailuresShowTheirMessagesAndGiveNone) {
  // A PNG whose image data has a compression method other than deflate.
  std::vector<std::uint8_t> broken = Encoded(Filled(100, 50, Qt::green), "PNG");
  const std::string text(broken.begin(), broken.end());
  broken[text.find("IDAT") + 4] = 0x00;
  bundle::BundleWriter writer;
  writer.Add(bundle::ResourceType::Numbered(10), 401, Encoded(Filled(100, 50, Qt::green), "PNG"));
  writer.Add(bundle::ResourceType::Numbered(10), 402, broken);
  Use(writer);
  const int before = GetGdiObjectCounts().bitmaps;

  EXPECT_EQ(Load(402).width, -1);
  SetBitmapPixelBudget(0);
  EXPECT_EQ(Load(401).width, -1) << "no room for the section";
  // The picture loader's own bitmap fits, its copy does not.
  SetBitmapPixelBudget(100 * 50);
  const std::vector<std::uint8_t> bmp = Encoded(Filled(100, 50, Qt::red), "BMP");
  EXPECT_EQ(DecodePictureBytes(bmp.data(), bmp.size()), nullptr);
  SetBitmapPixelBudget(-1);

  EXPECT_EQ(messages, kPictureMessages);
  EXPECT_EQ(types, (std::vector<UINT>{MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR, MB_OK | MB_ICONINFORMATION}));
  EXPECT_EQ(GetGdiObjectCounts().bitmaps, before) << "nothing left behind";

  // Every load makes a new bitmap of its own.
  HBITMAP first = LoadPicture(GetModuleHandleA(nullptr), 401, "IMG", 260, 260);
  HBITMAP second = LoadPicture(GetModuleHandleA(nullptr), 401, "IMG", 260, 260);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  DeleteObject(first);
  DeleteObject(second);
}

TEST_F(ProgramPictures, EachDistinctMessageIsShownOnce) {
  // A damaged file: every question picture and its reveal picture is a broken PNG.
  std::vector<std::uint8_t> broken = Encoded(Filled(100, 50, Qt::green), "PNG");
  const std::string text(broken.begin(), broken.end());
  broken[text.find("IDAT") + 4] = 0x00;
  bundle::BundleWriter writer;
  for (int n = 1; n <= 4; ++n) {
    writer.Add(bundle::ResourceType::Numbered(10), 400 + n, broken);
    writer.Add(bundle::ResourceType::Numbered(10), 10400 + n, broken);
  }
  writer.Add(bundle::ResourceType::Numbered(10), 405, Encoded(Filled(100, 50, Qt::green), "PNG"));
  writer.Add(bundle::ResourceType::Numbered(10), 406, Encoded(Filled(60, 50, Qt::blue), "PNG"));
  Use(writer);

  const std::vector<std::uint8_t> bmp = Encoded(Filled(100, 50, Qt::red), "BMP");
  for (int round = 0; round < 2; ++round) {
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(Load(400 + n).width, -1);
      EXPECT_EQ(Load(10400 + n).width, -1);
    }
    SetBitmapPixelBudget(0);
    EXPECT_EQ(Load(405).width, -1);
    EXPECT_EQ(Load(406).width, -1);
    SetBitmapPixelBudget(100 * 50);
    EXPECT_EQ(DecodePictureBytes(bmp.data(), bmp.size()), nullptr);
    EXPECT_EQ(DecodePictureBytes(bmp.data(), bmp.size()), nullptr);
    SetBitmapPixelBudget(-1);
  }
  EXPECT_EQ(messages, kPictureMessages);
}

TEST_F(ProgramPictures, AMessageThatComesWhileABoxIsOpenWaitsForItToClose) {
  bundle::BundleWriter writer;
  Use(writer);
  // Pictures decoded in the background can fail while a box is open.
  int open = 0, mostOpen = 0;
  SetMessageBoxHook([&](HWND, std::string_view text, std::string_view caption, UINT) {
    mostOpen = std::max(mostOpen, ++open);
    messages.push_back(std::string(caption) + ": " + std::string(text));
    if (messages.size() == 1) {
      ShowPngFailure(false);
      ShowPngFailure(true);  // already shown
    }
    --open;
    return IDOK;
  });
  ShowPngFailure(true);
  ShowPngFailure(false);
  EXPECT_EQ(mostOpen, 1) << "never two boxes at once";
  EXPECT_EQ(messages, (std::vector<std::string>{kPictureMessages[0], kPictureMessages[1]}));
}

// Colours compared pixel by pixel (QImage's own comparison also looks at how each was made).
testing::AssertionResult SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (QColor(a.pixel(x, y)) != QColor(b.pixel(x, y))) {
        return testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << std::hex << a.pixel(x, y) << " vs "
                                           << b.pixel(x, y);
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(PngBitmap, SectionsKeepTheImageLayout) {
  const std::vector<std::uint8_t> file = DataFile("pngsuite/basn3p04.png");  // 32 x 32, 4-bit palette
  ASSERT_FALSE(file.empty());
  PngInfo info{};
  PngInit(info);
  ASSERT_TRUE(PngAttachBytes(info, file.data(), static_cast<std::uint32_t>(file.size())));
  EXPECT_EQ(PngCreateBitmap(info, nullptr, PNG_OUTPUT_NATURAL, true), nullptr);
  EXPECT_EQ(info.error, PNG_ERROR_STATE) << "before decoding";
  ASSERT_TRUE(PngDecode(info));

  HBITMAP section = PngCreateBitmap(info, nullptr, PNG_OUTPUT_NATURAL, true);
  HBITMAP compatible = PngCreateBitmap(info, nullptr, PNG_OUTPUT_NATURAL, false);
  ASSERT_NE(section, nullptr);
  ASSERT_NE(compatible, nullptr);
  BITMAP bm{};
  GetObjectA(section, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 4);
  EXPECT_EQ(bm.bmWidthBytes, 16);
  EXPECT_NE(bm.bmBits, nullptr);
  GetObjectA(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_TRUE(SamePixels(*ploxa::win::BitmapImage(section), *ploxa::win::BitmapImage(compatible)));
  // The palette's colours, as the reference decoder's reading of the file gives them.
  const QImage reference = QImage::fromData(file.data(), static_cast<int>(file.size())).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(SamePixels(*ploxa::win::BitmapImage(section), reference));

  SetBitmapPixelBudget(0);
  EXPECT_EQ(PngCreateBitmap(info, nullptr, PNG_OUTPUT_NATURAL, true), nullptr);
  EXPECT_EQ(info.error, PNG_ERROR_BITMAP);
  SetBitmapPixelBudget(-1);
  PngRelease(info);
  DeleteObject(section);
  DeleteObject(compatible);
}

// A PNG's rows of every depth, interlaced or not, become the 32-bit pixels a
// reference reader gives: every opaque picture of the suite (grey, colour and
// palette, without transparency), in a box of its own size so that nothing
// is scaled. 16-bit levels may differ by one: the rows keep the high byte
// where the reference rounds.
TEST(PngPixels, EveryOpaquePictureOfTheSuiteGivesTheReferencePixels) {
  const std::filesystem::path folder = testdata::Path("pngsuite");
  ASSERT_TRUE(testdata::Present(folder));
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Names: 3 letters of the test, n or i (interlaced), the colour type, a
    // letter, the bit depth. Transparency (t...), damaged files (x...) and
    // colour types with alpha are left to the other tests.
    if (entry.path().extension() != ".png" || name.size() < 8 || name[0] == 't' || name[0] == 'x') continue;
    if (name[4] != '0' && name[4] != '2' && name[4] != '3') continue;
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> file = DataFile("pngsuite/" + name);
    const QImage reference =
        QImage::fromData(file.data(), static_cast<int>(file.size()), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    PictureScratch scratch;
    const QImage ours = DecodeAndFitPixels(PictureCoding::Png, file.data(), file.size(), reference.width(),
                                           reference.height(), scratch).image;
    ASSERT_EQ(ours.size(), reference.size());
    const int tolerance = name.substr(6, 2) == "16" ? 1 : 0;
    EXPECT_LE(testpictures::LargestDifference(ours, reference), tolerance);
    ++compared;
  }
  EXPECT_GT(compared, 60) << "the suite's opaque pictures";
}

TEST(PictureBytes, RefusesPicturesOver64Megapixels) {
  // A BMP header that claims 10000 x 10000 pixels: refused from its size alone.
  std::vector<std::uint8_t> bmp = Encoded(Filled(4, 4, Qt::red), "BMP");
  auto put = [&](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(18, 10000);
  put(22, 10000);
  EXPECT_EQ(DecodePictureBytes(bmp.data(), bmp.size()), nullptr);
  EXPECT_EQ(DecodePictureBytes(nullptr, 0), nullptr);
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(DecodePictureBytes(junk, sizeof junk), nullptr);
}

TEST(PictureBytes, PicturesUpTo64MegapixelsAreRead) {
  // Above about 33.5 megapixels a reader needs more than Qt allows by default.
  const std::vector<std::uint8_t> jpeg = Encoded(Filled(6000, 6000, QColor(40, 90, 160)), "JPG");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int width, height;  // 0: refused
  };
  const Case cases[] = {
      {"gif_of_36_megapixels", testpictures::OneColourGif(6000, 6000), 6000, 6000},
      {"gif_of_64_megapixels", testpictures::OneColourGif(8000, 8000), 8000, 8000},
      {"jpeg_of_36_megapixels", jpeg, 6000, 6000},
      {"gif_over_64_megapixels", testpictures::OneColourGif(8001, 8000), 0, 0},
      {"jpeg_over_64_megapixels", testpictures::WithJpegSize(jpeg, 8001, 8000), 0, 0},
  };
  for (const Case& c : cases) {
    HBITMAP bitmap = DecodePictureBytes(c.bytes.data(), c.bytes.size());
    if (c.width == 0) {
      EXPECT_EQ(bitmap, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(bitmap, nullptr) << c.name;
    EXPECT_EQ(PictureSize(bitmap).width, c.width) << c.name;
    EXPECT_EQ(PictureSize(bitmap).height, c.height) << c.name;
    DeleteObject(bitmap);
  }
}

// An icon file holding one PNG picture.
std::vector<std::uint8_t> IconOf(const std::vector<std::uint8_t>& png, int side) {
  std::vector<std::uint8_t> icon = {0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side), 0, 0, 1, 0, 32, 0};
  for (std::uint32_t v : {static_cast<std::uint32_t>(png.size()), 22u}) {
    for (int i = 0; i < 4; ++i) icon.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  icon.insert(icon.end(), png.begin(), png.end());
  return icon;
}

TEST(PictureBytes, PngIsNotTheLoadersAndIconsMustHoldTogether) {
  const std::vector<std::uint8_t> png = Encoded(Filled(32, 32, Qt::blue), "PNG");
  EXPECT_EQ(DecodePictureBytes(png.data(), png.size()), nullptr) << "PNG pictures are the program's own decoder's";

  const std::vector<std::uint8_t> icon = IconOf(png, 32);
  HBITMAP bitmap = DecodePictureBytes(icon.data(), icon.size());
  ASSERT_NE(bitmap, nullptr) << "an icon holding a PNG is read";
  EXPECT_EQ(QColor(ploxa::win::BitmapImage(bitmap)->pixel(16, 16)), QColor(Qt::blue));
  DeleteObject(bitmap);

  // A text chunk after the header that claims 2 GiB: refused before a reader allocates for it.
  std::vector<std::uint8_t> hostile(png.begin(), png.begin() + 33);
  for (int b : {0x7F, 0xFF, 0xFF, 0xFF, int{'i'}, int{'T'}, int{'X'}, int{'t'}, 0, 0, 0, 0}) hostile.push_back(static_cast<std::uint8_t>(b));
  const std::vector<std::uint8_t> hostileIcon = IconOf(hostile, 32);
#if PLOXA_COUNTS_MALLOC
  largestMalloc = 0;
#endif
  EXPECT_EQ(DecodePictureBytes(hostileIcon.data(), hostileIcon.size()), nullptr);
#if PLOXA_COUNTS_MALLOC
  EXPECT_LT(largestMalloc.load(), std::size_t{1} << 24) << "no reader allocated for the claimed chunk";
#endif
  std::vector<std::uint8_t> shortIcon = icon;
  shortIcon.resize(icon.size() - 1);
  EXPECT_EQ(DecodePictureBytes(shortIcon.data(), shortIcon.size()), nullptr) << "an entry past the end";
}

// --- JPEG scans -------------------------------------------------------------

using JpegBytes = std::vector<std::uint8_t>;

JpegBytes Join(std::initializer_list<JpegBytes> parts) {
  JpegBytes out;
  for (const JpegBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const JpegBytes SOI = {0xFF, 0xD8};
const JpegBytes EOI = {0xFF, 0xD9};
const JpegBytes SOS = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};  // one component, bands 0 to 63

JpegBytes Scans(int count) {
  JpegBytes out = SOI;
  for (int i = 0; i < count; ++i) {
    out.insert(out.end(), SOS.begin(), SOS.end());
    out.insert(out.end(), {0x12, 0x34});
  }
  out.insert(out.end(), EOI.begin(), EOI.end());
  return out;
}

struct ScanCase {
  const char* name;
  JpegBytes bytes;
  std::size_t scans;
};

class JpegScans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(JpegScans, AreCountedFromTheMarkers) {
  const ScanCase& c = GetParam();
  // Read from a copy of exactly its size, so that a read past the end is seen by the sanitizer.
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size()]);
  std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
  EXPECT_EQ(JpegScanCount(exact.get(), c.bytes.size()), c.scans);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, JpegScans,
    ::testing::Values(
        ScanCase{"not_a_jpeg", {0x89, 'P', 'N', 'G'}, 0}, ScanCase{"start_of_image_only", SOI, 0},
        ScanCase{"one_scan", Join({SOI, {0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB}, SOS, {0x12, 0x34, 0x56}, EOI}), 1},
        // A segment's length is respected: the start-of-scan inside this one is its data.
        ScanCase{"scan_marker_inside_a_segment", Join({SOI, {0xFF, 0xE1, 0x00, 0x0C}, SOS, EOI}), 0},
        ScanCase{"stuffed_bytes_and_restarts_in_scan_data",
                 Join({SOI, SOS, {0xFF, 0x00, 0xFF, 0xD0, 0x12, 0xFF, 0x00, 0xFF, 0xD7, 0x00, 0x08}, SOS, {0x01}, EOI}), 2},
        ScanCase{"fill_bytes_before_a_marker", Join({SOI, SOS, {0x01, 0xFF, 0xFF, 0xFF}, SOS, {0x02}, EOI}), 2},
        // Neither a segment nor a lone marker: what follows the end is not read.
        ScanCase{"nothing_after_the_end_of_image", Join({SOI, SOS, {0x01}, EOI, {0x00, 0x02}, SOS, {0x02}}), 1},
        ScanCase{"scan_header_past_the_end", Join({SOI, SOS, {0x01}, {0xFF, 0xDA, 0x00, 0x30, 0x01}}), 1},
        ScanCase{"length_below_two", Join({SOI, {0xFF, 0xE0, 0x00, 0x01}, SOS, {0x01}}), 0},
        ScanCase{"cut_after_a_marker_byte", Join({SOI, SOS, {0x01, 0xFF}}), 1},
        ScanCase{"cut_in_a_length", Join({SOI, {0xFF, 0xDA, 0x00}}), 0},
        ScanCase{"cut_after_fill_bytes", Join({SOI, {0xFF, 0xFF, 0xFF}}), 0},
        ScanCase{"at_the_limit", Scans(500), 500}, ScanCase{"over_the_limit", Scans(501), 501},
        // Counting stops once over the limit.
        ScanCase{"far_over_the_limit", Scans(20000), 501}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JpegScans, LimitIsWhereTheyStopFitting) {
  const JpegBytes at = Scans(500), over = Scans(501);
  EXPECT_TRUE(JpegScansFit(at.data(), at.size()));
  EXPECT_FALSE(JpegScansFit(over.data(), over.size()));
}

TEST(PictureBytes, JpegOfThousandsOfScansIsRefusedAtOnce) {
  // A progressive decode of this one takes seconds: it goes over the whole picture 2000 times.
  const JpegBytes many = testjpeg::ManyScansJpeg(3000, 2000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DecodePictureBytes(many.data(), many.size()), nullptr);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

  // The same picture with a few scans is shown, and so is a usual progressive JPEG.
  const JpegBytes few = testjpeg::ManyScansJpeg(3000, 3);
  HBITMAP bitmap = DecodePictureBytes(few.data(), few.size());
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3000);
  DeleteObject(bitmap);

  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(Photo(320, 240)));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
  EXPECT_GT(JpegScanCount(bytes, static_cast<std::size_t>(data.size())), 1u) << "a progressive JPEG";
  bitmap = DecodePictureBytes(bytes, static_cast<std::size_t>(data.size()));
  ASSERT_NE(bitmap, nullptr);
  GetObjectA(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 320);
  DeleteObject(bitmap);
}

}  // namespace
