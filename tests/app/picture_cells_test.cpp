// The picture cells of a quiz built with its pictures decoded by worker
// threads, against the same quiz with the pictures loaded while the panel is
// built: every cell in the same place, with the same pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panels/question_panel_pictures.h"
#include "platform/qt_access.h"
#include "platform/resource_bundle.h"
#include "tests/app/player_fixture.h"
#include "tests/pictures/test_data.h"
#include "tests/support/photo.h"

namespace {

using namespace ploxa::test;

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
  return {bytes.begin(), bytes.end()};
}

// Photo-like pictures with per-pixel detail, so a resampling that differs shows.
QImage Photo(int width, int height) { return testpictures::Photo(width, height, 12); }

std::vector<std::uint8_t> DataFile(const std::string& name) {
  const std::filesystem::path path = testdata::Path(name);
  EXPECT_TRUE(testdata::Present(path));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An icon file holding one PNG picture.
std::vector<std::uint8_t> IconOf(const std::vector<std::uint8_t>& png, int side) {
  std::vector<std::uint8_t> icon = {0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side),
                                    0, 0, 1, 0, 32, 0};
  for (std::uint32_t v : {static_cast<std::uint32_t>(png.size()), 22u}) {
    for (int i = 0; i < 4; ++i) icon.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  icon.insert(icon.end(), png.begin(), png.end());
  return icon;
}

std::vector<std::uint8_t> Exchanged(std::vector<std::uint8_t> bytes) {
  ExchangeNibbles(bytes.data(), bytes.size());
  return bytes;
}

struct StoredPicture {
  bundle::ResourceType type;
  std::uint32_t id;
  std::vector<std::uint8_t> bytes;
};

const auto IMG = bundle::ResourceType::Named("IMG");
const auto RCDATA = bundle::ResourceType::Numbered(10);

void WritePictureQuiz(const std::string& path, const TestQuiz& quiz, const std::vector<StoredPicture>& pictures) {
  bundle::BundleWriter writer;
  writer.Add(bundle::ResourceType::Named("PATCH"), 104, CodedRecord(quiz.AnswersRecord()));
  writer.Add(bundle::ResourceType::Named("PATCH"), 105, CodedRecord(quiz.CodesRecord()));
  for (const StoredPicture& p : pictures) writer.Add(p.type, p.id, p.bytes);
  const std::vector<std::uint8_t> bytes = writer.Finish();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "\x7F" "ELF stand-in for the player";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a cell shows: where it stands, and its bitmap's pixels (null: none).
struct CellShot {
  Placement at;
  QImage pixels;
};

testing::AssertionResult SamePixels(const QImage& a, const QImage& b) {
  if (a.isNull() != b.isNull()) return testing::AssertionFailure() << (a.isNull() ? "no bitmap inline" : "no bitmap from the workers");
  if (a.size() != b.size()) {
    return testing::AssertionFailure() << a.width() << " x " << a.height() << " against " << b.width() << " x " << b.height();
  }
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
        return testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << std::hex << a.pixel(x, y) << " against "
                                           << b.pixel(x, y);
      }
    }
  }
  return testing::AssertionSuccess();
}

class PictureCells : public Player {
 protected:
  void TearDown() override {
    Player::TearDown();
    SetPictureWorkers(-1);
    HoldPictureWorkers(false);
    ForgetShownPictureMessages();
  }

  // The progress file: these questions' answers typed, the others empty.
  void Progress(const TestQuiz& quiz, const std::vector<int>& solved) {
    std::ofstream out(Folder() + "/quiz.txt", std::ios::binary | std::ios::trunc);
    for (int n = 1; n <= static_cast<int>(quiz.questions.size()); ++n) {
      const bool typed = std::find(solved.begin(), solved.end(), n) != solved.end();
      out << (typed ? quiz.questions[static_cast<std::size_t>(n - 1)].answer1 : "") << "\r\n";
    }
  }

