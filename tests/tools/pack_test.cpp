// ploxa-pack: round trips through real program files, every validation with
// its line, and the player's verdicts. Quizzes and their media are
// made here; the stand-in player proves that a built file loads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "tests/pictures/large_pictures.h"
#include "tests/pictures/many_scans_jpeg.h"
#include "tests/support/photo.h"
#include "pictures/picture_pixels.h"
#include "platform/picture_image.h"
#include "tests/tools/locale_variables.h"
#include "tests/tools/pack_runner.h"
#include "tools/pack/messages.h"
#include "tools/pack/pack_commands.h"
#include "tools/pack/picture_check.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testpictures::LargestDifference;

// A variable that is not set reads as "", which the callers check with ASSERT_FALSE(empty())
// before they rely on it.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

using Result = PackRun;

// Runs a program, giving its exit status and standard output.
Result RunProgram(const std::string& command) {
  // `r` starts from PackRun's status of -1, so a failed popen returns -1 with empty output.
  Result r;
  // The shell runs the command with its standard error dropped. RunWithErrors wraps the command in
  // braces with 2>&1 so its errors reach the pipe before this redirection applies.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status. A child ended by a signal is not WIFEXITED and reports -1, which
  // differs from every real exit code.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The whole file as bytes. A file that cannot be opened gives an empty vector, because the
// stream's iterator starts at end-of-file.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter write never leaves old bytes behind. Sparse calls this with an
// empty head to create an empty file.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opened in binary so the UTF-8 description is written byte for byte, with no newline translation.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// --- small media made in code --------------------------------------------

void Put32(Bytes& b, std::uint32_t v) {
  // Big-endian, as PNG stores chunk lengths and CRCs: 300 is written as 00 00 01 2C.
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Bitwise CRC-32 with the reflected polynomial over bytes[from..end). `0u - (crc & 1)` is all ones
// when the low bit is set and zero otherwise, so the polynomial is XORed in only on a set bit. The
// register starts at all ones and is complemented at the end, as PNG requires.
std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG's length counts only the data, but the CRC covers the type and the data. `start` is
// therefore taken after the length is written, and the CRC runs from there to the current end.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, Crc32(png, start));
}

// A grey 8-bit PNG of the given size whose rows are a stored deflate block.
// `claimed` overrides the header's size (to claim more than the data holds).
Bytes GreyPng(std::uint32_t width, std::uint32_t height, std::uint32_t claimedWidth = 0, std::uint32_t claimedHeight = 0) {
  // The eight-byte PNG signature that every PNG starts with.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  // A claimed size replaces the real one only in the header. Rows are still made for width ×
  // height, so GreyPng(2, 2, 9000, 8000) announces 72 megapixels over the data of four pixels.
  Put32(header, claimedWidth != 0 ? claimedWidth : width);
  Put32(header, claimedHeight != 0 ? claimedHeight : height);
  // Bit depth 8 and colour type 0 (grey), followed by the default compression, filter and
  // interlace methods.
  header.insert(header.end(), {8, 0, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Bytes rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row opens with filter type 0 (none), so the pixel bytes are used as stored. A 5 × 4
    // picture has 4 × (1 + 5) = 24 row bytes.
    rows.push_back(0);
    // The cast wraps the value modulo 256, giving every pixel a different grey without overflow.
    for (std::uint32_t x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>(x * 40 + y * 7));
  }
  // The zlib header is followed by a final stored block: LEN in two little-endian bytes, then its
  // ones' complement NLEN. Only two bytes hold the length, so the rows must stay under 65536
  // bytes. The 5 × 4 picture uses 24 of them.
  Bytes z = {0x78, 0x01, 0x01, static_cast<std::uint8_t>(rows.size()), static_cast<std::uint8_t>(rows.size() >> 8),
             static_cast<std::uint8_t>(~rows.size()), static_cast<std::uint8_t>(~rows.size() >> 8)};
  z.insert(z.end(), rows.begin(), rows.end());
  Put32(z, 1);  // Adler-32, never checked
  Chunk(png, "IDAT", z);
  // The IEND chunk has no data, but it still carries its zero length and its CRC.
  Chunk(png, "IEND", {});
  return png;
}

// A flat-coloured picture of the given size, written into memory by Qt's writer for `format`.
Bytes Encoded(const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(200, 60, 30));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(data.begin(), data.end());
}

// A BMP header that claims a size; its pixels are left out.
Bytes BmpClaiming(std::int32_t width, std::int32_t height) {
  // A 14-byte file header and a 40-byte info header make 54 bytes. The file size and the pixel
  // offset both say 54, so no pixel bytes follow, whatever size is claimed.
  Bytes b(54, 0);
  b[0] = 'B', b[1] = 'M';
  // BMP fields are little-endian: the low byte is stored first.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(2, 54);
  put(10, 54);
  put(14, 40);
  // Signed sizes are stored as their two's-complement bits, so a negative height in these fields
  // reads back as negative.
  put(18, static_cast<std::uint32_t>(width));
  put(22, static_cast<std::uint32_t>(height));
  // One colour plane and 24 bits per pixel: a plain uncompressed header that a reader accepts
  // before it looks for pixels.
  b[26] = 1;
  b[28] = 24;
  return b;
}

// The RIFF size field counts the bytes after it: 4 for the form type and 32 for the body make 36.
// The file is 44 bytes in all.
Bytes Riff(const char* form) {
  Bytes b = {'R', 'I', 'F', 'F', 36, 0, 0, 0};
  b.insert(b.end(), form, form + 4);
  for (int i = 0; i < 32; ++i) b.push_back(static_cast<std::uint8_t>(i * 3));
  return b;
}

// --- descriptions ------------------------------------------------------------

std::string Questions(int count, const std::string& extra = "") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "\n[[question]]\nprompt = \"Question " + std::to_string(i) + " ?\"\nanswer = \"R\u00E9ponse " +
            std::to_string(i) + "\"\n" + extra;
  }
  return text;
}

// The codes array on a single line: Codes(2) gives `codes = ["code 1", "code 2"]`. Codes(0) gives
// `codes = []`.
std::string Codes(int count) {
  std::string text = "codes = [";
  for (int i = 1; i <= count; ++i) text += (i > 1 ? ", \"" : "\"") + std::string("code ") + std::to_string(i) + "\"";
  return text + "]\n";
}

// A text quiz with the optional header fields filled in. Its accented and non-Latin-1 characters
// (ï, —, Œ) must come back unchanged through build, show and extract.
const std::string TEXT_QUIZ =
    "kind = \"text\"\n"
    "title = \"Capitales d'Europe\"\n"
    "author = \"Ana\u00EFs\"\n"
    "explanation = \"Trouvez la capitale de chaque pays\"\n"
    "reveal = \"all texts at the end\"\n"
    "theme = \"#3366FF\"\n"
    "link = \"https://ploxa.example/q\"\n"
    "footer = \"Ploxa \u2014 \u00E9t\u00E9 2026\"\n"
    "codes = [\"P\", \"PA\", \"PAR\"]\n"
    "\n[[question]]\nprompt = \"France\"\nanswer = \"Paris\"\nreveal_text = \"Sur la Seine\"\n"
    "\n[[question]]\nprompt = \"Belgique\"\nanswer = \"Bruxelles\"\nreveal_text = \"\u0152uvre\"\n"
    "\n[[question]]\nprompt = \"Autriche\"\nanswer = \"Vienne\"\n";

// Each format appears once as a question picture and once as a reveal picture, because the two
// questions swap grey.png and photo.jpg. PicturesGoWhereThePlayerLooks relies on that to see every
// placement.
const std::string PICTURE_QUIZ =
    "kind = \"pictures\"\n"
    "title = \"Tableaux\"\n"
    "answers_per_question = 2\n"
    "answer_labels = [\"Peintre\", \"Tableau\"]\n"
    "reveal = \"text and picture\"\n"
    "theme = \"#A0522D\"\n"
    "link = \"www.ploxa.example\"\n"
    "codes = [\"un\", \"deux\"]\n"
    "\n[[question]]\nanswer = \"Monet\"\nanswer2 = \"Impression\"\nreveal_text = \"1872\"\n"
    "picture = \"grey.png\"\nreveal_picture = \"photo.jpg\"\n"
    "\n[[question]]\nanswer = \"Vermeer\"\nanswer2 = \"La Laiti\u00E8re\"\n"
    "picture = \"photo.jpg\"\nreveal_picture = \"grey.png\"\n";

// One WAVE clip and one MP3 clip, both made in SetUp.
const std::string SOUND_QUIZ =
    "kind = \"sound\"\ntitle = \"Cris\"\ncodes = [\"a\", \"b\"]\n"
    "\n[[question]]\nanswer = \"Chat\"\nclip = \"chat.wav\"\n"
    "\n[[question]]\nanswer = \"Chien\"\nclip = \"chien.mp3\"\n";

// A single question whose clip is the AVI made in SetUp.
const std::string VIDEO_QUIZ = "kind = \"video\"\ntitle = \"Films\"\nreveal = \"text\"\ncodes = [\"z\"]\n"
                               "\n[[question]]\nanswer = \"Mire\"\nreveal_text = \"Barres\"\nclip = \"mire.avi\"\n";

