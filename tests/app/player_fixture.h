// The player started in-process on program files built by a test, offscreen:
// the fixture and the small quizzes the player's tests share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "answers/verdict_effects.h"
#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "pictures/picture_loading.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"
#include "shell/startup.h"
#include "tests/platform/platform_test_support.h"
#include "tests/support/quiz_records.h"

namespace ploxa::test {

// One message box the player showed, as the hook installed in SetUp records it; type keeps the
// full MB_ flags the player passed, icon bits included.
struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

// Where a control stands and how big it is; equality over all four fields lets EXPECT_EQ compare
// placements directly.
struct Placement {
  int x, y, width, height;
  bool operator==(const Placement& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// Lets gtest print a failed placement readably, such as "(610, 30, 170 x 20)".
inline std::ostream& operator<<(std::ostream& out, const Placement& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.width << " x " << p.height << ")";
}

// Builds n text questions (kind byte 1) cycling through six city names; question i+1 has the city
// as its right answer, a prompt numbered from 1 and the reveal text "Bravo <city>", so with n = 8
// the seventh question's answer is again "Paris".
inline TestQuiz TextQuiz(int n, int revealMode = 0) {
  TestQuiz quiz;
  quiz.kindByte = 1;
  quiz.revealMode = revealMode;
  const char* cities[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nice", "Nantes"};
  for (int i = 0; i < n; ++i) {
    quiz.questions.push_back({cities[i % 6], "", "Ville num\xE9ro " + std::to_string(i + 1) + " ?",
                              "Bravo " + std::string(cities[i % 6])});
  }
  return quiz;
}

// The same questions as TextQuiz under another kind byte and answer-field count, with "France" as
// every question's second answer, so two-answer quizzes are right with the city then "France".
inline TestQuiz CellQuiz(int kindByte, int n, int answerFields, int revealMode) {
  TestQuiz quiz = TextQuiz(n, revealMode);
  quiz.kindByte = kindByte;
  quiz.answerFields = answerFields;
  for (TestQuestion& q : quiz.questions) q.answer2 = "France";
  return quiz;
}

class Player : public ::testing::Test {
 protected:
  // Each test runs with a fresh temporary folder as its current folder, so the progress file the
  // player writes there starts absent and is removed in TearDown.
  void SetUp() override {
    char pattern[] = "/tmp/ploxa_player_XXXXXX";
    folder_ = ::mkdtemp(pattern);
    char cwd[4096];
    previousFolder_ = ::getcwd(cwd, sizeof cwd);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    // Every box is recorded; a Oui / Non box gets yesNoAnswer, any other box IDOK, so no box ever
    // waits for a user.
    SetMessageBoxHook([this](HWND, std::string_view text, std::string_view caption, UINT type) {
      boxes.push_back({std::string(text), std::string(caption), type});
      return (type & MB_TYPEMASK) == MB_YESNO ? yesNoAnswer : IDOK;
    });
    // Taken last, so Close can check that the player's fonts, brushes and bitmaps all went away
    // again.
    baseline_ = GetGdiObjectCounts();
  }

  // A player still running is closed first so its leak check still runs; every global hook and
  // source is then reset so the next test starts without them, and the old folder is restored
  // before the temporary one is deleted.
  void TearDown() override {
    if (started_) Close();
    SetProgramFileForResources(nullptr);
    SetPictureSource({});
    SetMessageBoxHook({});
    SetShellExecuteHook({});
    ::chdir(previousFolder_.c_str());
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  // Pictures of chosen sizes by resource id, as plain bitmaps.
  void Pictures(std::map<int, std::pair<int, int>> sizes) {
    // The map is copied into the hook; an id not in it gives no picture, and the hook's other two
    // arguments are ignored.
    SetPictureSource([sizes](int id, int, int) -> HBITMAP {
      auto found = sizes.find(id);
      if (found == sizes.end()) return nullptr;
      return CreateCompatibleBitmap(nullptr, found->second.first, found->second.second);
    });
  }

  // Writes the quiz as a program file named name in the temporary folder, then starts the player
  // on it.
  void Start(const TestQuiz& quiz, const std::string& name = "quiz.exe", bool handleMessages = true) {
    program_ = folder_ + "/" + name;
    WriteProgramFile(program_, quiz);
    StartProgram(program_, handleMessages);
  }

  // Without handling messages, the player is as its first frame finds it: not painted yet.
  void StartProgram(const std::string& path, bool handleMessages = true) {
    // started_ is set only once StartPlayer succeeds, so TearDown never closes a player that did
    // not start.
    SetProgramFileForResources(path.c_str());
    ASSERT_TRUE(StartPlayer(GetModuleHandleA(nullptr), windows));
    started_ = true;
    if (handleMessages) PumpMessages(windows.questions);
  }

  // Tests that start several players in a row call this between starts; the GDI counts are
  // compared only after ShutDownPlayer has run.
  void Close() {
    SendMessageA(windows.main, WM_CLOSE, 0, 0);
    PumpMessages();
    ShutDownPlayer(windows);
    started_ = false;
    const GdiObjectCounts after = GetGdiObjectCounts();
    EXPECT_EQ(after.fonts, baseline_.fonts) << "fonts left after shutdown";
    EXPECT_EQ(after.brushes, baseline_.brushes) << "brushes left after shutdown";
    EXPECT_EQ(after.bitmaps, baseline_.bitmaps) << "bitmaps left after shutdown";
  }

  // Back to the panel's left edge: start-up scrolls sideways to the focused first field.
  void ScrollToLeftEdge() const {
    // At most 20 page-left steps, stopping as soon as the position reaches 0.
    for (int i = 0; i < 20 && GetScrollPos(windows.questions, SB_HORZ) > 0; ++i)
      SendMessageA(windows.questions, WM_HSCROLL, SB_PAGELEFT, 0);
  }

  HWND Q(int id) const { return GetDlgItem(windows.questions, id); }
  HWND H(int id) const { return GetDlgItem(windows.header, id); }
  QuizState* Quiz() const { return TheQuizState(); }

  // Where a control stands in its parent's client area.
  static Placement At(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(control), &p);
    return {p.x, p.y, r.right - r.left, r.bottom - r.top};
  }

  // Texts longer than 299 characters come back cut short.
  static std::string Text(HWND control) {
    char text[300];
    GetWindowTextA(control, text, sizeof text);
    return text;
  }

  // Types the text, then runs the player's evaluation for that field directly, so its verdict and
  // effects are in place as soon as this returns.
  void Answer(int field, const std::string& text) {
    SetWindowTextA(Q(field), text.c_str());
    EvaluateAnswer(Quiz(), windows.questions, field);
  }

  // The test's own current folder, where the progress file lives.
  const std::string& Folder() const { return folder_; }

  PlayerWindows windows;
  std::vector<Box> boxes;
  int yesNoAnswer = IDYES;  // what the player answers to a Oui / Non box
  // Path of the program file the last Start wrote.
  std::string program_;

 private:
  std::string folder_;
  std::string previousFolder_;
  GdiObjectCounts baseline_{};
  bool started_ = false;
};

}  // namespace ploxa::test