  // Pumps messages until the workers have nothing left to do or to hand over;
  // a bound on the rounds stops a test that would otherwise wait for ever.
  void WaitForPictures() {
    for (int round = 0; round < 20000 && !CellPicturesSettled(); ++round) {
      PumpMessages(windows.questions);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(CellPicturesSettled()) << "the pictures never all came";
  }

  // Waits, without handling any message, until the workers have decoded
  // everything, so that all their results meet the panel at once.
  void WaitForDecodingAlone() {
    for (int round = 0; round < 20000 && !CellPicturesDecoded(); ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(CellPicturesDecoded()) << "the workers never finished";
  }

  // `order` with the cells in the panel's view first, each part in its order.
  static std::vector<int> InViewFirst(const std::vector<int>& order, HWND panel) {
    RECT client{};
    GetClientRect(panel, &client);
    std::vector<int> inView, others;
    for (int n : order) {
      const Placement p = At(GetDlgItem(panel, PICTURE_CELL_ID + n));
      const bool seen = p.x < client.right && p.x + p.width > 0 && p.y < client.bottom && p.y + p.height > 0;
      (seen ? inView : others).push_back(n);
    }
    inView.insert(inView.end(), others.begin(), others.end());
    return inView;
  }

  // The other controls of each question (number, field, verdict, buttons,
  // reveal label) by id: where each stands, what it says, whether it shows.
  std::map<int, std::string> Controls(int questions) const {
    std::map<int, std::string> controls;
    for (int n = 1; n <= questions; ++n) {
      const int field = AnswerFieldId(n, 1, 1);
      for (int id : {NUMBER_LABEL_ID + n, field, VerdictLabelId(field), PLAY_BUTTON_ID + n, STOP_BUTTON_ID + n,
                     REVEAL_LABEL_ID + n}) {
        HWND control = Q(id);
        if (control == nullptr) continue;
        std::ostringstream seen;
        seen << At(control) << " \"" << Text(control) << "\"" << (IsWindowVisible(control) ? " shown" : " hidden");
        controls[id] = seen.str();
      }
    }
    return controls;
  }

  std::map<int, CellShot> Shoot(int questions) const {
    std::map<int, CellShot> shots;
    for (int n = 1; n <= questions; ++n) {
      HWND cell = Q(PICTURE_CELL_ID + n);
      if (cell == nullptr) continue;
      const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0));
      const QImage* image = bitmap != nullptr ? ploxa::win::BitmapImage(bitmap) : nullptr;
      shots[n] = {At(cell), image != nullptr ? image->copy() : QImage()};
    }
    return shots;
  }
};