class PackTest : public ::testing::Test {
 protected:
  // The folder is removed first, in case an earlier run of the same test left it behind. The
  // player path must come from the environment, and the media every sample quiz names are written
  // into the folder.
  void SetUp() override {
    dir_ = TestFolder("ploxa-pack-");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    player_ = Env("PLOXA_STAND_IN_PLAYER");
    ASSERT_FALSE(player_.empty()) << "PLOXA_STAND_IN_PLAYER is not set";
    WriteBytes(dir_ / "grey.png", GreyPng(5, 4));
    WriteBytes(dir_ / "photo.jpg", Encoded("JPEG", 24, 16));
    WriteBytes(dir_ / "chat.wav", Riff("WAVE"));
    Bytes mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    WriteBytes(dir_ / "chien.mp3", mp3);
    WriteBytes(dir_ / "mire.avi", Riff("AVI "));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The description is written into the test folder beside the media from SetUp. Build then runs
  // with an explicit -o and --player, so no default output name or default player is involved.
  Result Build(const std::string& description, const std::string& output, const std::string& name = "quiz.toml") {
    WriteText(dir_ / name, description);
    return Pack({"build", (dir_ / name).string(), "-o", (dir_ / output).string(), "--player", player_});
  }

  fs::path dir_;
  std::string player_;
};

// --- round trips -------------------------------------------------------------

struct SampleCase {
  const char* name;
  const std::string* description;
  std::size_t files;  // pictures and clips extract writes
};

class RoundTrip : public PackTest, public ::testing::WithParamInterface<SampleCase> {};

// One file is built and checked in four ways, each of which must reproduce the first build byte
// for byte: building again, extracting and rebuilding, rebuilding from show's output, and building
// onto the first file used as the player.
TEST_P(RoundTrip, BuildShowExtractBuildGivesTheSameBytes) {
  const SampleCase& c = GetParam();
  Result built = Build(*c.description, "first");
  ASSERT_EQ(built.status, 0) << built.err;
  const Bytes first = ReadBytes(dir_ / "first");
  // The owner-execute bit must be set, so the built file can be started directly, as RunProgram
  // does.
  EXPECT_EQ(fs::status(dir_ / "first").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  // Reproducible: the same inputs again.
  ASSERT_EQ(Build(*c.description, "again").status, 0);
  EXPECT_EQ(ReadBytes(dir_ / "again"), first);

  Result extracted = Pack({"extract", (dir_ / "first").string(), (dir_ / "out").string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  std::size_t files = 0;
  // The bool adds 0 or 1, so every extracted file except the description is counted.
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) files += entry.path().filename() != "quiz.toml";
  EXPECT_EQ(files, c.files);
  Result rebuilt = Pack({"build", (dir_ / "out" / "quiz.toml").string(), "-o", (dir_ / "second").string(), "--player",
                         player_});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  // Equality with the first build shows that extract gives back the media bytes and a description
  // that encodes the same quiz.
  EXPECT_EQ(ReadBytes(dir_ / "second"), first);

  // show prints a description that builds the same file too (its media are the extracted ones).
  Result shown = Pack({"show", (dir_ / "first").string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  WriteText(dir_ / "out" / "shown.toml", shown.out);
  ASSERT_EQ(Pack({"build", (dir_ / "out" / "shown.toml").string(), "-o", (dir_ / "third").string(), "--player",
                  player_})
                .status,
            0);
  EXPECT_EQ(ReadBytes(dir_ / "third"), first);

  // A built program file is a player as well: its quiz is replaced, not kept.
  ASSERT_EQ(Pack({"build", (dir_ / "out" / "quiz.toml").string(), "-o", (dir_ / "fourth").string(), "--player",
                  (dir_ / "first").string()})
                .status,
            0);
  // Built on a player that already carries a quiz, the output still equals the first build, so the
  // old resources leave no trace.
  EXPECT_EQ(ReadBytes(dir_ / "fourth"), first);
}

// The expected file counts follow from the samples: the picture quiz's two questions each have a
// picture and a reveal picture (4), the sound quiz has two clips, the video quiz one, and the text
// quiz none.
INSTANTIATE_TEST_SUITE_P(Samples, RoundTrip,
                         ::testing::Values(SampleCase{"text", &TEXT_QUIZ, 0}, SampleCase{"pictures", &PICTURE_QUIZ, 4},
                                           SampleCase{"sound", &SOUND_QUIZ, 2}, SampleCase{"video", &VIDEO_QUIZ, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PackTest, StandInPlayerLoadsTheBuiltQuiz) {
  ASSERT_EQ(Build(TEXT_QUIZ, "capitales").status, 0);
  const Result run = RunProgram((dir_ / "capitales").string());
  ASSERT_EQ(run.status, 0);
  const char* expected[] = {"link=https://ploxa.example/q\n", "footer=Ploxa \u2014 \u00E9t\u00E9 2026\n",
                            "title=Capitales d'Europe\n",       "author=Ana\u00EFs\n",
                            "kind=0\n",                          "questions=3\n",
                            "reveal=4\n",                        "theme=#3366FF\n",
                            "prompt1=France\n",                  "answer1=Paris\n",
                            "code1=P\n"};
  for (const char* line : expected) EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  EXPECT_EQ(run.out.find("message="), std::string::npos) << run.out;

  ASSERT_EQ(Build(PICTURE_QUIZ, "tableaux").status, 0);
  const Result pictures = RunProgram((dir_ / "tableaux").string());
  EXPECT_NE(pictures.out.find("answers=2\n"), std::string::npos) << pictures.out;
  EXPECT_NE(pictures.out.find("theme=#A0522D\n"), std::string::npos) << pictures.out;
  EXPECT_NE(pictures.out.find("media=2\n"), std::string::npos) << pictures.out;
}

TEST_F(PackTest, PicturesGoWhereThePlayerLooks) {
  ASSERT_EQ(Build(PICTURE_QUIZ, "tableaux").status, 0);
  const Bytes file = ReadBytes(dir_ / "tableaux");
  // The bundle is read from the whole file, so the entries' offsets index `file` directly.
  const auto found = bundle::ReadBundle(file);
  ASSERT_TRUE(found.has_value());
  // A missing entry gives empty bytes, which lets the same helper both compare contents and check
  // that an entry is absent.
  auto bytesOf = [&](const bundle::ResourceType& type, std::uint32_t id) {
    const bundle::Entry* e = found->Find(type, id);
    return e == nullptr ? Bytes{} : Bytes(file.begin() + static_cast<std::ptrdiff_t>(e->offset),
                                          file.begin() + static_cast<std::ptrdiff_t>(e->offset + e->size));
  };
  // Two kinds of resource type: one named by text ("IMG") and one by number (10).
  const auto img = bundle::ResourceType::Named("IMG");
  const auto data = bundle::ResourceType::Numbered(10);
  const Bytes png = ReadBytes(dir_ / "grey.png");
  const Bytes jpeg = ReadBytes(dir_ / "photo.jpg");
  // Swaps the high and low four bits of each byte. Applied twice, it gives back the original.
  Bytes exchanged = jpeg;
  for (auto& b : exchanged) b = static_cast<std::uint8_t>((b << 4) | (b >> 4));

  // Across these checks, question n's picture has id 400 + n and its reveal picture 10400 + n.
  // Where it is stored, and whether it is exchanged, depends on the format and on the slot.
  EXPECT_EQ(bytesOf(data, 401), png);           // PNG: data resource, as it is
  EXPECT_TRUE(bytesOf(img, 401).empty());
  EXPECT_EQ(bytesOf(img, 10401), exchanged);    // reveal JPEG: nibble-exchanged
  EXPECT_EQ(bytesOf(img, 402), jpeg);           // question JPEG: as it is
  EXPECT_EQ(bytesOf(data, 10402), png);         // reveal PNG: not exchanged
  // A JPEG starts with FF D8, and FF is unchanged by the exchange.
  EXPECT_EQ(exchanged[0], 0xFF);
  EXPECT_EQ(exchanged[1], 0x8D);                // 0xD8 with its halves exchanged
  EXPECT_NE(found->Find(bundle::ResourceType::Named("PATCH"), 104), nullptr);
  EXPECT_NE(found->Find(bundle::ResourceType::Named("PATCH"), 105), nullptr);

  // show lists each resource with its type and id in aligned columns, and describes the reveal
  // JPEG's encoding.
  const Result shown = Pack({"show", (dir_ / "tableaux").string()});
  EXPECT_NE(shown.out.find("IMG     10401"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("reveal picture, JPEG, nibble-exchanged"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("#10       401"), std::string::npos) << shown.out;
}

// The sample quizzes of examples/: each builds, loads in the player and comes
// back byte for byte through extract.
struct SampleQuiz {
  const char* folder;
  const char* kind;
  const char* questions;
  const char* answers;
  const char* media;
};

class SampleQuizzes : public PackTest, public ::testing::WithParamInterface<SampleQuiz> {};

TEST_P(SampleQuizzes, BuildLoadAndRoundTrip) {
  const SampleQuiz& c = GetParam();
  // The examples are read from the source tree, which is named by PLOXA_SOURCE_DIR.
  const std::string source = Env("PLOXA_SOURCE_DIR");
  ASSERT_FALSE(source.empty());
  const fs::path description = fs::path(source) / "examples" / c.folder / "quiz.toml";
  const Result built = Pack({"build", description.string(), "-o", (dir_ / "sample").string(), "--player", player_});
  ASSERT_EQ(built.status, 0) << built.err;
  // Besides succeeding, the shipped samples must not cause a single warning.
  EXPECT_EQ(built.err, "") << "the samples build without warnings";

  const Result run = RunProgram((dir_ / "sample").string());
  for (const std::string& line : {std::string("kind=") + c.kind, std::string("questions=") + c.questions,
                                 std::string("answers=") + c.answers, std::string("media=") + c.media}) {
    EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << " in\n" << run.out;
  }
  EXPECT_EQ(run.out.find("message="), std::string::npos) << run.out;

  ASSERT_EQ(Pack({"extract", (dir_ / "sample").string(), (dir_ / "out").string()}).status, 0);
  ASSERT_EQ(Pack({"build", (dir_ / "out" / "quiz.toml").string(), "-o", (dir_ / "again").string(), "--player",
                  player_})
                .status,
            0);
  // Extract and rebuild must reproduce the sample byte for byte, as they do for the quizzes made
  // in this file.
  EXPECT_EQ(ReadBytes(dir_ / "again"), ReadBytes(dir_ / "sample"));
}

INSTANTIATE_TEST_SUITE_P(Examples, SampleQuizzes,
                         ::testing::Values(SampleQuiz{"culture", "0", "30", "1", "0"},
                                           SampleQuiz{"drapeaux", "1", "12", "2", "12"},
                                           SampleQuiz{"ecoute", "2", "6", "1", "6"},
                                           SampleQuiz{"images", "3", "3", "1", "3"}),
                         [](const auto& row) { return std::string(row.param.folder); });

// --- validation ------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::string description;
  std::string where;    // "quiz.toml:LINE: error: FIELD"
  std::string message;  // a part of what is said
};

// Pseudo-random lowercase letters from a linear congruential step. Unsigned arithmetic wraps
// modulo 2^32, so a given seed gives the same text on every run and platform. The letters are
// ASCII, so each is one byte in any code page.
std::string LongText(std::size_t length, std::uint32_t seed) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += static_cast<char>('a' + (seed >> 16) % 26);
  }
  return text;
}

std::string TextQuizWith(const std::string& header, int questions, const std::string& extra = "") {
  return "kind = \"text\"\ntitle = \"T\"\n" + header + Codes(questions) + Questions(questions, extra);
}

std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  // With a header of kind, title and codes, question i's [[question]] is on line 5 + 4 × (i − 1).
  cases.push_back({"too_many_questions", TextQuizWith("", 97), "quiz.toml:" + std::to_string(5 + 4 * 96) + ": error: question 97",
                   "97 questions, at most 96 fit (1 too many)"});
  cases.push_back({"no_question", "kind = \"text\"\ntitle = \"T\"\ncodes = []\n", "quiz.toml:1: error: question",
                   "no question"});
  // 255 'e' and five 'é' make 265 bytes in UTF-8. In code page 1252 'é' is one byte, so the title
  // is 260 bytes against a field of 259.
  cases.push_back({"title_too_long", "kind = \"text\"\ntitle = \"" + std::string(255, 'e') + "\u00E9\u00E9\u00E9\u00E9\u00E9\"\n" + Codes(1) + Questions(1),
                   "quiz.toml:2: error: title", "is 260 bytes in code page 1252, its field holds 259 (1 too many)"});
  // Characters are counted from 1: in "A | B" the bar is the third.
  cases.push_back({"bar_in_prompt", "kind = \"text\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"a\"\nprompt = \"A | B\"\n",
                   "quiz.toml:6: error: question 1, prompt", "holds \"|\" (character 3)"});
  // The C++ source writes `\n` as TOML's escape, so the parsed answer is "a", LF, "b", with the
  // line feed at character 2.
  cases.push_back({"line_feed_in_answer", "kind = \"text\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"a\\nb\"\n",
                   "quiz.toml:5: error: question 1, answer", "line feed (LF) at character 2"});
  // In "Mikŏłaj", ŏ (U+014F) is the fourth character and the first one code page 1252 lacks. The
  // message names it, not ł.
  cases.push_back({"outside_code_page", "kind = \"text\"\ntitle = \"T\"\nauthor = \"Mik\u014F\u0142aj\"\n" + Codes(1) + Questions(1),
                   "quiz.toml:3: error: author", "(U+014F) at character 4 is not in code page 1252"});
  cases.push_back({"two_answers_in_text_quiz", TextQuizWith("answers_per_question = 2\n", 1, "answer2 = \"b\"\n"),
                   "quiz.toml:3: error: answers_per_question", "a text quiz has one answer per question"});
  cases.push_back({"second_answer_in_text_quiz", TextQuizWith("", 1, "answer2 = \"b\"\n"),
                   "quiz.toml:8: error: question 1, answer2", "a text quiz has one answer per question"});
  cases.push_back({"codes_do_not_match", "kind = \"text\"\ntitle = \"T\"\n" + Codes(2) + Questions(3),
                   "quiz.toml:3: error: codes", "2 code lines for 3 questions"});
  {
    std::string q;
    for (int i = 0; i < 96; ++i) {
      q += "\n[[question]]\nprompt = \"" + LongText(259, 3u * i + 1) + "\"\nanswer = \"" + LongText(259, 3u * i + 2) +
           "\"\nreveal_text = \"" + LongText(259, 3u * i + 3) + "\"\n";
    }
    cases.push_back({"answers_record_over_decoder_input",
                     "kind = \"text\"\ntitle = \"T\"\nreveal = \"text\"\n" + Codes(96) + q,
                     "quiz.toml:6: error: question", "more than the 32768 the player reads"});
  }
  // Neither the link nor the footer is too long alone; the message asks to shorten one of them.
  cases.push_back({"link_record_too_long",
                   TextQuizWith("link = \"www." + LongText(20, 7) + "\"\nfooter = \"" + LongText(42, 8) + "\"\n", 1),
                   "quiz.toml:3: error: link", "more than its 70; shorten the link or the footer"});
  // 'G' is not a hexadecimal digit, so "#12345G" fails even though its length is right.
  cases.push_back({"theme_not_rrggbb", TextQuizWith("theme = \"#12345G\"\n", 1), "quiz.toml:3: error: theme",
                   "is not a colour written #RRGGBB"});
  cases.push_back({"link_not_opened", TextQuizWith("link = \"ftp://ploxa.example\"\n", 1), "quiz.toml:3: error: link",
                   "would not open"});
  // 129 characters, one over the 128 a sound quiz's answer field takes.
  cases.push_back({"cell_answer_over_128",
                   "kind = \"sound\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"" + std::string(129, 'x') +
                       "\"\nclip = \"chat.wav\"\n",
                   "quiz.toml:5: error: question 1, answer", "is 129 characters; an answer field of the sound kind takes 128"});
  auto pictureQuiz = [](const std::string& picture) {
    return "kind = \"pictures\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"abcd\"\npicture = \"" + picture +
           "\"\n";
  };
  // The file is absent, so the system's own error text appears in the message.
  cases.push_back({"missing_picture", pictureQuiz("absent.jpg"), "quiz.toml:6: error: question 1, picture",
                   "No such file or directory"});
  cases.push_back({"png_refused_by_decoder", pictureQuiz("cut.png"), "quiz.toml:6: error: question 1, picture",
                   "the PNG decoder"});
  cases.push_back({"png_over_64_megapixels", pictureQuiz("huge.png"), "quiz.toml:6: error: question 1, picture",
                   "9000 × 8000 pixels is over the 64 megapixels"});
  cases.push_back({"bmp_over_64_megapixels", pictureQuiz("huge.bmp"), "quiz.toml:6: error: question 1, picture",
                   "10000 × 7000 pixels is over the 64 megapixels"});
  cases.push_back({"jpeg_the_loader_cannot_read", pictureQuiz("broken.jpg"), "quiz.toml:6: error: question 1, picture",
                   "the picture loader"});
  cases.push_back({"icon_holding_a_damaged_png", pictureQuiz("damaged.ico"), "quiz.toml:6: error: question 1, picture",
                   "an entry reaches past the end of the icon or holds a damaged PNG"});
  cases.push_back({"not_a_picture", pictureQuiz("notes.txt"), "quiz.toml:6: error: question 1, picture",
                   "not a picture the player can show"});
  cases.push_back({"missing_clip",
                   "kind = \"video\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"abcd\"\nclip = \"absent.avi\"\n",
                   "quiz.toml:6: error: question 1, clip", "cannot read"});
  cases.push_back({"syntax_error", "kind = \"text\"\ntitle = \"T\ncodes = []\n", "quiz.toml:2: error: ", ""});
  cases.push_back({"unknown_field", TextQuizWith("colour = \"#FFFFFF\"\n", 1), "quiz.toml:3: error: colour",
                   "unknown field"});
  // Links the player would not open, each refused with the reason.
  const std::pair<const char*, const char*> links[] = {
      {"link_blank_in_host", "http://a b"},
      {"link_blank_in_path", "https://a.org/x y"},
      {"link_shell_command", "www.example.com;rm -rf"},
      {"link_bare_http", "http:"},
      {"link_bare_www", "www."},
      {"link_bare_mailto", "mailto:"},
      {"link_http_without_slashes", "http:evil"},
      {"link_http_example_without_slashes", "http:example.org"},
      {"link_mail_attachment", "mailto:a@b.fr?attach=x"},
      {"link_user_before_host", "http://a.fr@evil.fr"},
  };
  for (const auto& [name, link] : links) {
    cases.push_back({name, TextQuizWith("link = \"" + std::string(link) + "\"\n", 1), "quiz.toml:3: error: link",
                     "\"" + std::string(link) + "\" would not open: "});
  }
  cases.push_back({"link_delete_character", TextQuizWith("link = \"https://x.y/\\u007F\"\n", 1),
                   "quiz.toml:3: error: link", "holds the control character U+007F at character 13"});
  cases.push_back({"link_mail_parameter_named", TextQuizWith("link = \"mailto:a@b.org?attach=x\"\n", 1),
                   "quiz.toml:3: error: link", "only the subject, body, cc and bcc parameters (character 16)"});
  // 0xE9 stands alone, not inside a UTF-8 sequence. It is column 13 of `title = "Caf…`, counted in
  // bytes from 1.
  cases.push_back({"description_in_latin_1", "kind = \"text\"\ntitle = \"Caf\xE9\"\n" + Codes(1) + Questions(1),
                   "quiz.toml:2: error", "byte 0xE9 at column 13 is not UTF-8"});
  // A non-UTF-8 byte is refused even inside a TOML comment, and the message says how to mend the
  // file.
  cases.push_back({"description_in_latin_1_said_how_to_mend", "kind = \"text\"\n# \xE0 revoir\ntitle = \"T\"\n" + Codes(1) +
                                                                  Questions(1),
                   "quiz.toml:2: error", "save the description as UTF-8"});
  return cases;
}

// The damaged and oversized files the validation cases name, made in `dir`.
void WriteProblemFiles(const fs::path& dir) {
  // The 5 × 4 PNG is 92 bytes: an 8-byte signature, a 25-byte IHDR, a 47-byte IDAT and a 12-byte
  // IEND. Cutting 30 bytes leaves 62, which drops IEND and the last 18 bytes of IDAT.
  Bytes cut = GreyPng(5, 4);
  cut.resize(cut.size() - 30);
  WriteBytes(dir / "cut.png", cut);
  // The header claims 9000 × 8000 = 72 megapixels, but the data holds four pixels. The refusal
  // must come from the header.
  WriteBytes(dir / "huge.png", GreyPng(2, 2, 9000, 8000));
  // The header claims 10000 × 7000 = 70 megapixels, with no pixels after it.
  WriteBytes(dir / "huge.bmp", BmpClaiming(10000, 7000));
  Bytes broken = Encoded("JPEG", 24, 16);
  // The first 20 bytes of a real JPEG: a valid start with no picture after it.
  broken.resize(20);
  WriteBytes(dir / "broken.jpg", broken);
  WriteText(dir / "notes.txt", "des notes");
  // An icon whose one entry, a PNG, has a text chunk that claims 2 GiB.
  Bytes damaged = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 45, 0, 0, 0, 22, 0, 0, 0};
  const Bytes png = GreyPng(2, 2);
  // The first 33 bytes of the PNG built above are its 8-byte signature and 25-byte IHDR chunk.
  damaged.insert(damaged.end(), png.begin(), png.begin() + 33);
  for (int b : {0x7F, 0xFF, 0xFF, 0xFF, int{'i'}, int{'T'}, int{'X'}, int{'t'}}) damaged.push_back(static_cast<std::uint8_t>(b));
  // 22 + 33 + 8 = 63 bytes so far. Four zero bytes bring the file to 67, far short of what the
  // chunk claims.
  damaged.resize(22 + 45, 0);
  WriteBytes(dir / "damaged.ico", damaged);
}

class Validation : public PackTest, public ::testing::WithParamInterface<BadCase> {};

// Every case writes the problem files, though only the picture cases name them. A refused build
// must exit with 1, say "nothing written" and create no output file.
TEST_P(Validation, IsReportedWithItsLineAndNothingIsWritten) {
  const BadCase& c = GetParam();
  WriteProblemFiles(dir_);
  const Result r = Build(c.description, "out");
  EXPECT_EQ(r.status, 1);
  // ": " is added only when a message follows, so the match covers the whole "file:line: error:
  // field: " prefix. syntax_error checks the prefix alone.
  EXPECT_NE(r.err.find(c.where + (c.message.empty() ? "" : ": ")), std::string::npos) << r.err;
  // find("") returns 0, so a case with an empty message passes this line.
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(Errors, Validation, ::testing::ValuesIn(BadCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Six problems on six different lines. All must be reported in one run, counted as "6 errors". No
// warning may appear: the refused answer ā must not also be reported as empty.
TEST_F(PackTest, EveryProblemIsReportedAtOnce) {
  const std::string description =
      "kind = \"text\"\ntitle = \"a|b\"\ntheme = \"bleu\"\nlink = \"ploxa.example\"\ncodes = [\"c\"]\n"
      "[[question]]\nanswer = \"Paris\"\npicture = \"x.png\"\n"
      "[[question]]\nanswer = \"\u0101\"\n";
  const Result r = Build(description, "out");
  EXPECT_EQ(r.status, 1);
  for (const char* where : {"quiz.toml:2: error: title", "quiz.toml:3: error: theme", "quiz.toml:4: error: link",
                            "quiz.toml:5: error: codes", "quiz.toml:8: error: question 1, picture",
                            "quiz.toml:10: error: question 2, answer"}) {
    EXPECT_NE(r.err.find(where), std::string::npos) << where << " in\n" << r.err;
  }
  EXPECT_NE(r.err.find("6 errors; nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << "a refused answer is not also empty:\n" << r.err;
}

TEST_F(PackTest, WarningsDoNotStopTheBuild) {
  // The clip named odd.bin gets a warning whose message includes ".XXX". The build still succeeds.
  WriteBytes(dir_ / "odd.bin", {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0});
  const std::string description =
      "kind = \"sound\"\ntitle = \"T\"\ncodes = [\"a\", \"b\"]\n"
      "[[question]]\nanswer = \"  \"\nclip = \"chat.wav\"\n"
      "[[question]]\nanswer = \"Merle\"\nclip = \"odd.bin\"\n";
  const Result r = Build(description, "out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("quiz.toml:5: warning: question 1, answer: is empty"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("quiz.toml:9: warning: question 2, clip: \"odd.bin\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(".XXX"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out"));
}

// What builds but misleads: each said with its line, and the program written.
std::vector<BadCase> WarningCases() {
  std::vector<BadCase> cases;
  cases.push_back({"reveal_mode_in_text_quiz", TextQuizWith("reveal = \"all texts at the end\"\n", 1),
                   "quiz.toml:3: warning: reveal", "\"all texts at the end\" is never shown in a text quiz"});
  cases.push_back({"reveal_text_in_text_quiz", TextQuizWith("", 2, "reveal_text = \"Anecdote\"\n"),
                   "quiz.toml:8: warning: question 1, reveal_text", "is never shown in a text quiz"});
  cases.push_back({"reveal_text_in_text_quiz_without_mode", TextQuizWith("", 1, "reveal_text = \"Anecdote\"\n"),
                   "quiz.toml:8: warning: question 1, reveal_text", "is never shown in a text quiz"});
  cases.push_back({"repeated_question",
                   "kind = \"text\"\ntitle = \"T\"\n" + Codes(3) +
                       "[[question]]\nprompt = \"Capitale ?\"\nanswer = \"Paris\"\n"
                       "[[question]]\nprompt = \"Fleuve ?\"\nanswer = \"Seine\"\n"
                       "[[question]]\nprompt = \"Capitale ? \"\nanswer = \" Paris\"\n",
                   "quiz.toml:10: warning: question 3", "repeats question 1 (line 4)"});
  cases.push_back({"repeated_picture_question",
                   "kind = \"pictures\"\ntitle = \"T\"\ncodes = [\"a\", \"b\"]\n"
                   "[[question]]\nanswer = \"Gris\"\npicture = \"grey.png\"\n"
                   "[[question]]\nanswer = \"Gris\"\npicture = \"grey.png\"\n",
                   "quiz.toml:7: warning: question 2", "repeats question 1 (line 4)"});
  cases.push_back({"reveal_picture_never_shown",
                   "kind = \"pictures\"\ntitle = \"T\"\nreveal = \"text\"\ncodes = [\"a\"]\n"
                   "[[question]]\nanswer = \"Gris\"\npicture = \"grey.png\"\nreveal_picture = \"photo.jpg\"\n",
                   "quiz.toml:8: warning: question 1, reveal_picture", "is never shown with reveal = \"text\""});
  // Texts wider than the control that shows them, in the player's own font.
  const std::string cut = ": the end is cut";
  // The widths in these messages are measured in the player's font against the control's width in
  // pixels. An over-wide text is cut at the end when shown, and the build still succeeds.
  cases.push_back({"code_line_wider_than_the_code_field",
                   "kind = \"text\"\ntitle = \"T\"\ncodes = [\"SAVOIR\", \"\u00C9COLE FRAN\u00C7AISE \u00AB BRAVO \u00BB\"]\n" +
                       Questions(2),
                   "quiz.toml:3: warning: codes[2]", "pixels wide in the player's font, and the code field is 53" + cut});
  cases.push_back({"title_wider_than_its_label",
                   "kind = \"text\"\ntitle = \"Culture g\u00E9n\u00E9rale pour tous les \u00E9l\u00E8ves\"\n" + Codes(1) + Questions(1),
                   "quiz.toml:2: warning: title", "and the title label is 175" + cut});
  cases.push_back({"explanation_over_two_lines",
                   TextQuizWith("explanation = \"" + std::string(30, 'm') + " " + std::string(30, 'm') + "\"\n", 1),
                   "quiz.toml:3: warning: explanation", "and the explanation label's two lines is 402" + cut});
  cases.push_back({"link_wider_than_its_label", TextQuizWith("link = \"www.ploxa.example\"\n", 1),
                   "quiz.toml:3: warning: link", "and the link label is 115" + cut});
  cases.push_back({"footer_wider_than_its_label", TextQuizWith("footer = \"Ploxa \u2014 culture g\u00E9n\u00E9rale, \u00E9dition 2026\"\n", 1),
                   "quiz.toml:3: warning: footer", "and the footer label is 150" + cut});
  cases.push_back({"prompt_wider_than_its_label",
                   "kind = \"text\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nprompt = \"" + std::string(60, 'M') +
                       "\"\nanswer = \"a\"\n",
                   "quiz.toml:5: warning: question 1, prompt", "and its prompt label is 550" + cut});
  cases.push_back({"text_answer_wider_than_its_field",
                   "kind = \"text\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"Anticonstitutionnellement et encore\"\n",
                   "quiz.toml:5: warning: question 1, answer", "and its answer field is 170" + cut});
  cases.push_back({"sound_answer_wider_than_its_field",
                   "kind = \"sound\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"Anticonstitutionnellement, et encore plus\"\nclip = \"chat.wav\"\n",
                   "quiz.toml:5: warning: question 1, answer", "and its answer field is 240" + cut});
  cases.push_back({"second_picture_answer_wider_than_its_field",
                   "kind = \"pictures\"\ntitle = \"T\"\nanswers_per_question = 2\ncodes = [\"c\"]\n[[question]]\nanswer = \"Monet\"\n"
                   "answer2 = \"Impression, soleil levant, Le Havre 1872\"\npicture = \"grey.png\"\n",
                   "quiz.toml:7: warning: question 1, answer2", "and its answer field is 201" + cut});
  return cases;
}

class Warnings : public PackTest, public ::testing::WithParamInterface<BadCase> {};

// Unlike Validation, a warning must leave exit status 0 and a written program file.
TEST_P(Warnings, AreSaidWithTheirLineAndTheProgramIsWritten) {
  const BadCase& c = GetParam();
  const Result r = Build(c.description, "out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(c.where + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(Misleading, Warnings, ::testing::ValuesIn(WarningCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PackTest, SoundLinksBuild) {
  for (const char* link : {"HTTP://EXAMPLE.COM", "https://a.fr/Ch\u00E2teau#h", "www.example.org",
                           "mailto:a@b.fr?subject=Q"}) {
    const Result r = Build(TextQuizWith("link = \"" + std::string(link) + "\"\n", 1), "out");
    EXPECT_EQ(r.status, 0) << link << "\n" << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << link << "\n" << r.err;
  }
}

// The same description said in both languages: French when the locale is French.
struct LanguageCase {
  const char* name;
  const char* lang;
  std::string description;
  std::vector<std::string> lines;  // in the standard error, or the standard output for a build
};

std::vector<LanguageCase> LanguageCases() {
  const std::string failing = TextQuizWith("link = \"http:evil\"\n", 2, "reveal_text = \"x\"\n");
  const std::string good = TextQuizWith("", 1);
  // The same messages in both languages. The French forms put a space before ':' and ';' and use «
  // » quotes. The one-question rows check the singular in the build summary.
  return {
      {"english", "C", failing,
       {"quiz.toml:3: error: link: \"http:evil\" would not open: the player opens only links that start with http://, "
        "https://, www. or mailto:",
        "quiz.toml:9: warning: question 1, reveal_text: is never shown in a text quiz",
        "ploxa-pack: 1 error; nothing written"}},
      {"french", "fr_FR.UTF-8", failing,
       {"quiz.toml:3: erreur: link: \u00AB http:evil \u00BB ne s'ouvrirait pas : le lecteur n'ouvre que les liens qui "
        "commencent par http://, https://, www. ou mailto:",
        "quiz.toml:9: avertissement: question 1, reveal_text: n'est jamais montr\u00E9 dans un quiz texte",
        "ploxa-pack: 1 erreur ; rien n'a \u00E9t\u00E9 \u00E9crit"}},
      {"english_one_question", "C", good, {": text quiz, 1 question, "}},
      {"french_one_question", "fr_FR.UTF-8", good, {" : quiz texte, 1 question, "}},
  };
}

class Languages : public PackTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Languages, MessagesFollowTheLocale) {
  const LanguageCase& c = GetParam();
  LocaleVariables locale(unset, unset, c.lang);
  const Result r = Build(c.description, "out");
  for (const std::string& line : c.lines) {
    // Errors go to standard error and the build summary to standard output, so both are searched
    // together.
    EXPECT_NE((r.err + r.out).find(line), std::string::npos) << line << "\nin\n" << r.err << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, Languages, ::testing::ValuesIn(LanguageCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Every error and warning above, every command's help and usage: all said in French.
TEST_F(PackTest, EveryMessageHasItsFrench) {
  // The translations recorded as missing are collected in this process, and Pack runs in process.
  // That is why running every case, every help page and every usage error here under French leaves
  // the record complete. The results themselves are not checked.
  LocaleVariables locale(unset, unset, "fr_FR.UTF-8");
  WriteProblemFiles(dir_);
  for (const BadCase& c : BadCases()) Build(c.description, "out");
  for (const BadCase& c : WarningCases()) Build(c.description, "out");
  for (const char* command : {"build", "show", "extract", "judge"}) {
    Pack({command, "--help"});
    Pack({command});
  }
  Pack({});
  Pack({"--help"});
  Pack({"nonsense"});
  EXPECT_EQ(MissingTranslations(), std::set<std::string>{});
}

// --- pictures far larger than shown ---------------------------------------------

// A photograph-like picture: smooth shading and a soft disc, in `format`.
Bytes Shaded(const char* format, int width, int height) {
  // The picture has a red gradient across, a green gradient down, and a blue disc at the centre
  // whose brightness falls to nothing at a radius of height / 3. The colours are computed in
  // integers, so each stays in 0 to 255.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      const double disc = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / (height / 3.0));
      image.setPixel(x, y, qRgb(40 + 180 * x / width, 200 - 150 * y / height, static_cast<int>(60 + 180 * disc)));
    }
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Quality 90 is set explicitly, so the JPEG originals here have a fixed quality.
  writer.setQuality(90);
  writer.write(image);
  return Bytes(data.begin(), data.end());
}

// The picture as the player shows it in its cell: decoded and fitted by its own code.
QImage Shown(const fs::path& file) {
  const Bytes bytes = ReadBytes(file);
  PictureScratch scratch;
  const PictureCoding coding = file.extension() == ".png" ? PictureCoding::Png : PictureCoding::Loader;
  return DecodeAndFitPixels(coding, bytes.data(), bytes.size(), 260, 260, scratch).image;
}

TEST_F(PackTest, PicturesFarLargerThanShownAreSaidAndShrunkToLookTheSame) {
  // The player's picture readers are prepared before Shown uses its decoding code.
  PreparePictureReaders();
  WriteBytes(dir_ / "photo-large.jpg", Shaded("JPEG", 1600, 1200));
  WriteBytes(dir_ / "reveal-large.jpg", Shaded("JPEG", 1200, 1250));  // stored nibble-exchanged
  WriteBytes(dir_ / "plan-large.bmp", Shaded("BMP", 1200, 1600));
  WriteBytes(dir_ / "scan-large.png", Shaded("PNG", 1300, 1100));
  WriteBytes(dir_ / "small.png", Shaded("PNG", 1000, 800));  // under four times 260 x 208: kept
  const std::string description =
      "kind = \"pictures\"\ntitle = \"T\"\nreveal = \"picture\"\ncodes = [\"a\", \"b\", \"c\"]\n"
      "[[question]]\nanswer = \"Photo\"\npicture = \"photo-large.jpg\"\nreveal_picture = \"reveal-large.jpg\"\n"
      "[[question]]\nanswer = \"Plan\"\npicture = \"plan-large.bmp\"\nreveal_picture = \"small.png\"\n"
      "[[question]]\nanswer = \"Scan\"\npicture = \"scan-large.png\"\n";
  const Result plain = Build(description, "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The first photo is 1600 × 1200. It fits the cell at 260 × 195, and 1600 is more than 4 × 260 =
  // 1040. With --shrink-pictures it is stored at twice the shown size, 520 × 390. small.png's 1000
  // stays under 1040, so it is not mentioned.
  const std::pair<const char*, const char*> said[] = {
      {"quiz.toml:7: warning: question 1, picture: \"photo-large.jpg\" is 1600 \u00D7 1200 pixels, more than four times the "
       "260 \u00D7 195 the player shows; --shrink-pictures stores it at 520 \u00D7 390", ""},
      {"quiz.toml:8: warning: question 1, reveal_picture: \"reveal-large.jpg\" is 1200 \u00D7 1250 pixels", "at 498 \u00D7 520"},
      {"quiz.toml:11: warning: question 2, picture: \"plan-large.bmp\" is 1200 \u00D7 1600 pixels", "at 390 \u00D7 520"},
      {"quiz.toml:15: warning: question 3, picture: \"scan-large.png\" is 1300 \u00D7 1100 pixels", "at 520 \u00D7 440"},
  };
  for (const auto& [line, end] : said) {
    EXPECT_NE(plain.err.find(line), std::string::npos) << line << "\nin\n" << plain.err;
    EXPECT_NE(plain.err.find(end), std::string::npos) << end;
  }
  // The picture under the threshold must not appear in any message.
  EXPECT_EQ(plain.err.find("small.png"), std::string::npos) << plain.err;

  WriteText(dir_ / "quiz.toml", description);
  const Result shrunk = Pack({"build", (dir_ / "quiz.toml").string(), "-o", (dir_ / "shrunk").string(), "--player",
                              player_, "--shrink-pictures"});
  ASSERT_EQ(shrunk.status, 0) << shrunk.err;
  // With --shrink-pictures, the large-picture warnings disappear along with the large pictures.
  EXPECT_EQ(shrunk.err.find("warning"), std::string::npos) << shrunk.err;
  EXPECT_LT(fs::file_size(dir_ / "shrunk"), fs::file_size(dir_ / "plain"));

  ASSERT_EQ(Pack({"extract", (dir_ / "plain").string(), (dir_ / "plain-out").string()}).status, 0);
  ASSERT_EQ(Pack({"extract", (dir_ / "shrunk").string(), (dir_ / "shrunk-out").string()}).status, 0);
  // A JPEG stays a JPEG, the others become PNG; what is not far larger is kept byte for byte.
  const std::pair<const char*, const char*> pictures[] = {
      {"q01.jpg", "q01.jpg"}, {"r01.jpg", "r01.jpg"}, {"q02.bmp", "q02.png"}, {"q03.png", "q03.png"}, {"r02.png", "r02.png"}};
  // Each picture is compared as the player would show it, not by its stored bytes. The smaller
  // version must fit the cell at the same size and differ by at most 6 as LargestDifference
  // measures it.
  for (const auto& [before, after] : pictures) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(fs::exists(dir_ / "shrunk-out" / after));
    const QImage original = Shown(dir_ / "plain-out" / before);
    const QImage smaller = Shown(dir_ / "shrunk-out" / after);
    ASSERT_FALSE(original.isNull());
    ASSERT_EQ(smaller.size(), original.size());
    EXPECT_LE(LargestDifference(original, smaller), 6);
  }
  // The shrunk photo stays a JPEG but is smaller than the original.
  EXPECT_LT(fs::file_size(dir_ / "shrunk-out" / "q01.jpg"), fs::file_size(dir_ / "plain-out" / "q01.jpg"));
  // r02.png, the small picture, is carried over byte for byte.
  EXPECT_EQ(ReadBytes(dir_ / "shrunk-out" / "r02.png"), ReadBytes(dir_ / "plain-out" / "r02.png"));
}

TEST_F(PackTest, ReadingProblemsOfProgramFiles) {
  WriteText(dir_ / "plain.txt", "not a program");
  // A file with no bundle in it is refused by show with exit status 1.
  const Result notProgram = Pack({"show", (dir_ / "plain.txt").string()});
  EXPECT_EQ(notProgram.status, 1);
  EXPECT_NE(notProgram.err.find("not a built program file"), std::string::npos) << notProgram.err;

  WriteText(dir_ / "ok.toml", TEXT_QUIZ);
  // Without -o, the output would be "ok" beside the description, so the check below looks there.
  const Result notPlayer = Pack({"build", (dir_ / "ok.toml").string(), "--player", (dir_ / "plain.txt").string()});
  EXPECT_EQ(notPlayer.status, 1);
  EXPECT_NE(notPlayer.err.find("link record block was not found"), std::string::npos) << notPlayer.err;
  EXPECT_FALSE(fs::exists(dir_ / "ok"));

  // The missing description is named in the message.
  const Result noDescription = Pack({"build", (dir_ / "absent.toml").string(), "--player", player_});
  EXPECT_EQ(noDescription.status, 1);
  EXPECT_NE(noDescription.err.find("absent.toml"), std::string::npos) << noDescription.err;
}

// --- hostile inputs --------------------------------------------------------------

// What the faults these guard against took: a FIFO forever, /dev/zero until
// memory ran out, a 16 GiB sparse file as long as reading it, a JPEG of 2000
// scans 3.4 s. Every refusal comes well within this.
constexpr double QUICKLY = 1.5;  // seconds

// steady_clock is used, so changes to the wall clock during a test cannot distort the timing.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file of `size` bytes that starts with `head` and takes no room: its length
// is set, the rest never written.
void Sparse(const fs::path& path, std::uint64_t size, const Bytes& head = {}) {
  // The head is written first. truncate then extends the length without writing, so the rest reads
  // as zeros. An ASSERT here ends only this helper, not the calling test.
  WriteBytes(path, head);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// Every kind of file the packer may be handed instead of a picture or clip,
// made in `dir`.
void MakeHostileFiles(const fs::path& dir) {
  // The test folder is new for each test, so mkfifo never finds an earlier FIFO in the way.
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // 16 << 30 is 17179869184 bytes, the figure the sparse_picture case expects. Its head is a
  // JPEG's first bytes, so only its size can refuse it.
  Sparse(dir / "sparse.jpg", std::uint64_t{16} << 30, {0xFF, 0xD8, 0xFF, 0xE0});
  const Bytes wave = Riff("WAVE");
  // 2^30 + 1 = 1073741825 bytes, one byte over the per-file limit. gib.wav below is exactly 2^30
  // and passes alone.
  Sparse(dir / "over.wav", (std::uint64_t{1} << 30) + 1, wave);
  Sparse(dir / "gib.wav", std::uint64_t{1} << 30, wave);
  WriteBytes(dir / "scans.jpg", testjpeg::ManyScansJpeg(3000, 2000));
}

std::string PictureQuizNaming(const std::string& value) {
  return "kind = \"pictures\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"abcd\"\npicture = " + value + "\n";
}

std::string SoundQuizNaming(const std::string& value) {
  return "kind = \"sound\"\ntitle = \"T\"\ncodes = [\"c\"]\n[[question]]\nanswer = \"abcd\"\nclip = " + value + "\n";
}

std::vector<BadCase> HostileCases() {
  const std::string picture = "quiz.toml:6: error: question 1, picture";
  const std::string clip = "quiz.toml:6: error: question 1, clip";
  std::string fourGiB = "kind = \"sound\"\ntitle = \"T\"\ncodes = [\"a\", \"b\", \"c\", \"d\"]\n";
  for (int i = 0; i < 4; ++i) fourGiB += "[[question]]\nanswer = \"abcd\"\nclip = \"gib.wav\"\n";
  return {
      {"picture_is_a_folder", PictureQuizNaming("\"folder\""), picture, "is a folder, not a file"},
      {"clip_is_a_folder", SoundQuizNaming("\"folder\""), clip, "is a folder, not a file"},
      {"picture_is_a_number", PictureQuizNaming("5"), picture, "must be a text between quotes"},
      {"picture_is_an_empty_name", PictureQuizNaming("\"\""), picture, "names no file"},
      {"clip_is_an_empty_name", SoundQuizNaming("\"\""), clip, "names no file"},
      {"picture_is_dev_zero", PictureQuizNaming("\"/dev/zero\""), picture, "\"/dev/zero\" is a device, not a file"},
      {"clip_is_dev_zero", SoundQuizNaming("\"/dev/zero\""), clip, "\"/dev/zero\" is a device, not a file"},
      {"picture_is_a_fifo", PictureQuizNaming("\"fifo\""), picture, "is a FIFO, not a file"},
      {"clip_is_a_fifo", SoundQuizNaming("\"fifo\""), clip, "is a FIFO, not a file"},
      {"sparse_picture_over_the_limit", PictureQuizNaming("\"sparse.jpg\""), picture,
       "is 16 GiB (17179869184 bytes), over the 1.0 GiB a program file holds for one picture or clip"},
      {"clip_one_byte_over_the_limit", SoundQuizNaming("\"over.wav\""), clip, "(1073741825 bytes), over the 1.0 GiB"},
      {"clips_over_the_bundle", fourGiB, "quiz.toml:15: error: question 4, clip", "over the 4 GiB a program file holds"},
      {"jpeg_of_2000_scans", PictureQuizNaming("\"scans.jpg\""), picture, "more than 500 scans"},
  };
}

class HostileInput : public PackTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(HostileInput, IsRefusedAtOnceWithItsLineAndNothingIsWritten) {
  const BadCase& c = GetParam();
  MakeHostileFiles(dir_);
  const auto start = std::chrono::steady_clock::now();
  const Result r = Build(c.description, "out");
  // A refusal that read the file, or waited on the FIFO, would take far longer than QUICKLY.
  EXPECT_LT(SecondsSince(start), QUICKLY);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.where + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Each case must be counted as exactly one error, so a problem reported twice fails.
  EXPECT_NE(r.err.find("ploxa-pack: 1 error; nothing written"), std::string::npos) << "one problem, told once:\n" << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(HostileCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Arguments that name no usable file: the description, the player, the program
// file of show and extract.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;  // "DIR/" and "PLAYER" are replaced
  std::string message;
};

class HostileArgument : public PackTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(HostileArgument, IsRefusedAtOnce) {
  const ArgumentCase& c = GetParam();
  MakeHostileFiles(dir_);
  WriteText(dir_ / "ok.toml", TEXT_QUIZ);
  // A 16 GiB description of zero bytes.
  Sparse(dir_ / "huge.toml", std::uint64_t{16} << 30);
  // 4 GiB of nothing ending in the trailer of an empty bundle.
  Sparse(dir_ / "bundle-after-4-gib", std::uint64_t{4} << 30);
  {
    // The last bytes are overwritten with the bundle magic and six little-endian words: the format
    // version, zeros, and the trailer size. The file then ends as an empty bundle would, with 4
    // GiB of zeros before it.
    Bytes trailer(bundle::kMagic, bundle::kMagic + sizeof bundle::kMagic);
    for (std::uint32_t word : {bundle::kFormatVersion, 0u, 0u, static_cast<std::uint32_t>(bundle::kTrailerSize), 0u, 0u}) {
      for (int i = 0; i < 4; ++i) trailer.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    std::fstream file(dir_ / "bundle-after-4-gib", std::ios::binary | std::ios::in | std::ios::out);
    // The seek is relative to the end, so the trailer replaces the final bytes and the file's
    // length stays 4 GiB.
    file.seekp(-static_cast<std::streamoff>(trailer.size()), std::ios::end);
    file.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
    ASSERT_TRUE(file.good());
  }
  std::vector<std::string> args;
  for (std::string a : c.args) {
    // rfind(…, 0) == 0 tests for a prefix, so "DIR/fifo" becomes the test folder's fifo.
    if (a.rfind("DIR/", 0) == 0) a = (dir_ / a.substr(4)).string();
    if (a == "PLAYER") a = player_;
    args.push_back(a);
  }
  const auto start = std::chrono::steady_clock::now();
  const Result r = Pack(args);
  EXPECT_LT(SecondsSince(start), QUICKLY);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // No case may create the "out" that some of the arguments name.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HostileArgument,
    ::testing::Values(
        ArgumentCase{"description_dev_zero", {"build", "/dev/zero", "-o", "DIR/out", "--player", "PLAYER"},
                     "\"/dev/zero\" is a device, not a file"},
        ArgumentCase{"description_fifo", {"build", "DIR/fifo", "-o", "DIR/out", "--player", "PLAYER"}, "is a FIFO"},
        ArgumentCase{"description_folder", {"build", "DIR/folder", "-o", "DIR/out", "--player", "PLAYER"}, "is a folder"},
        ArgumentCase{"description_sparse_16_gib", {"build", "DIR/huge.toml", "-o", "DIR/out", "--player", "PLAYER"},
                     "over the 16 MiB a quiz description may take"},
        ArgumentCase{"player_dev_zero", {"build", "DIR/ok.toml", "-o", "DIR/out", "--player", "/dev/zero"},
                     "player: \"/dev/zero\" is a device, not a file"},
        ArgumentCase{"player_fifo", {"build", "DIR/ok.toml", "-o", "DIR/out", "--player", "DIR/fifo"}, "is a FIFO"},
        ArgumentCase{"player_sparse_16_gib", {"build", "DIR/ok.toml", "-o", "DIR/out", "--player", "DIR/sparse.jpg"},
                     "over the 4.2 GiB a player with its quiz may take"},
        ArgumentCase{"show_dev_zero", {"show", "/dev/zero"}, "\"/dev/zero\" is a device, not a file"},
        ArgumentCase{"show_fifo", {"show", "DIR/fifo"}, "is a FIFO"},
        ArgumentCase{"extract_dev_zero", {"extract", "/dev/zero", "DIR/out"}, "\"/dev/zero\" is a device, not a file"},
        ArgumentCase{"show_sparse_gib", {"show", "DIR/gib.wav"}, "not a built program file"},
        ArgumentCase{"show_bundle_after_4_gib", {"show", "DIR/bundle-after-4-gib"},
                     "before its quiz resources is 4.0 GiB, over the 256 MiB of any player"}),
    [](const auto& row) { return std::string(row.param.name); });

// -o naming one of the files the program is built from, by any name.
class OutputNamingAnInput : public PackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutputNamingAnInput, IsRefusedAndTheInputKept) {
  // The player is copied into the test folder, so -o "player" names a file that is really one of
  // the inputs.
  fs::copy_file(player_, dir_ / "player");
  // The link's target is relative, so it resolves to the description in the same folder.
  fs::create_symlink("quiz.toml", dir_ / "link-to-description");
  fs::create_hard_link(dir_ / "photo.jpg", dir_ / "same-photo.jpg");
  WriteText(dir_ / "quiz.toml", PICTURE_QUIZ);
  const fs::path output = dir_ / GetParam();
  // canonical follows the symlink to quiz.toml. same-photo.jpg stays itself but shares its file
  // with photo.jpg, so refusing it requires comparing files, not names.
  const fs::path input = fs::canonical(output);
  const Bytes before = ReadBytes(input);
  const Result r = Pack({"build", (dir_ / "quiz.toml").string(), "-o", output.string(), "--player", (dir_ / "player").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("which the program file would replace"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(input), before);
  // The symlink itself must still be a symlink, not replaced by a file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link-to-description"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, OutputNamingAnInput,
                         ::testing::Values("quiz.toml", "grey.png", "photo.jpg", "player", "link-to-description",
                                           "same-photo.jpg"),
                         [](const auto& row) {
                           std::string name = row.param;
                           // gtest accepts only letters, digits and '_' in parameter names, so
                           // "quiz.toml" becomes "quiz_toml".
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST_F(PackTest, AFailedWriteIsReportedAndLeavesNothing) {
  WriteText(dir_ / "quiz.toml", TEXT_QUIZ);
  fs::create_directories(dir_ / "taken");
  // One output sits in a missing folder and the other is an existing folder. Both writes must
  // fail.
  for (const fs::path& output : {dir_ / "absent" / "out", dir_ / "taken"}) {
    const Result r = Pack({"build", (dir_ / "quiz.toml").string(), "-o", output.string(), "--player", player_});
    EXPECT_EQ(r.status, 1) << output;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Nothing may be left inside the folder that blocked the write.
  EXPECT_TRUE(fs::is_empty(dir_ / "taken"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // The folder must hold only what SetUp and this test made: no temporary or partial file.
  EXPECT_EQ(left, (std::vector<std::string>{"chat.wav", "chien.mp3", "grey.png", "mire.avi", "photo.jpg", "quiz.toml", "taken"}));
}

TEST_F(PackTest, ExtractReplacesPlantedLinksInsteadOfWritingThroughThem) {
  ASSERT_EQ(Build(PICTURE_QUIZ, "tableaux").status, 0);
  const fs::path outside = dir_ / "outside";
  const fs::path folder = dir_ / "out";
  fs::create_directories(outside);
  fs::create_directories(folder);
  WriteText(outside / "victim.txt", "keep me");
  WriteText(outside / "hard.txt", "keep me too");
  // Each planted link points outside the extract folder. If extract wrote through them, the
  // outside files would change or a new one would appear there.
  fs::create_symlink(outside / "victim.txt", folder / "quiz.toml");
  fs::create_symlink(outside / "created.png", folder / "q01.png");  // dangling: would be made outside
  fs::create_hard_link(outside / "hard.txt", folder / "r01.jpg");

  const Result r = Pack({"extract", (dir_ / "tableaux").string(), folder.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(outside / "victim.txt"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // "keep me too" is 11 bytes, so an unchanged size shows the hard-linked file was not written.
  EXPECT_EQ(ReadBytes(outside / "hard.txt").size(), 11u);
  EXPECT_FALSE(fs::exists(outside / "created.png"));
  for (const char* name : {"quiz.toml", "q01.png", "r01.jpg", "q02.jpg", "r02.png"}) {
    // symlink_status does not follow links, so this checks that each name is now a plain file of
    // its own.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
  }
  EXPECT_EQ(ReadBytes(folder / "q01.png"), ReadBytes(dir_ / "grey.png"));
  EXPECT_EQ(ReadBytes(folder / "r01.jpg"), ReadBytes(dir_ / "photo.jpg"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 5u) << "no temporary file left behind";
}

// The bundle the packer streams out is the one the bundle writer lays out.
TEST_F(PackTest, StreamedBundleIsTheBundleWritersLayout) {
  ASSERT_EQ(Build(PICTURE_QUIZ, "tableaux").status, 0);
  const Bytes file = ReadBytes(dir_ / "tableaux");
  const auto found = bundle::ReadBundle(file);
  ASSERT_TRUE(found.has_value());
  // The six entries are four pictures (two questions, each with a picture and a reveal picture)
  // and the two PATCH entries.
  ASSERT_EQ(found->entries.size(), 6u);
  bundle::BundleWriter writer;
  for (const bundle::Entry& e : found->entries) {
    // The entries are added in the order found, with each one's bytes from the built file.
    ASSERT_TRUE(writer.Add(e.type, e.id, std::span<const std::uint8_t>(file).subspan(e.offset, e.size)));
  }
  // The writer's output must equal the file from the bundle's start to its end, so streaming and
  // the writer lay out the same bytes.
  EXPECT_EQ(writer.Finish(), Bytes(file.begin() + static_cast<std::ptrdiff_t>(found->start), file.end()));
}

// --- the default output --------------------------------------------------------------

TEST_F(PackTest, DefaultOutputIsNamedAfterTheQuizFolderOrDescription) {
  // These runs need the real executable, because the default name is taken from the path as it was
  // typed.
  const std::string pack = Env("PLOXA_PACK");
  ASSERT_FALSE(pack.empty());
  for (const char* folder : {"capitales", "drapeaux", "jeux"}) {
    fs::create_directories(dir_ / folder);
    WriteText(dir_ / folder / "quiz.toml", TEXT_QUIZ);
  }
  WriteText(dir_ / "mots.toml", TEXT_QUIZ);
  // Started from above the folder, from inside it, and for a description of another name.
  EXPECT_EQ(Pack({"build", (dir_ / "capitales" / "quiz.toml").string(), "--player", player_}).status, 0);
  // Run from inside the folder with a bare "quiz.toml", the folder's name has to come from the
  // working directory.
  EXPECT_EQ(RunProgram("cd " + (dir_ / "drapeaux").string() + " && " + pack + " build quiz.toml --player " + player_).status, 0);
  // The "." in "jeux/./quiz.toml" must not be taken as the folder's name.
  EXPECT_EQ(RunProgram("cd " + dir_.string() + " && " + pack + " build jeux/./quiz.toml --player " + player_).status, 0);
  EXPECT_EQ(Pack({"build", (dir_ / "mots.toml").string(), "--player", player_}).status, 0);
  for (const fs::path& program : {dir_ / "capitales" / "capitales", dir_ / "drapeaux" / "drapeaux", dir_ / "jeux" / "jeux", dir_ / "mots"}) {
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    EXPECT_EQ(RunProgram(program.string()).status, 0) << program;
  }
  // No output may be named after the description "quiz" when it is called quiz.toml.
  for (const char* folder : {"capitales", "drapeaux", "jeux"}) EXPECT_FALSE(fs::exists(dir_ / folder / "quiz")) << folder;
}

// --- the default player --------------------------------------------------------------

// The shared libraries an ELF file names in its dynamic section, as readelf lists them.
std::vector<std::string> NeededLibraries(const fs::path& file) {
  // readelf -d prints each NEEDED entry as a line with "(NEEDED)" and the library name in square
  // brackets. -W keeps long lines from being cut.
  const Result r = RunProgram("readelf -d -W '" + file.string() + "'");
  EXPECT_EQ(r.status, 0) << "readelf -d " << file;
  std::vector<std::string> needed;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // `open` stays npos on every line that is not a NEEDED entry, so only those lines are taken.
    const std::size_t open = line.find("(NEEDED)") == std::string::npos ? std::string::npos : line.find('[');
    if (open != std::string::npos) needed.push_back(line.substr(open + 1, line.find(']', open) - open - 1));
  }
  return needed;
}

// Matched as a prefix, so the name counts whatever version suffix follows ".so".
bool NamesQtMultimedia(const std::vector<std::string>& needed) {
  return std::any_of(needed.begin(), needed.end(),
                     [](const std::string& name) { return name.rfind("libQt6Multimedia.so", 0) == 0; });
}

// Standard output and error together: `command` run with its errors in the pipe.
Result RunWithErrors(const std::string& command) { return RunProgram("{ " + command + " 2>&1; }"); }

// Without --player the real ploxa-pack copies the player beside it that the
// quiz's kind needs: text and picture quizzes the one that links no Qt
// Multimedia, sound and video quizzes `ploxa`; --player copies what it names.
TEST_F(PackTest, DefaultPlayerIsTheOneWithoutClipsForTextAndPictures) {
  const std::string pack = Env("PLOXA_PACK");
  ASSERT_FALSE(pack.empty());
  const fs::path bin = fs::path(pack).parent_path();
  const fs::path clips = bin / "ploxa", noClips = bin / "ploxa-noclips";
  // Whether ploxa links Qt Multimedia depends on the build; PLOXA_CLIPS_PLAY says which, and the
  // assert below ties the two.
  const bool clipsPlay = Env("PLOXA_CLIPS_PLAY") == "1";
  ASSERT_TRUE(fs::is_regular_file(clips)) << clips;
  ASSERT_TRUE(fs::is_regular_file(noClips)) << noClips;
  ASSERT_FALSE(NamesQtMultimedia(NeededLibraries(noClips)));
  ASSERT_EQ(NamesQtMultimedia(NeededLibraries(clips)), clipsPlay);

  struct Case {
    const char* name;
    const std::string* description;
    std::string player;  // --player, or empty for the default
    fs::path copied;     // the player the program file must be made of
  } cases[] = {
      {"text", &TEXT_QUIZ, "", noClips},
      {"pictures", &PICTURE_QUIZ, "", noClips},
      {"sound", &SOUND_QUIZ, "", clips},
      {"video", &VIDEO_QUIZ, "", clips},
      {"text_with_player", &TEXT_QUIZ, clips.string(), clips},
      {"sound_with_player", &SOUND_QUIZ, noClips.string(), noClips},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path description = dir_ / (std::string(c.name) + ".toml"), program = dir_ / c.name;
    WriteText(description, *c.description);
    // Run through the shell like an author's command line. Paths are single-quoted and the errors
    // are captured for the assert message.
    const Result r = RunWithErrors(pack + " build '" + description.string() + "' -o '" + program.string() + "'" +
                                   (c.player.empty() ? "" : " --player '" + c.player + "'"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> needed = NeededLibraries(program);
    // The built file's NEEDED list must match the player it was copied from, which tells the two
    // players apart.
    EXPECT_EQ(needed, NeededLibraries(c.copied));
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Core.so.6"), needed.end());
    // Multimedia is linked only when the clips player was copied and this build's ploxa plays
    // clips.
    EXPECT_EQ(NamesQtMultimedia(needed), c.copied == clips && clipsPlay);
  }
}

// A packer whose folder lacks the player without clips says so, in the
// author's language, and writes nothing; it does not copy `ploxa` instead.
// Sound quizzes, whose player is there, still build.
TEST_F(PackTest, MissingPlayerWithoutClipsIsSaid) {
  const std::string pack = Env("PLOXA_PACK");
  ASSERT_FALSE(pack.empty());
  const fs::path alone = dir_ / "alone";
  fs::create_directories(alone);
  // The packer and ploxa are put in a folder of their own, hard-linked where possible and copied
  // if the link fails, so ploxa-noclips is absent beside them.
  for (const fs::path& file : {fs::path(pack), fs::path(pack).parent_path() / "ploxa"}) {
    std::error_code ec;
    fs::create_hard_link(file, alone / file.filename(), ec);
    if (ec) fs::copy_file(file, alone / file.filename());
  }
  const std::string packer = (alone / "ploxa-pack").string();
  WriteText(dir_ / "mots.toml", TEXT_QUIZ);
  WriteText(dir_ / "images.toml", PICTURE_QUIZ);
  WriteText(dir_ / "cris.toml", SOUND_QUIZ);
  const std::string missing = (alone / "ploxa-noclips").string();
  const struct {
    const char* locale;
    const char* description;
    std::string says;
  } cases[] = {
      {"C.UTF-8", "mots", "ploxa-pack: the player \"" + missing +
                              "\" for quizzes without clips (text and pictures) is missing beside ploxa-pack; "
                              "install it, or name a player with --player\nploxa-pack: 1 error; nothing written\n"},
      {"C.UTF-8", "images", "for quizzes without clips (text and pictures) is missing beside ploxa-pack"},
      {"fr_FR.UTF-8", "mots", "ploxa-pack: le lecteur \u00AB " + missing +
                                  " \u00BB des quiz sans extraits (texte et images) manque \u00E0 c\u00F4t\u00E9 de "
                                  "ploxa-pack ; installez-le, ou nommez un lecteur avec --player\n"
                                  "ploxa-pack: 1 erreur ; rien n'a \u00E9t\u00E9 \u00E9crit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.description);
    // LC_ALL is set on the command line and applies only to that run, not to the test process.
    const Result r = RunWithErrors(std::string("LC_ALL=") + c.locale + " " + packer + " build '" +
                                   (dir_ / c.description).string() + ".toml'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // No output file may be made in place of the missing player.
    EXPECT_FALSE(fs::exists(dir_ / c.description));
  }
  const Result sound = RunWithErrors(packer + " build '" + (dir_ / "cris.toml").string() + "'");
  EXPECT_EQ(sound.status, 0) << sound.out;
  // The sound quiz's program is named after cris.toml and built from the ploxa in the lone folder.
  EXPECT_EQ(NeededLibraries(dir_ / "cris"), NeededLibraries(alone / "ploxa"));
}

// --- progressive JPEGs ------------------------------------------------------------------

TEST_F(PackTest, ProgressiveJpegOfUsualScansIsAccepted) {
  QImage image(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // Qt's writer is asked for a progressive JPEG, whose scans are an ordinary number, unlike
  // scans.jpg.
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(image));
  WriteBytes(dir_ / "progressive.jpg", Bytes(data.begin(), data.end()));
  const Result r = Build(PictureQuizNaming("\"progressive.jpg\""), "out");
  EXPECT_EQ(r.status, 0) << r.err;
  // The build must succeed without any message, not even a warning.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(dir_ / "out"));
}

// --- pictures the player shows ---------------------------------------------------------

// The packer judges JPEG, GIF, BMP and ICO with the player's own loader: a
// picture passes exactly when the player shows it.
TEST(PictureCheck, PassesExactlyThePicturesThePlayersLoaderShows) {
  // The player's readers are prepared before its loader is called directly.
  PreparePictureReaders();
  const Bytes bmp = Encoded("BMP", 33, 17);
  Bytes topDown = bmp;  // the height negative: rows stored from the top
  // The low 16 bits of the height at offset 22 are read and negated, then written back as four
  // bytes. 17 becomes 0xFFFFFFEF, and a negative height means the rows are stored from the top.
  const std::uint32_t height = static_cast<std::uint32_t>(-static_cast<std::int32_t>(bmp[22] | (bmp[23] << 8)));
  for (int i = 0; i < 4; ++i) topDown[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
  const Bytes jpeg = Encoded("JPG", 40, 30);
  const struct {
    const char* name;
    Bytes bytes;
    bool shown;
  } cases[] = {
      {"bmp", bmp, true},
      {"bmp stored top-down", topDown, true},
      {"jpeg", jpeg, true},
      {"gif", testpictures::OneColourGif(20, 10), true},
      {"bmp claiming a size without its pixels", BmpClaiming(0, 5), false},
      {"jpeg without its frame", Bytes(jpeg.begin(), jpeg.begin() + 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The player's loader is checked first, so an expectation that is wrong about the player fails
    // here rather than misjudging CheckPicture.
    ASSERT_EQ(static_cast<bool>(LoadPictureFromBytes(c.bytes.data(), c.bytes.size())), c.shown) << "the player";
    const std::string problem = CheckPicture(c.bytes);
    // CheckPicture returns an empty string exactly when it passes the picture.
    EXPECT_EQ(problem.empty(), c.shown) << problem;
  }
}

// --- large pictures -----------------------------------------------------------------

TEST(PictureCheck, PicturesUpTo64MegapixelsPass) {
  // Above about 33.5 megapixels a reader needs more than Qt allows by default.
  QImage image(6000, 6000, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "JPG"));
  const Bytes jpeg(data.begin(), data.end());
  struct Case {
    const char* name;
    Bytes bytes;
    const char* problem;  // a part of what is said; "" when it passes
  };
  // 8000 × 8000 = 64,000,000 pixels passes, and 8001 × 8000 = 64,008,000 is refused, so exactly 64
  // megapixels is allowed.
  const Case cases[] = {
      {"gif_of_36_megapixels", testpictures::OneColourGif(6000, 6000), ""},
      {"gif_of_64_megapixels", testpictures::OneColourGif(8000, 8000), ""},
      {"jpeg_of_36_megapixels", jpeg, ""},
      {"gif_over_64_megapixels", testpictures::OneColourGif(8001, 8000), "8001 × 8000 pixels is over the 64 megapixels"},
      {"jpeg_over_64_megapixels", testpictures::WithJpegSize(jpeg, 8001, 8000),
       "8001 × 8000 pixels is over the 64 megapixels"},
  };
  for (const Case& c : cases) {
    const std::string problem = CheckPicture(c.bytes);
    // An empty `problem` marks a picture that must pass with no message at all.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

// --- judge ---------------------------------------------------------------------------

struct JudgeCase {
  const char* name;
  const char* expected;
  const char* typed;
  const char* verdict;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, PrintsThePlayersVerdict) {
  const JudgeCase& c = GetParam();
  // judge prints only the verdict and a newline.
  const Result r = Pack({"judge", c.expected, c.typed});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(c.verdict) + "\n");
}

// The verdict depends on how much of the answer was typed. For "Tour Eiffel" (11 characters),
// "Tour Eif" (8) is Trop court, "Tour Ei" (7) is Pas loin, and "Tour" (4) is FAUX. Case and
// surrounding blanks are forgiven, but a different accented capital in a three-letter word is
// FAUX.
INSTANTIATE_TEST_SUITE_P(
    MatcherExamples, Judge,
    ::testing::Values(JudgeCase{"case_forgiven", "Paris", "paris", "BRAVO"},
                      JudgeCase{"blanks_forgiven", "Paris", "  paris  ", "BRAVO"},
                      JudgeCase{"nothing_typed", "Paris", "   ", "?"},
                      JudgeCase{"one_letter_short", "Paris", "Pari", "Quasiment"},
                      JudgeCase{"one_letter_wrong", "Paris", "Pqris", "Quasiment"},
                      JudgeCase{"two_letters_short", "Paris", "Par", "Presque"},
                      JudgeCase{"letters_swapped", "Paris", "Parsi", "Anagramme"},
                      JudgeCase{"part_of_short_answer", "Paris", "Pa", "FAUX"},
                      JudgeCase{"more_than_expected", "Paris", "Paris France", "Trop long"},
                      JudgeCase{"short_answer_no_hint", "Oui", "ou", "FAUX"},
                      JudgeCase{"accented_capital_short", "\u00C9t\u00E9", "\u00E9t\u00E9", "FAUX"},
                      JudgeCase{"accented_capital_long", "\u00C9toile", "\u00E9toile", "Quasiment"},
                      JudgeCase{"over_70_percent", "Tour Eiffel", "Tour Eif", "Trop court"},
                      JudgeCase{"over_50_percent", "Tour Eiffel", "Tour Ei", "Pas loin"},
                      JudgeCase{"part_too_small", "Tour Eiffel", "Tour", "FAUX"},
                      JudgeCase{"broadly_similar", "Les Quatre Saisons", "Les Quatre Saison de", "y a de l'id\u00E9e"},
                      JudgeCase{"not_similar", "Les Quatre Saisons", "Les 4 Saisons", "FAUX"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JudgeCommand, RefusesWhatThePlayerCannotHoldAndWrongArguments) {
  // Exit 1 means the input was refused, here because the typed "Ā" is outside what the player
  // holds. Exit 2 means the arguments were wrong, here a missing one.
  EXPECT_EQ(Pack({"judge", "Paris", "\u0100"}).status, 1);
  EXPECT_EQ(Pack({"judge", "Paris"}).status, 2);
}

// --- the executable --------------------------------------------------------------------

TEST(PackExecutable, ExitStatusesAndHelp) {
  // Run as a separate process through the shell. Help exits 0, usage errors 2 and a failing
  // command 1. An empty `says` always matches, since find("") is 0.
  const std::string pack = Env("PLOXA_PACK");
  ASSERT_FALSE(pack.empty());
  struct Case {
    const char* args;
    int status;
    const char* says;  // on standard output
  } cases[] = {
      {"--help", 0, "Commands:"},
      {"build --help", 0, "--player PATH"},
      {"show --help", 0, "Usage: ploxa-pack show PROGRAM"},
      {"extract --help", 0, "byte for byte"},
      {"judge --help", 0, "Usage: ploxa-pack judge"},
      {"judge \u00C9toile \u00E9toile", 0, "Quasiment"},
      {"", 2, ""},
      {"frobnicate", 2, ""},
      {"build", 2, ""},
      {"build a.toml --bogus", 2, ""},
      {"show", 2, ""},
      {"extract one", 2, ""},
      {"show /nonexistent/program", 1, ""},
  };
  for (const Case& c : cases) {
    const Result r = RunProgram(pack + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
}

}  // namespace