TEST_F(PictureCells, WorkersGiveTheCellsOfPicturesLoadedInline) {
  // Ten questions, so that pictures 411 and 412 lie past the last one: the
  // first still counts for its row's height.
  TestQuiz quiz = CellQuiz(2, 10, 1, 1);
  const std::vector<std::uint8_t> png16 = DataFile("pngsuite/basn0g16.png");  // 16-bit grey
  const std::vector<StoredPicture> pictures = {
      {IMG, 401, Encoded(Photo(3264, 1836), "JPG", 90)},     // decoded at a reduced scale
      {IMG, 402, Encoded(Photo(1040, 1131), "JPG", 80)},     // reduced, fitted from its own size
      {RCDATA, 403, Encoded(Photo(300, 200), "PNG")},        // 24-bit rows
      {RCDATA, 404, DataFile("pngsuite/basn3p04.png")},      // 4-bit palette, enlarged
      {RCDATA, 405, Encoded(testpictures::TranslucentPhoto(120, 200, 12), "PNG")},  // 32-bit rows
      {IMG, 406, DataFile("robustness/gif-edge/wuffs-artificial-gif/background-color.gif")},
      {IMG, 407, Encoded(Photo(100, 300), "BMP")},
      {IMG, 408, IconOf(Encoded(Photo(32, 32), "PNG"), 32)},
      {RCDATA, 409, DataFile("pngsuite/basi2c08.png")},      // interlaced
      {IMG, 410, Encoded(Photo(64, 48), "PNG")},             // a PNG the loader does not read: none
      {IMG, 411, Encoded(Photo(100, 400), "JPG")},           // past the last question
      {RCDATA, 412, png16},                                  // past the last question, for nothing
      {RCDATA, 10402, Encoded(Photo(500, 500), "PNG")},      // reveal pictures of questions solved at start
      {IMG, 10405, Exchanged(Encoded(Photo(640, 200), "JPG"))},
      {IMG, 10407, Exchanged(Encoded(Photo(200, 640), "BMP"))},  // solved during play
  };
  const std::string path = Folder() + "/quiz.exe";
  WritePictureQuiz(path, quiz, pictures);

  // Inline, then one worker (every result handed over at once, the question
  // pictures of solved questions after their reveal pictures), then one a core.
  struct Round {
    const char* name;
    int workers;
    bool handOverAtOnce;
  };
  std::map<int, CellShot> inline_;
  std::map<int, std::string> inlineControls;
  int inlineContentHeight = 0;
  for (const Round& round : {Round{"inline", 0, false}, Round{"one worker", 1, true}, Round{"one a core", -1, false}}) {
    SCOPED_TRACE(round.name);
    Progress(quiz, {2, 5});
    SetPictureWorkers(round.workers);
    StartProgram(path);
    if (round.handOverAtOnce) WaitForDecodingAlone();
    WaitForPictures();
    Answer(AnswerFieldId(7, 1, 1), quiz.questions[6].answer1);
    WaitForPictures();
    const std::map<int, CellShot> shots = Shoot(10);
    ASSERT_EQ(shots.size(), 10u);
    if (round.workers == 0) {
      inline_ = shots;
      inlineControls = Controls(10);
      inlineContentHeight = Quiz()->contentHeight;
      // The cases above are what they claim: pictures shown, none, reveals.
      EXPECT_EQ(shots.at(1).at.width, 260);
      EXPECT_EQ(shots.at(1).at.height, 146);
      EXPECT_EQ(shots.at(2).pixels.size(), QSize(260, 260)) << "question 2 shows its reveal picture";
      EXPECT_EQ(shots.at(7).pixels.size(), QSize(81, 260)) << "question 7 shows its reveal picture";
      EXPECT_TRUE(shots.at(10).pixels.isNull()) << "a PNG stored for the loader gives none";
      EXPECT_EQ(shots.at(10).at.height, 0);
      EXPECT_EQ(Quiz()->rowHeights[3], 260) << "picture 411 counts for the last row";
    } else {
      EXPECT_EQ(Quiz()->contentHeight, inlineContentHeight);
      EXPECT_EQ(Controls(10), inlineControls);
      for (const auto& [n, shot] : inline_) {
        EXPECT_EQ(shots.at(n).at, shot.at) << "cell " << n;
        EXPECT_TRUE(SamePixels(shot.pixels, shots.at(n).pixels)) << "cell " << n;
      }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    Close();
  }
}

TEST_F(PictureCells, BrokenPicturesKeepTheirPlaceAndSayItOnce) {
  // A damaged file: every PNG's image data is unreadable, its header intact.
  std::vector<std::uint8_t> broken = Encoded(Photo(100, 50), "PNG");
  const std::string text(broken.begin(), broken.end());
  broken[text.find("IDAT") + 4] = 0x00;
  TestQuiz quiz = CellQuiz(2, 6, 1, 1);
  std::vector<StoredPicture> pictures;
  for (int n = 1; n <= 6; ++n) {
    pictures.push_back({RCDATA, static_cast<std::uint32_t>(400 + n), broken});
    pictures.push_back({RCDATA, static_cast<std::uint32_t>(10400 + n), broken});
  }
  const std::string path = Folder() + "/quiz.exe";
  WritePictureQuiz(path, quiz, pictures);
  Progress(quiz, {1, 2, 3, 4, 5, 6});
  SetPictureWorkers(2);
  StartProgram(path);
  WaitForPictures();
  for (int n = 1; n <= 6; ++n) {
    HWND cell = Q(PICTURE_CELL_ID + n);
    EXPECT_EQ(At(cell).width, 260) << "cell " << n << " keeps the size its header gives";
    EXPECT_EQ(At(cell).height, 130) << "cell " << n;
    EXPECT_EQ(SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "cell " << n;
  }
  ASSERT_EQ(boxes.size(), 1u) << "one message for twelve pictures";
  EXPECT_EQ(boxes[0].caption, "Information");
  EXPECT_EQ(boxes[0].text, "Error: couldn't decode PNG resource");
  Close();
}

TEST_F(PictureCells, CellsScrolledIntoViewAndRevealsAskedForInPlayGoFirst) {
  TestQuiz quiz = CellQuiz(2, 24, 1, 1);
  std::vector<StoredPicture> pictures;
  const std::vector<std::uint8_t> jpeg = Encoded(Photo(400, 300), "JPG");
  for (int n = 1; n <= 24; ++n) pictures.push_back({IMG, static_cast<std::uint32_t>(400 + n), jpeg});
  pictures.push_back({IMG, 10405, Exchanged(jpeg)});
  const std::string path = Folder() + "/quiz.exe";
  WritePictureQuiz(path, quiz, pictures);
  HoldPictureWorkers(true);
  StartProgram(path);
  const std::vector<int> atStart = QueuedCellPictures();
  ASSERT_EQ(atStart.size(), 24u);
  EXPECT_EQ(atStart.front(), 1);

  for (int code : {SB_BOTTOM, SB_TOP}) {
    const std::vector<int> before = QueuedCellPictures();
    SendMessageA(windows.questions, WM_VSCROLL, code, 0);
    const std::vector<int> after = QueuedCellPictures();
    EXPECT_EQ(after, InViewFirst(before, windows.questions)) << "scrolled with " << code;
    EXPECT_NE(after.front(), before.front()) << "other cells came into view with " << code;
  }
  Answer(AnswerFieldId(5, 1, 1), quiz.questions[4].answer1);
  const std::vector<int> solved = QueuedCellPictures();
  ASSERT_EQ(solved.size(), 25u);
  EXPECT_EQ(solved.front(), 5) << "the reveal picture of the question just solved comes first";
  Close();
}

// The Cacher box ticked before the first frame is painted folds the rows not
// built yet as it folds them afterwards.
TEST_F(PictureCells, TheCacherBoxFoldsRowsNotBuiltYet) {
  TestQuiz quiz = CellQuiz(2, 24, 1, 0);
  std::vector<StoredPicture> pictures;
  const std::vector<std::uint8_t> jpeg = Encoded(Photo(400, 300), "JPG");
  for (int n = 1; n <= 24; ++n) pictures.push_back({IMG, static_cast<std::uint32_t>(400 + n), jpeg});
  const std::string path = Folder() + "/quiz.exe";
  WritePictureQuiz(path, quiz, pictures);
  HoldPictureWorkers(true);
  std::map<int, std::string> afterPainting;
  for (const bool painted : {true, false}) {
    SCOPED_TRACE(painted ? "painted first" : "not painted yet");
    Progress(quiz, {1, 2, 3});  // the first row solved: it collapses
    StartProgram(path, painted);
    ASSERT_EQ(Q(PICTURE_CELL_ID + 24) != nullptr, painted);
    SendMessageA(H(HIDE_BOX_ID), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(windows.header, WM_COMMAND, HIDE_BOX_ID, 0);
    std::map<int, std::string> controls = Controls(24);
    for (int n = 1; n <= 24; ++n) {
      HWND cell = Q(PICTURE_CELL_ID + n);
      if (cell == nullptr) continue;
      std::ostringstream seen;
      seen << At(cell) << (IsWindowVisible(cell) ? " shown" : " hidden");
      controls[PICTURE_CELL_ID + n] = seen.str();
    }
    EXPECT_EQ(controls.size(), 24u * 4) << "number, field, verdict and cell of every question";
    EXPECT_FALSE(IsWindowVisible(Q(PICTURE_CELL_ID + 1))) << "the solved row is folded";
    if (painted) {
      afterPainting = controls;
    } else {
      EXPECT_EQ(controls, afterPainting);
    }
    Close();
  }
}

TEST_F(PictureCells, ClosingWhilePicturesAreDecodedLeavesNothingBehind) {
  TestQuiz quiz = CellQuiz(2, 24, 1, 0);
  std::vector<StoredPicture> pictures;
  const std::vector<std::uint8_t> jpeg = Encoded(Photo(2000, 1500), "JPG", 90);
  for (int n = 1; n <= 24; ++n) pictures.push_back({IMG, static_cast<std::uint32_t>(400 + n), jpeg});
  const std::string path = Folder() + "/quiz.exe";
  WritePictureQuiz(path, quiz, pictures);
  SetPictureWorkers(2);
  StartProgram(path);
  EXPECT_EQ(At(Q(PICTURE_CELL_ID + 24)).height, 195) << "the last cell is placed before its picture is decoded";
  // Close() checks that no bitmap outlives the panel; the sanitized build that nothing leaks.
  Close();
  EXPECT_TRUE(CellPicturesSettled()) << "the workers are gone with the panel";
}

}  // namespace
