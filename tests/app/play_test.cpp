// Playing a quiz offscreen with real key events: answer fields, the folding of
// solved questions, and the progress file read at start and written on close.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaMethod>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "panels/question_panel.h"
#include "tests/app/player_fixture.h"

namespace {

using namespace ploxa::test;

// Returns nullopt when the file cannot be opened, so a case can tell a missing progress file from
// an empty one; the format cases expect "" only where a file must exist with no bytes in it.
std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is closed at the end of this statement and the bytes are in the
// file before the next step reads it; any older content is truncated.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Stands under the answer fields' procedure in place of the edit control's own,
// recording the characters that reach it.
WNDPROC realBaseEditProc = nullptr;
// A function-local static lets the recording procedure, a plain callback with no captures, reach
// the same vector the test reads; the test clears it before each use.
std::vector<WPARAM>& CharsPassedOn() {
  static std::vector<WPARAM> chars;
  return chars;
}
// Records only the character code of each WM_CHAR, then forwards every message unchanged, so the
// field behaves as usual; realBaseEditProc must hold the real procedure before this one is
// installed.
LRESULT CALLBACK RecordingBaseEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) CharsPassedOn().push_back(wParam);
  return CallWindowProcA(realBaseEditProc, field, message, wParam, lParam);
}

// Fixture for typing, focus and progress-file tests; its helpers pump the question panel's
// messages after each action, so assertions see the panel's finished reaction.
class Play : public Player {
 protected:
  // The progress file of a program called quiz.exe.
  std::string ProgressPath() const { return Folder() + "/quiz.txt"; }

  // Starts the player in a window wide enough for every field and the Cacher box
  // to take clicks.
  void Open(const TestQuiz& quiz, const std::string& name = "quiz.exe") {
    // The window is resized without moving it or changing its z-order, then messages are pumped so
    // the panel lays out at 1000 x 500 before the first click.
    Start(quiz, name);
    SetWindowPos(windows.main, nullptr, 0, 0, 1000, 500, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages(windows.questions);
  }

  // Only the vertical bar; tests read it before and after a key to tell whether the panel scrolled
  // up or down.
  int ScrollPosition() const { return GetScrollPos(windows.questions, SB_VERT); }

  // A click in the field, as a player puts the caret there.
  void Focus(int field) {
    // The click lands 3 pixels in from the field's top-left corner, so it still hits a field whose
    // left edge shows only 20 pixels inside the view.
    ClickAt(Q(field), QPoint(3, 3));
    PumpMessages(windows.questions);
  }

  // Sends only the press; tests that check a verdict between press and release call this and
  // Release separately instead of Stroke.
  void Press(int field, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(Q(field), QTest::Press, key, text, mods);
    PumpMessages(windows.questions);
  }
  // A release carries no text, only the key and its modifiers.
  void Release(int field, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(Q(field), QTest::Release, key, {}, mods);
    PumpMessages(windows.questions);
  }
  // Press and release with the same modifiers, each followed by a pump.
  void Stroke(int field, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(field, key, text, mods);
    Release(field, key, mods);
  }

  // Types into the focused field and presses Enter.
  void TypeAnswer(int field, const QString& text) {
    // Focus first, so the click puts the caret in the field before typing; the Enter stroke then
    // judges it on its release.
    Focus(field);
    TypeText(Q(field), text, windows.questions);
    Stroke(field, Qt::Key_Return, "\r");
  }

  // Where the field stands within the panel's client area.
  bool InView(int field) const {
    // Only the vertical extent is checked: a field counts as in view when its top is at or below 0
    // and its bottom at or above the client's bottom edge; horizontal visibility is tested
    // separately.
    RECT client{};
    GetClientRect(windows.questions, &client);
    const Placement p = At(Q(field));
    return p.y >= 0 && p.y + p.height <= client.bottom;
  }
};

// ---- Answer fields -------------------------------------------------------------

TEST_F(Play, EnterJudgesOnReleaseAndInsertsNothing) {
  // In these text quizzes field 400n's verdict label is 500n, so 5001 judges field 4001.
  Open(TextQuiz(3));
  Focus(4001);
  TypeText(Q(4001), "paris", windows.questions);
  // Only the press is sent here, so the verdict must still read "?" until the release below.
  Press(4001, Qt::Key_Return, "\r");
  EXPECT_EQ(Text(Q(5001)), "?") << "a plain Enter judges on its release";
  Release(4001, Qt::Key_Return);
  EXPECT_EQ(Text(Q(5001)), "BRAVO");
  EXPECT_EQ(Text(Q(4001)), "paris");
  EXPECT_EQ(GetFocus(), Q(4001));

  // The edit control drops control characters itself, so what the field's own
  // procedure decides is seen below it: a base procedure that records them.
  realBaseEditProc = PanelValues().baseEditProc;
  // The field's procedure is pointed at the recorder so that characters it passes on can be
  // counted; the real procedure is put back at the end of the test, which uses only EXPECTs so
  // that line is reached.
  PanelValues().baseEditProc = &RecordingBaseEditProc;
  CharsPassedOn().clear();
  // Carriage return, tab and NUL are sent straight to the field; each must return 0 and leave
  // "paris" as it was.
  for (WPARAM c : {WPARAM{'\r'}, WPARAM{'\t'}, WPARAM{0}}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(SendMessageA(Q(4001), WM_CHAR, c, 0), 0);
    EXPECT_EQ(Text(Q(4001)), "paris");
  }
  // None of the three reached the edit control below the field's procedure.
  EXPECT_EQ(CharsPassedOn(), std::vector<WPARAM>{}) << "Tab, Enter and NUL characters are consumed";
  SendMessageA(Q(4001), WM_CHAR, 's', 0);
  // An ordinary letter goes on and is appended, giving "pariss".
  EXPECT_EQ(CharsPassedOn(), std::vector<WPARAM>{'s'}) << "other characters go on to the edit control";
  EXPECT_EQ(Text(Q(4001)), "pariss");
  PanelValues().baseEditProc = realBaseEditProc;
}

// Alt goes down first and Enter is pressed with Alt held; the verdict is read before either key is
// released.
TEST_F(Play, AltEnterJudgesOnPress) {
  Open(TextQuiz(3));
  Focus(4002);
  TypeText(Q(4002), "Lyno", windows.questions);
  Press(4002, Qt::Key_Alt, {}, Qt::AltModifier);
  Press(4002, Qt::Key_Return, "\r", Qt::AltModifier);
  // "Lyno" holds the letters of the right answer in another order, so it is judged an anagram and
  // the counter stays at 0 / 3.
  EXPECT_EQ(Text(Q(5002)), "Anagramme") << "judged while Enter is still down";
  Release(4002, Qt::Key_Return, Qt::AltModifier);
  Release(4002, Qt::Key_Alt);
  EXPECT_EQ(Text(Q(4002)), "Lyno");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 0 / 3");
}

// Typing alone leaves the verdict at "?"; moving the focus to another field is what judges the one
// left.
TEST_F(Play, LeavingAFieldJudgesItAndFocusSelectsTheText) {
  Open(TextQuiz(3));
  Focus(4001);
  TypeText(Q(4001), "Bordeaux", windows.questions);
  EXPECT_EQ(Text(Q(5001)), "?");
  Focus(4002);
  EXPECT_EQ(Text(Q(5001)), "FAUX") << "clicking another field judges the one left";
  SetFocus(Q(4001));
  PumpMessages(windows.questions);
  // EM_GETSEL fills start and end: 0 to 8 is the whole of "Bordeaux", which the focus selected.
  DWORD start = 0, end = 0;
  SendMessageA(Q(4001), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 8u) << "the whole text is selected when the field gets the focus";
  // Because the whole text is selected, typing replaces it rather than appending.
  TypeText(Q(4001), "Paris", windows.questions);
  EXPECT_EQ(Text(Q(4001)), "Paris") << "typing replaces the selection";
}

// With 40 questions the panel cannot show every field, so some fields lie below the view.
TEST_F(Play, TabScrollsOnlyToAFieldOutOfView) {
  Open(TextQuiz(40));
  // The last field wholly in view, then the next one just below the panel.
  int last = 4001;
  while (InView(last + 1)) ++last;
  // These bounds make sure a few fields show and the one after the last shown exists among the 40,
  // so the scrolling step has a field below the view to move onto.
  ASSERT_GT(last, 4003);
  ASSERT_LT(last, 4030);

  // One Tab or Shift+Tab move: the field it starts from, the field that must get the focus, and
  // whether the vertical position must grow.
  struct Step {
    const char* name;
    Qt::KeyboardModifiers mods;
    int from, to;
    bool scrolls;
  };
  const std::vector<Step> steps = {
      {"onto a visible field", Qt::NoModifier, 4001, 4002, false},
      {"onto the field below the view", Qt::NoModifier, last, last + 1, true},
      {"Shift+Tab back onto a visible field", Qt::ShiftModifier, last + 1, last, false},
  };
  // Each step sets the focus directly, records the position, holds Shift when the step needs it,
  // strokes Tab or Backtab, and releases Shift on the field the focus moved to.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    SetFocus(Q(s.from));
    PumpMessages(windows.questions);
    const int before = ScrollPosition();
    if (s.mods & Qt::ShiftModifier) Press(s.from, Qt::Key_Shift, {}, s.mods);
    Stroke(s.from, s.mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, "\t", s.mods);
    if (s.mods & Qt::ShiftModifier) Release(s.to, Qt::Key_Shift);
    EXPECT_EQ(GetFocus(), Q(s.to));
    EXPECT_TRUE(InView(s.to)) << "field " << s.to << " at " << At(Q(s.to));
    if (s.scrolls) {
      EXPECT_GT(ScrollPosition(), before);
    } else {
      EXPECT_EQ(ScrollPosition(), before);
    }
    // Tab moves the focus without inserting a tab character into the field reached.
    EXPECT_EQ(Text(Q(s.to)).find('\t'), std::string::npos);
  }

  // From the bottom of the quiz back to the top with Shift+Tab.
  SendMessageA(windows.questions, WM_VSCROLL, SB_BOTTOM, 0);
  // After scrolling to the bottom, field 4001 is above the view; Shift+Tab from 4002 must bring
  // the panel back up to it.
  SetFocus(Q(4002));
  PumpMessages(windows.questions);
  ASSERT_FALSE(InView(4001));
  Press(4002, Qt::Key_Shift, {}, Qt::ShiftModifier);
  Stroke(4002, Qt::Key_Backtab, "\t", Qt::ShiftModifier);
  // Shift is released on 4001 because the focus is there by then.
  Release(4001, Qt::Key_Shift);
  EXPECT_EQ(GetFocus(), Q(4001));
  EXPECT_TRUE(InView(4001)) << At(Q(4001));
}

// The window is placed at two screen positions; the Tab from 4019 to 4020 must give the same focus
// and the same in-view result at both, so the scroll decision does not depend on where the window
// stands on screen.
TEST_F(Play, TabFollowsTheFieldWhereverTheWindowStands) {
  Open(TextQuiz(40));
  for (const POINT where : {POINT{0, 0}, POINT{700, 500}}) {
    // The x coordinate alone tells the two placements apart in the trace.
    SCOPED_TRACE(where.x);
    SetWindowPos(windows.main, nullptr, where.x, where.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(windows.questions, WM_VSCROLL, SB_TOP, 0);
    SetFocus(Q(4019));
    PumpMessages(windows.questions);
    Stroke(4019, Qt::Key_Tab, "\t");
    EXPECT_EQ(GetFocus(), Q(4020));
    EXPECT_TRUE(InView(4020)) << At(Q(4020));
  }
}

// The text rows put their answer fields at x 610, further right than the
// window the player opens (544 x 375) shows: whichever way a field takes the
// focus, the panel scrolls sideways to it, its bar in step.
TEST_F(Play, TheFocusedFieldIsScrolledIntoViewSideways) {
  // Start rather than Open, so the window keeps the size it opens with, which the next asserts pin
  // down.
  Start(TextQuiz(40));
  RECT window{}, client{};
  GetWindowRect(windows.main, &window);
  ASSERT_EQ(window.right - window.left, 544);
  ASSERT_EQ(window.bottom - window.top, 375);
  GetClientRect(windows.questions, &client);
  // The horizontal bar's position, which equals how far the content has moved left.
  auto sideways = [&] { return GetScrollPos(windows.questions, SB_HORZ); };
  // Where the field stands in the panel's content, and whether it is wholly in view.
  auto contentLeft = [&](int field) { return At(Q(field)).x + sideways(); };
  auto inViewSideways = [&](int field) {
    const Placement p = At(Q(field));
    return p.x >= 0 && p.x + p.width <= client.right;
  };
  // Confirms that at position 0 the field's right edge lies past the view, so every case below has
  // something to scroll.
  ASSERT_GT(contentLeft(4001) + At(Q(4001)).width, client.right) << "the field lies beyond the view at position 0";
  // Pages left until the bar reaches 0, then steps right a line at a time until it reaches or
  // passes the position asked for, so the result may overshoot by less than one line.
  auto scrollSideways = [&](int position) {
    while (sideways() > 0) SendMessageA(windows.questions, WM_HSCROLL, SB_PAGELEFT, 0);
    while (sideways() < position) SendMessageA(windows.questions, WM_HSCROLL, SB_LINERIGHT, 0);
    PumpMessages(windows.questions);
  };

  // At start the first field has the focus and is already wholly in view both ways, with no
  // vertical scrolling.
  EXPECT_EQ(GetFocus(), Q(4001)) << "the first field has the focus at start";
  EXPECT_TRUE(inViewSideways(4001)) << "at start: " << At(Q(4001));
  EXPECT_TRUE(InView(4001));
  EXPECT_EQ(ScrollPosition(), 0);

  // One way of moving the focus, the horizontal position set beforehand, and the field that must
  // end up focused and in view.
  struct Case {
    const char* name;
    int scrolledTo;                  // horizontal position before the focus moves
    std::function<void()> moveFocus;
    int focused;
  };
  // For the half-in-view click the position is the field's content x minus the client width plus
  // 20, which puts its left edge 20 pixels inside the view's right edge; F1 is pressed in 4003,
  // which the previous case focused.
  const std::vector<Case> cases = {
      {"Tab onto the next field", 0, [&] { Stroke(4001, Qt::Key_Tab, "\t"); }, 4002},
      {"a click in a field half in view", contentLeft(4003) - client.right + 20, [&] { Focus(4003); }, 4003},
      {"F1, whose focus moves end in its own field", 0, [&] { Stroke(4003, Qt::Key_F1); }, 4003},
      {"SetFocus", 0, [&] { SetFocus(Q(4001)); PumpMessages(windows.questions); }, 4001},
  };
  // Each case starts from its own horizontal position, and the ASSERT checks that the field really
  // is out of view before the focus moves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scrollSideways(c.scrolledTo);
    ASSERT_FALSE(inViewSideways(c.focused)) << At(Q(c.focused));
    const int vertical = ScrollPosition();
    c.moveFocus();
    EXPECT_EQ(GetFocus(), Q(c.focused));
    EXPECT_TRUE(inViewSideways(c.focused)) << At(Q(c.focused));
    // The field's content position is still 610 after scrolling: the controls moved by exactly the
    // bar's change.
    EXPECT_EQ(contentLeft(c.focused), 610) << "the content moved exactly as far as the bar";
    // Every field here is already in view vertically, so the vertical position must not change.
    EXPECT_EQ(ScrollPosition(), vertical) << "a field in view vertically scrolls nothing up or down";
  }

  // Tab onto a field below the view: the panel follows both ways.
  int last = 4001;
  while (InView(last + 1)) ++last;
  // The field after the last one in view must be among the 40, or the Tab below would have nowhere
  // to go.
  ASSERT_LT(last, 4030);
  SetFocus(Q(last));
  PumpMessages(windows.questions);
  scrollSideways(0);
  // Starting at horizontal position 0 and moving onto a field below the view, the panel must
  // scroll both down and sideways.
  Stroke(last, Qt::Key_Tab, "\t");
  EXPECT_EQ(GetFocus(), Q(last + 1));
  EXPECT_GT(ScrollPosition(), 0);
  EXPECT_TRUE(InView(last + 1)) << At(Q(last + 1));
  EXPECT_TRUE(inViewSideways(last + 1)) << At(Q(last + 1));

  // A field already in view does not move the view sideways.
  const int before = sideways();
  // The next field already lies in view sideways, so the horizontal position stays as it was.
  Stroke(last + 1, Qt::Key_Tab, "\t");
  EXPECT_EQ(GetFocus(), Q(last + 2));
  EXPECT_EQ(sideways(), before);
}

// PARIS, Marseille and Toulouse are judged right and Lille wrong, giving 3 / 5 before F1 is
// pressed.
TEST_F(Play, F1CopiesTheAnswerIntoEveryFieldNotYetRight) {
  TestQuiz quiz = TextQuiz(5);
  Open(quiz);
  const std::vector<std::pair<int, QString>> typed = {
      {4001, "PARIS"}, {4002, "Lille"}, {4003, "Marseille"}, {4004, "Toulouse"}};
  for (const auto& [field, text] : typed) TypeAnswer(field, text);
  ASSERT_EQ(Text(H(COUNTER_LABEL_ID)), " 3 / 5");
  Focus(4001);
  // F1 in a field already right copies its text, as typed, into the fields not yet right: 4002
  // (wrong) and 4005 (empty) get "PARIS" and are judged, while right fields keep their text.
  Stroke(4001, Qt::Key_F1);

  const std::vector<std::pair<int, std::string>> texts = {
      {4001, "PARIS"}, {4002, "PARIS"}, {4003, "Marseille"}, {4004, "Toulouse"}, {4005, "PARIS"}};
  for (const auto& [field, text] : texts) EXPECT_EQ(Text(Q(field)), text) << field;
  EXPECT_EQ(Text(Q(5002)), "FAUX") << "the fields that got the text are judged";
  EXPECT_EQ(Text(Q(5005)), "FAUX");
  EXPECT_EQ(Text(Q(5001)), "BRAVO");
  EXPECT_EQ(GetFocus(), Q(4001));
  // The copies are judged wrong, so the count of right answers is unchanged.
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 3 / 5");
}

// Only 4003 is right before F1; 4002 holds "Lyon" that has not been judged yet.
TEST_F(Play, F1InAFieldNotYetRightCopiesItsAnswerAndJudgesItToo) {
  Open(TextQuiz(4));
  TypeAnswer(4003, "Marseille");
  Focus(4002);
  TypeText(Q(4002), "Lyon", windows.questions);
  ASSERT_EQ(Text(Q(5002)), "?") << "typed, not judged yet";
  // F1 copies "Lyon" into 4001 and 4004, the fields not yet right, and judges 4002 itself, which
  // is right, so the counter goes from 1 to 2.
  Stroke(4002, Qt::Key_F1);

  const std::vector<std::pair<int, std::string>> texts = {
      {4001, "Lyon"}, {4002, "Lyon"}, {4003, "Marseille"}, {4004, "Lyon"}};
  for (const auto& [field, text] : texts) EXPECT_EQ(Text(Q(field)), text) << field;
  const std::vector<std::pair<int, std::string>> verdicts = {
      {5001, "FAUX"}, {5002, "BRAVO"}, {5003, "BRAVO"}, {5004, "FAUX"}};
  for (const auto& [label, verdict] : verdicts) EXPECT_EQ(Text(Q(label)), verdict) << label;
  EXPECT_EQ(GetFocus(), Q(4002));
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 2 / 4");
}

// F2 writes each field's current text as a CRLF line, even "Ly" still being typed and the empty
// third field, and judges nothing.
TEST_F(Play, F2SavesTheTextsAsTheyStand) {
  Open(TextQuiz(3));
  TypeAnswer(4001, "Paris");
  Focus(4002);
  TypeText(Q(4002), "Ly", windows.questions);
  Stroke(4002, Qt::Key_F2);
  EXPECT_EQ(ReadBytes(ProgressPath()), "Paris\r\nLy\r\n\r\n");
  EXPECT_EQ(Text(Q(5002)), "?") << "F2 judges nothing";
  EXPECT_EQ(GetFocus(), Q(4002));
  TypeText(Q(4002), "on", windows.questions);
  EXPECT_EQ(Text(Q(4002)), "Lyon") << "typing goes on after the save";
}

// Ninety questions give a content several pages tall; the page size is read from the bar itself.
TEST_F(Play, ArrowAndPageKeysScrollAPage) {
  Open(TextQuiz(90));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(windows.questions, SB_VERT, &info);
  const int page = static_cast<int>(info.nPage);
  // A page over 100 makes a single-line step tell apart from a page step.
  ASSERT_GT(page, 100);
  Focus(4001);
  // Down and PageDown each move one page forward and Up and PageUp one page back, so the position
  // runs page, 2 x page, page, 0; the focus stays in the field.
  const std::vector<std::pair<Qt::Key, int>> keys = {
      {Qt::Key_Down, page}, {Qt::Key_PageDown, 2 * page}, {Qt::Key_Up, page}, {Qt::Key_PageUp, 0}};
  for (const auto& [key, position] : keys) {
    SCOPED_TRACE(key);
    Stroke(4001, key);
    EXPECT_EQ(ScrollPosition(), position);
  }
  EXPECT_EQ(GetFocus(), Q(4001));
}

// ---- Folding --------------------------------------------------------------------

struct Shown {
  // Where a control stands and whether it is visible at the moment of a snapshot.
  Placement at;
  bool visible;
};

// Fixture for the Cacher box, which folds solved questions: it compares each control's place and
// visibility before and after each step.
class Fold : public Play {
 protected:
  // Clicks the box 4, 8 pixels in from its corner; the tests check its resulting state with
  // BM_GETCHECK.
  void TickCacher() {
    ClickAt(H(HIDE_BOX_ID), QPoint(4, 8));
    PumpMessages(windows.questions);
  }

  // Every control that folding may move or hide, by a name that says what it is.
  std::map<std::string, HWND> Controls(int n) const {
    // Every name ends in a number that OfQuestions reads back: the question for cells, numbers and
    // reveals, the control id for fields and verdicts, and the row then the label for answer
    // labels.
    std::map<std::string, HWND> controls;
    const int answers = AnswersPerQuestion(Quiz()->answersPerQuestion);
    for (int q = 1; q <= n; ++q) {
      const std::string s = std::to_string(q);
      controls["cell " + s] = Q(PICTURE_CELL_ID + q);
      controls["number " + s] = Q(NUMBER_LABEL_ID + q);
      // Reveal labels exist only in some reveal modes, so they are listed only when present.
      if (Q(REVEAL_LABEL_ID + q) != nullptr) controls["reveal " + s] = Q(REVEAL_LABEL_ID + q);
      for (int k = 1; k <= answers; ++k) {
        const int field = AnswerFieldId(q, k, answers);
        controls["field " + std::to_string(field)] = Q(field);
        controls["verdict " + std::to_string(VerdictLabelId(field))] = Q(VerdictLabelId(field));
      }
    }
    // Answer labels are kept per row in the panel's values, one list per row.
    const auto& rows = PanelValues().answerLabels;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t k = 0; k < rows[r].size(); ++k) {
        controls["answer label " + std::to_string(r + 1) + "." + std::to_string(k + 1)] = rows[r][k];
      }
    }
    return controls;
  }

  // Maps each named control to its placement and visibility at this moment.
  std::map<std::string, Shown> Snapshot(int n) const {
    std::map<std::string, Shown> shot;
    for (const auto& [name, hwnd] : Controls(n)) shot[name] = {At(hwnd), IsWindowVisible(hwnd) != 0};
    return shot;
  }

  // Every control stands where `before` had it, moved by the distance that
  // `moved` gives for its name, shown when `shown` says so (given whether it was).
  void ExpectMoved(const char* step, const std::map<std::string, Shown>& before, const std::map<std::string, Shown>& now,
                   const std::function<int(const std::string&)>& moved,
                   const std::function<bool(const std::string&, bool)>& shown) {
    // Both snapshots must name the same controls; a control's expected placement is its old one
    // with only y shifted by moved(name), so x, width and height must not change.
    ASSERT_EQ(before.size(), now.size());
    for (const auto& [name, was] : before) {
      const Shown& is = now.at(name);
      Placement expected = was.at;
      expected.y += moved(name);
      EXPECT_EQ(is.at, expected) << name << " " << step;
      EXPECT_EQ(is.visible, shown(name, was.visible)) << name << " " << step;
    }
  }
};

// Reads the number after the last blank and checks whether the control belongs to one of the
// questions.
bool OfQuestions(const std::string& name, std::initializer_list<int> questions, int answers) {
  const std::size_t blank = name.rfind(' ');
  const int number = std::stoi(name.substr(blank + 1));
  for (int q : questions) {
    if (name.rfind("cell ", 0) == 0 || name.rfind("number ", 0) == 0 || name.rfind("reveal ", 0) == 0) {
      if (number == q) return true;
    } else if (name.rfind("field ", 0) == 0 || name.rfind("verdict ", 0) == 0) {
      // A verdict's id minus VERDICT_OFFSET gives its field's id, which QuestionOfField maps to a
      // question.
      const int field = name.rfind("verdict ", 0) == 0 ? number - VERDICT_OFFSET : number;
      if (QuestionOfField(field, answers) == q) return true;
    } else if (name.rfind("answer label ", 0) == 0) {
      // Row r's labels stand beside its first question.
      const int row = std::stoi(name.substr(std::string("answer label ").size()));
      // Rows hold three questions, so row r starts at question 3(r - 1) + 1: row 2 at question 4.
      if (3 * (row - 1) + 1 == q) return true;
    }
  }
  return false;
}

// One reveal setup for the folding test, with how far the rows below shift once the first row is
// gone.
struct FoldCase {
  const char* name;
  int answers;
  int revealMode;
  int collapse;  // how far the rows below move when the first row collapses
};

// Pictures 401 to 403 form the first row and 401 is the tallest at 200, which sets that row's
// height.
TEST_F(Fold, FoldingThenUnfoldingRestoresEveryControl) {
  const std::vector<FoldCase> cases = {
      {"one answer, no reveal", 1, 0, 200},
      {"two answers, reveal texts", 2, 2, 265},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pictures({{401, {260, 200}}, {402, {200, 150}}, {403, {100, 100}},
              {404, {260, 120}}, {405, {120, 120}}, {406, {260, 90}}});
    Open(CellQuiz(2, 6, c.answers, c.revealMode));
    ASSERT_EQ(Quiz()->rowHeights[0], 200);
    // Answers a question right; with two answers per question the second field gets "France".
    auto answer = [&](int q) {
      const int first = AnswerFieldId(q, 1, c.answers);
      Answer(first, FindQuestion(Quiz(), q - 1)->answer1);
      if (c.answers == 2) Answer(first + 1, "France");
    };
    const auto start = Snapshot(6);
    const int height = Quiz()->contentHeight;
    answer(1);
    answer(2);
    const auto solved = Snapshot(6);
    const bool texts = c.revealMode == 2;
    // Answering moves nothing; the only controls that appear are the reveal labels of questions 1
    // and 2, and those only in reveal mode 2.
    ExpectMoved("answered", start, solved, [](const std::string&) { return 0; },
                [&](const std::string& name, bool was) {
                  return was || (texts && (name == "reveal 1" || name == "reveal 2"));
                });

    // Folding questions 1 and 2 moves their number, fields and verdicts up by the row height, 200,
    // and hides their cells and reveals; the row stays because question 3 is unsolved, so the
    // content height is unchanged.
    TickCacher();
    ASSERT_EQ(SendMessageA(H(HIDE_BOX_ID), BM_GETCHECK, 0, 0), BST_CHECKED);
    ExpectMoved(
        "two folded", solved, Snapshot(6),
        [&](const std::string& name) {
          // The row's answer labels stay while its third question is still there.
          const bool shifted = OfQuestions(name, {1, 2}, c.answers) && name.rfind("cell", 0) != 0 &&
                               name.rfind("reveal", 0) != 0 && name.rfind("answer label", 0) != 0;
          return shifted ? -200 : 0;
        },
        [&](const std::string& name, bool was) {
          return was && name != "cell 1" && name != "cell 2" && name != "reveal 1" && name != "reveal 2";
        });
    EXPECT_EQ(Quiz()->contentHeight, height);

    // Solving question 3 empties the first row: every control below shifts up by the case's
    // collapse distance, 200 or 265, and the first row's cells and reveals stay hidden.
    answer(3);
    ExpectMoved(
        "row collapsed", solved, Snapshot(6),
        [&](const std::string& name) {
          const bool cellOrReveal = name.rfind("cell", 0) == 0 || name.rfind("reveal", 0) == 0;
          if (OfQuestions(name, {1, 2, 3}, c.answers)) {
            // The collapsed row's answer labels stay beside its fields.
            return cellOrReveal ? 0 : -200;
          }
          return -c.collapse;
        },
        [&](const std::string& name, bool was) {
          const bool cellOrReveal = name.rfind("cell", 0) == 0 || name.rfind("reveal", 0) == 0;
          return was && !(cellOrReveal && OfQuestions(name, {1, 2, 3}, c.answers));
        });
    // The content shrinks by the same distance, and the bar's maximum follows it: height minus
    // collapse minus 2.
    EXPECT_EQ(Quiz()->contentHeight, height - c.collapse);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(windows.questions, SB_VERT, &info);
    EXPECT_EQ(info.nMax, height - c.collapse - 2) << "the scroll range follows the content";

    // Unticking puts every control back where it was once answered; in reveal mode 2 the reveal of
    // question 3, solved while folded, now shows too.
    TickCacher();
    ASSERT_EQ(SendMessageA(H(HIDE_BOX_ID), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    const auto unfolded = Snapshot(6);
    ExpectMoved("unfolded", solved, unfolded, [](const std::string&) { return 0; },
                [&](const std::string& name, bool was) { return was || (texts && name == "reveal 3"); });
    EXPECT_EQ(Quiz()->contentHeight, height);
    Close();
  }
}

// Five questions make a last row of two; solving both while folded must leave the content height
// unchanged because that row never collapses.
TEST_F(Fold, ALastRowOfFewerThanThreeNeverCollapses) {
  Pictures({{401, {260, 200}}, {404, {260, 100}}});
  Open(CellQuiz(2, 5, 1, 0));
  TickCacher();
  const int height = Quiz()->contentHeight;
  Answer(4004, "Toulouse");
  Answer(4005, "Nice");
  EXPECT_EQ(Quiz()->contentHeight, height);
  EXPECT_EQ(Quiz()->questionStates[4], 1);
  EXPECT_EQ(Quiz()->questionStates[5], 1);
  // The solved question's cell is hidden while folded and shown again once the box is unticked,
  // when its state returns to 0.
  EXPECT_FALSE(IsWindowVisible(Q(9904)));
  TickCacher();
  EXPECT_TRUE(IsWindowVisible(Q(9904)));
  EXPECT_EQ(Quiz()->questionStates[4], 0);
}

// Reveal mode 2 with the box ticked before any answer.
TEST_F(Fold, RevealLabelsStayHiddenWhileFoldedAndComeBackOnlyWhenEarned) {
  Pictures({{401, {260, 200}}});
  Open(CellQuiz(2, 3, 1, 2));
  TickCacher();
  Answer(4001, "Paris");
  EXPECT_EQ(Text(Q(5001)), "BRAVO");
  EXPECT_FALSE(IsWindowVisible(Q(8001))) << "folded at once, its reveal label too";
  // A wrong answer then the right one again while folded still leaves the reveal hidden.
  Answer(4001, "Pari");
  Answer(4001, "Paris");
  EXPECT_FALSE(IsWindowVisible(Q(8001))) << "solving again while folded shows nothing";

  Answer(4002, "Lyon");
  // Question 2 was solved once and keeps that state after a wrong answer, so it stays folded, but
  // its reward is not earned.
  Answer(4002, "Lyonnais");  // solved stays set: question 2 stays folded without its reward
  EXPECT_EQ(Quiz()->questionStates[2], 1);
  EXPECT_FALSE(IsWindowVisible(Q(8002)));

  TickCacher();
  EXPECT_TRUE(IsWindowVisible(Q(8001))) << "question 1 is complete";
  EXPECT_FALSE(IsWindowVisible(Q(8002))) << "question 2 is not";
  EXPECT_FALSE(IsWindowVisible(Q(8003))) << "question 3 was never folded";
}

// In mode 4 a reveal shows only once every question is right, even after unfolding.
TEST_F(Fold, InMode4UnfoldingShowsRewardsOnlyOnceEveryAnswerIsRight) {
  Pictures({{401, {260, 200}}});
  Open(CellQuiz(2, 2, 1, 4));
  TickCacher();
  Answer(4001, "Paris");
  TickCacher();
  EXPECT_TRUE(IsWindowVisible(Q(9901)));
  EXPECT_FALSE(IsWindowVisible(Q(8001))) << "question 2 is not right yet";

  TickCacher();
  Answer(4002, "Lyon");
  // With both questions right while folded, the reveals stay hidden until the box is unticked.
  EXPECT_EQ(Quiz()->allSolved, 1);
  EXPECT_FALSE(IsWindowVisible(Q(8001)));
  EXPECT_FALSE(IsWindowVisible(Q(8002)));
  TickCacher();
  EXPECT_TRUE(IsWindowVisible(Q(8001)));
  EXPECT_TRUE(IsWindowVisible(Q(8002)));
}

// ---- Progress file --------------------------------------------------------------

TEST_F(Play, RestoredRightAnswersShowVerdictsRewardsCounterAndCode) {
  // The progress file has three lines: right, close to right, and right with leading blanks in
  // capitals.
  Pictures({{401, {100, 100}}, {10403, {120, 80}}});
  WriteBytes(ProgressPath(), "Paris\r\nLyo\r\n  MARSEILLE\r\n");
  Open(CellQuiz(2, 3, 1, 3));
  EXPECT_EQ(Text(Q(4001)), "Paris");
  EXPECT_EQ(Text(Q(5001)), "BRAVO");
  // "Lyo" is judged close to "Lyon", a verdict other than right or wrong.
  EXPECT_EQ(Text(Q(5002)), "Quasiment");
  EXPECT_EQ(Text(Q(5003)), "BRAVO");
  EXPECT_TRUE(IsWindowVisible(Q(8001)));
  EXPECT_FALSE(IsWindowVisible(Q(8002)));
  EXPECT_TRUE(IsWindowVisible(Q(8003))) << "blanks around are forgiven, the reward too";
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 2 / 3");
  // The counter and code both follow the two restored right answers.
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "code 2");
  EXPECT_EQ(PixelAt(Q(5001), QPoint(3, 3)), QColor(0, 255, 0));
  // Verdict labels are painted green when right and with this other colour when close.
  EXPECT_EQ(PixelAt(Q(5002), QPoint(3, 3)), QColor(255, 203, 38));
}

TEST_F(Play, RestoredRightAnswersPutTheRevealPictureInTheirCells) {
  // Modes 1 and 3 both put the reveal picture in a cell restored as right.
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    Pictures({{401, {100, 100}}, {402, {100, 100}}, {10401, {120, 80}}, {10402, {120, 80}}});
    WriteBytes(ProgressPath(), "Paris\r\nLyo\r\n");
    Open(CellQuiz(2, 3, 1, mode));
    auto cellWidth = [&](int n) {
      // A cell's width is read from the bitmap the cell holds, so 120 means the reveal picture and
      // 100 the question's own.
      return PictureSize(reinterpret_cast<HBITMAP>(SendMessageA(Q(9900 + n), STM_GETIMAGE, IMAGE_BITMAP, 0))).width;
    };
    EXPECT_EQ(cellWidth(1), 120) << "question 1 was restored right: its reveal picture";
    EXPECT_EQ(cellWidth(2), 100) << "question 2 was not: its own picture";
    Close();
  }
}

// The close writes every field's text, including "Nancy" never judged; the next start judges each
// line as it reads it.
TEST_F(Play, AnswersTypedComeBackAfterARestart) {
  Open(TextQuiz(3));
  TypeAnswer(4001, "Paris");
  TypeAnswer(4002, "Lyno");
  Focus(4003);
  TypeText(Q(4003), "Nancy", windows.questions);
  Close();
  EXPECT_EQ(ReadBytes(ProgressPath()), "Paris\r\nLyno\r\nNancy\r\n");
  Open(TextQuiz(3));
  const std::vector<std::pair<int, std::string>> verdicts = {
      {5001, "BRAVO"}, {5002, "Anagramme"}, {5003, "FAUX"}};
  for (const auto& [label, verdict] : verdicts) EXPECT_EQ(Text(Q(label)), verdict) << label;
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 1 / 3");
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "code 1");
}

// One start-and-close round of the progress file: what it holds before, what the fields show, and
// what it holds after.
struct FormatCase {
  const char* name;
  TestQuiz quiz;
  std::optional<std::string> before;  // no file when empty
  std::vector<std::string> fields;    // the texts at start, from field 4001 on
  std::string after;                  // the file once the window is closed
};

// Each case starts from its own file, checks every field's text, then closes and compares the file
// written.
TEST_F(Play, ProgressFileFormat) {
  const std::string long200(200, 'L');
  // 250 a's then 50 b's: a cut at 259 keeps the 250 a's and the first 9 b's, so the cut point
  // shows in the result.
  const std::string long300 = std::string(250, 'a') + std::string(50, 'b');
  const std::vector<FormatCase> cases = {
      {"missing file", TextQuiz(3), std::nullopt, {"", "", ""}, "\r\n\r\n\r\n"},
      {"empty file", TextQuiz(3), "", {"", "", ""}, "\r\n\r\n\r\n"},
      {"the player's own file", TextQuiz(3), "Paris\r\n\r\nMarseille\r\n", {"Paris", "", "Marseille"},
       "Paris\r\n\r\nMarseille\r\n"},
      {"two answers: lines 3 and 4 are question 2's", CellQuiz(2, 2, 2, 0), "Paris\r\nFrance\r\nLyon\r\nBelgique\r\n",
       {"Paris", "France", "Lyon", "Belgique"}, "Paris\r\nFrance\r\nLyon\r\nBelgique\r\n"},
      {"lines ended by LF alone", TextQuiz(3), "Paris\nLyon\nMarseille\n", {"Paris", "Lyon", "Marseille"},
       "Paris\r\nLyon\r\nMarseille\r\n"},
      {"mixed endings, last line unended", TextQuiz(3), "Paris\nLyon\r\nMarseille", {"Paris", "Lyon", "Marseille"},
       "Paris\r\nLyon\r\nMarseille\r\n"},
      {"bytes between CR and LF are skipped", TextQuiz(2), "Paris\rxyz\nLyon\r\n", {"Paris", "Lyon"},
       "Paris\r\nLyon\r\n"},
      {"fewer lines than fields", TextQuiz(3), "Paris\r\n", {"Paris", "", ""}, "Paris\r\n\r\n\r\n"},
      {"more lines than fields: the others are kept", TextQuiz(2), "a\r\nb\r\nc\r\nd\r\n", {"a", "b"},
       "a\r\nb\r\nc\r\nd\r\n"},
      {"a line past the typing limit is shown whole", CellQuiz(2, 2, 1, 0), long200 + "\r\nLyon\r\n",
       {long200, "Lyon"}, long200 + "\r\nLyon\r\n"},
      {"a line past 259 bytes is cut there", TextQuiz(2), long300 + "\r\nLyon\r\n", {long300.substr(0, 259), "Lyon"},
       long300.substr(0, 259) + "\r\nLyon\r\n"},
      {"a zero byte ends a line", TextQuiz(2), std::string("Pa\0ris\r\nLyon\r\n", 13), {"Pa", "Lyon"},
       "Pa\r\nLyon\r\n"},
      {"code page 1252 bytes", TextQuiz(2), "Orl\xE9" "ans\r\n\xC9vry\r\n", {"Orl\xE9" "ans", "\xC9vry"},
       "Orl\xE9" "ans\r\n\xC9vry\r\n"},
      {"no questions: the file's lines are kept", TextQuiz(0), "x\r\n", {}, "x\r\n"},
      {"no questions, no file: an empty file", TextQuiz(0), std::nullopt, {}, ""},
  };
  // The file is removed first so no earlier case's file is read; a case with no file leaves it
  // absent.
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(ProgressPath().c_str());
    if (c.before) WriteBytes(ProgressPath(), *c.before);
    Open(c.quiz);
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      // Fields are found by their order, so two-answer quizzes are checked field by field.
      const int field = NthAnswerFieldId(1 + static_cast<int>(i));
      EXPECT_EQ(Text(Q(field)), c.fields[i]) << "field " << field;
    }
    Close();
    EXPECT_EQ(ReadBytes(ProgressPath()), c.after);
  }
}

// With field 4002 destroyed, its line "Lyon" read at start is written back unchanged while 4001's
// new text is saved.
TEST_F(Play, AFieldThatIsGoneKeepsTheLineReadForIt) {
  WriteBytes(ProgressPath(), "Paris\r\nLyon\r\nMarseille\r\n");
  Open(TextQuiz(3));
  DestroyWindow(Q(4002));
  ASSERT_EQ(Q(4002), nullptr);
  SetWindowTextA(Q(4001), "Pau");
  Close();
  EXPECT_EQ(ReadBytes(ProgressPath()), "Pau\r\nLyon\r\nMarseille\r\n");
}

// The Save button writes the current texts at once.
TEST_F(Play, TheSaveButtonSavesAndADestroyWithoutCloseDoesNot) {
  Open(TextQuiz(2));
  SetWindowTextA(Q(4001), "Paris");
  ClickAt(H(SAVE_BUTTON_ID), QPoint(5, 5));
  PumpMessages(windows.questions);
  EXPECT_EQ(ReadBytes(ProgressPath()), "Paris\r\n\r\n");

  SetWindowTextA(Q(4002), "Lyon");
  // WM_DESTROY sent without a close leaves the file as the last save wrote it, without "Lyon".
  SendMessageA(windows.main, WM_DESTROY, 0, 0);
  PumpMessages();
  EXPECT_EQ(ReadBytes(ProgressPath()), "Paris\r\n\r\n");
}

// Two close requests queued before the loop ends (a double click on the close
// box, a window manager that asks twice): the second finds the question panel
// gone and must not write back the lines read at start. Neither may Sauver then.
TEST_F(Play, ASecondCloseAndASaveAfterTheCloseWriteNothing) {
  // The file starts with "Lille"; the first close must replace it with "Rome", and the second
  // close and the queued save must not write it back.
  WriteBytes(ProgressPath(), "Lille\r\n\r\n");
  Open(TextQuiz(2));
  SetWindowTextA(Q(4001), "Rome");
  PostMessageA(windows.main, WM_CLOSE, 0, 0);
  PostMessageA(windows.main, WM_CLOSE, 0, 0);
  PostMessageA(windows.header, WM_COMMAND, SAVE_BUTTON_ID, 0);
  // Both closes and the save are posted before the loop runs, so they all reach the window inside
  // one loop, which must still end with 0.
  EXPECT_EQ(RunMessageLoop(windows), 0);
  EXPECT_EQ(ReadBytes(ProgressPath()), "Rome\r\n\r\n");
  EXPECT_TRUE(boxes.empty());
}

// A failed save is never silent; a successful one shows nothing.
TEST_F(Play, AFailedSaveSaysWhyAndASuccessfulOneSaysNothing) {
  // Each case puts something at the progress file's path that cannot be written to as a file, and
  // gives the reason the message must end with.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> prepare;  // given the progress file's path
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a folder at the name", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, "c'est un dossier"},
      {"a read-only file",
       [](const std::string& p) {
         WriteBytes(p, "Lille\r\n\r\n");
         ::chmod(p.c_str(), 0444);
       },
       "permission refus\xE9" "e"},
      {"a FIFO at the name", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "ce n'est pas un fichier ordinaire"},
  };
  // The message start is compared byte for byte in the box's code page.
  const std::string expectedStart = "Impossible d'enregistrer vos r\xE9ponses dans \xAB quiz.txt \xBB : ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case left at the path, whether a folder, a read-only file or a
    // FIFO.
    std::system(("rm -rf '" + ProgressPath() + "'").c_str());
    c.prepare(ProgressPath());
    Open(TextQuiz(2));
    SetWindowTextA(Q(4001), "Rome");
    boxes.clear();
    SetFocus(Q(4001));
    Stroke(4001, Qt::Key_F2);
    ClickAt(H(SAVE_BUTTON_ID), QPoint(5, 5));
    PumpMessages(windows.questions);
    // F2 and the button each try a save and each fail, so two boxes are expected.
    ASSERT_EQ(boxes.size(), 2u) << "F2 and Sauver each say so";
    for (const Box& box : boxes) {
      EXPECT_EQ(box.text, expectedStart + c.reason + ".");
      EXPECT_EQ(box.caption, "Ploxa");
      EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
    }
    Close();
  }

  // The file's name as the desktop writes it (UTF-8), shown in the box's code page.
  const std::string accented = Folder() + "/g\xC3\xA9o.txt";
  ::mkdir(accented.c_str(), 0755);
  // A program name with a non-ASCII letter gives a progress file name that must appear in the box
  // converted to the box's code page.
  Open(TextQuiz(2), "g\xC3\xA9o.exe");
  boxes.clear();
  ClickAt(H(SAVE_BUTTON_ID), QPoint(5, 5));
  PumpMessages(windows.questions);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Impossible d'enregistrer vos r\xE9ponses dans \xAB g\xE9o.txt \xBB : c'est un dossier.");
  Close();

  // With nothing left at the path, F2 and Save both succeed: no box, and the file holds the two
  // empty lines.
  std::system(("rm -rf '" + ProgressPath() + "'").c_str());
  Open(TextQuiz(2));
  boxes.clear();
  SetFocus(Q(4001));
  Stroke(4001, Qt::Key_F2);
  ClickAt(H(SAVE_BUTTON_ID), QPoint(5, 5));
  PumpMessages(windows.questions);
  Close();
  EXPECT_TRUE(boxes.empty()) << "nothing is shown when the save succeeds";
  EXPECT_EQ(ReadBytes(ProgressPath()), "\r\n\r\n");
}

// Closing where the answers cannot be saved asks first: Non keeps the window,
// so the player can move the program and save again.
TEST_F(Play, AClosingThatCannotSaveAsksWhetherToCloseAnyway) {
  ::mkdir(ProgressPath().c_str(), 0755);
  // A folder stands at the progress file's path, so the save on close fails.
  Open(TextQuiz(2));
  SetWindowTextA(Q(4001), "Rome");
  // The yes/no box will answer Non.
  yesNoAnswer = IDNO;
  PostMessageA(windows.main, WM_CLOSE, 0, 0);
  PumpMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONWARNING);
  EXPECT_EQ(boxes[0].caption, "Ploxa");
  EXPECT_NE(boxes[0].text.find("c'est un dossier.\n\nFermer quand m\xEAme ?"), std::string::npos) << boxes[0].text;
  // The window stays open and the field keeps its text.
  ASSERT_TRUE(IsWindow(windows.questions)) << "Non keeps the window open";
  EXPECT_EQ(Text(Q(4001)), "Rome");

  // The folder is made writable again: the next close saves without asking.
  ::rmdir(ProgressPath().c_str());
  boxes.clear();
  PostMessageA(windows.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(windows), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadBytes(ProgressPath()), "Rome\r\n\r\n");

  // Oui closes without the answers.
  Close();
  ::unlink(ProgressPath().c_str());
  ::mkdir(ProgressPath().c_str(), 0755);
  Open(TextQuiz(2));
  // With a folder at the path again and Oui as the answer, one box is shown and the window closes
  // without saving.
  yesNoAnswer = IDYES;
  boxes.clear();
  PostMessageA(windows.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(windows), 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(IsWindow(windows.questions));
}

// Logout, shutdown and the usual signals close the window as the user does:
// the answers are saved and the loop ends with 0; nothing is asked.
TEST_F(Play, SignalsCloseTheWindowAndSave) {
  // Each signal is raised with texts typed but not saved; the loop must then end with 0 and the
  // file hold both texts.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    WriteBytes(ProgressPath(), "Lille\r\n\r\n");
    Open(TextQuiz(2));
    SetWindowTextA(Q(4001), "Rome");
    SetWindowTextA(Q(4002), "Lyon");
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(RunMessageLoop(windows), 0);
    EXPECT_EQ(ReadBytes(ProgressPath()), "Rome\r\nLyon\r\n");
    Close();
  }

  // Where the save fails, the reason goes to standard error; no box waits for an answer.
  ::unlink(ProgressPath().c_str());
  ::mkdir(ProgressPath().c_str(), 0755);
  // With a folder at the path the save fails; the reason is captured from standard error, and no
  // box must be shown.
  Open(TextQuiz(2));
  boxes.clear();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(RunMessageLoop(windows), 0);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(boxes.empty());
  // This text is written with universal character names, unlike the byte escapes used for the
  // boxes, so the two outputs are compared in different encodings.
  EXPECT_NE(errors.find("Impossible d'enregistrer vos r\u00e9ponses dans \u00ab quiz.txt \u00bb : c'est un dossier."),
            std::string::npos)
      << errors;
  Close();

  // The session manager's request to save before the session ends does the same.
  ::rmdir(ProgressPath().c_str());
  Open(TextQuiz(2));
  SetWindowTextA(Q(4001), "Rome");
  // The request's manager cannot be made outside Qt; the player never looks at it.
  alignas(16) static char manager[256] = {};
  // Emits the session manager's save request directly on the application object, so its handlers
  // run during this call.
  const QMetaMethod request = QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest);
  ASSERT_TRUE(request.invoke(qApp, Qt::DirectConnection, QGenericArgument("QSessionManager&", manager)));
  PumpMessages();
  // The request closes the window and saves, as a close by the user does.
  EXPECT_FALSE(IsWindow(windows.questions)) << "the session's end did not close the window";
  EXPECT_EQ(ReadBytes(ProgressPath()), "Rome\r\n\r\n");
  Close();

  // A signal the player was started ignoring (nohup's SIGHUP) stays ignored.
  ::signal(SIGHUP, SIG_IGN);
  Open(TextQuiz(2));
  ASSERT_EQ(::raise(SIGHUP), 0);
  PumpMessages();
  EXPECT_TRUE(IsWindow(windows.questions)) << "an ignored SIGHUP closed the window";
  Close();
  ::signal(SIGHUP, SIG_DFL);

  // Once the player has shut down, the signals have their own actions back.
  struct sigaction action {};
  ::sigaction(SIGTERM, nullptr, &action);
  // After the player has closed, SIGTERM's action is the default again.
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST_F(Play, TheProgressFileIsNamedAfterTheProgram) {
  // A trailing .exe is replaced by .txt; any other name gets .txt appended, so "x.txt" becomes
  // "x.txt.txt" and the progress file is never the program file.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"capitales.exe", "capitales.txt"},
      {"a.b.exe", "a.b.txt"},
      {"capitales", "capitales.txt"},
      {"x.txt", "x.txt.txt"},
  };
  for (const auto& [program, progress] : names) {
    SCOPED_TRACE(program);
    Open(TextQuiz(2), program);
    // The program file's bytes are read before the close, so overwriting it would show.
    const std::optional<std::string> programBytes = ReadBytes(program_);
    SetWindowTextA(Q(4001), "Paris");
    Close();
    EXPECT_EQ(ReadBytes(Folder() + "/" + progress), "Paris\r\n\r\n");
    EXPECT_EQ(ReadBytes(program_), programBytes) << "the program file is never overwritten";
    Open(TextQuiz(2), program);
    EXPECT_EQ(Text(Q(5001)), "BRAVO") << "and its answers come back";
    Close();
  }
}

// The program lives in a subfolder holding its own quiz.txt; the progress file used is the one in
// the current folder.
TEST_F(Play, TheProgressFileIsTheCurrentFoldersNotTheProgramsFolders) {
  const std::string programFolder = Folder() + "/jeux";
  ASSERT_EQ(::mkdir(programFolder.c_str(), 0700), 0);
  WriteBytes(programFolder + "/quiz.txt", "Lyon\r\nLyon\r\n");
  WriteBytes(ProgressPath(), "Paris\r\n\r\n");
  WriteProgramFile(programFolder + "/quiz.exe", TextQuiz(2));
  StartProgram(programFolder + "/quiz.exe");
  EXPECT_EQ(Text(Q(4001)), "Paris") << "read from the current folder";
  EXPECT_EQ(Text(Q(4002)), "");
  SetWindowTextA(Q(4002), "Lyon");
  Close();
  EXPECT_EQ(ReadBytes(ProgressPath()), "Paris\r\nLyon\r\n") << "written to the current folder";
  EXPECT_EQ(ReadBytes(programFolder + "/quiz.txt"), "Lyon\r\nLyon\r\n") << "the file beside the program stays as it was";
}

// In both cases the quiz does not load, yet the fields still show the lines read; no save, F2 or
// close may change the file.
TEST_F(Play, AQuizThatDidNotLoadNeverSaves) {
  struct Case {
    const char* name;
    std::string program;  // in the test's folder
    std::string bytes;    // the program file's content; none when empty
  };
  const std::vector<Case> cases = {
      {"no program file: the fallback quiz", "absent", ""},
      {"a damaged program file", "broken.exe", std::string("\x7F" "ELF and then nothing useful")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The progress name follows the naming rule: "absent" gets .txt appended and "broken.exe" has
    // its extension replaced.
    const std::string progress = Folder() + "/" + (c.program == "absent" ? "absent.txt" : "broken.txt");
    WriteBytes(progress, "Paris\r\nFrance\r\n");
    const std::string path = Folder() + "/" + c.program;
    if (!c.bytes.empty()) WriteBytes(path, c.bytes);
    boxes.clear();
    StartProgram(path);
    EXPECT_FALSE(boxes.empty()) << "the player says the quiz is missing";
    EXPECT_EQ(Text(Q(4001)), "Paris") << "the fields still show what was read";
    SetWindowTextA(Q(4001), "autre chose");
    SetFocus(Q(4001));
    Stroke(4001, Qt::Key_F2);
    ClickAt(H(SAVE_BUTTON_ID), QPoint(5, 5));
    PumpMessages(windows.questions);
    Close();
    EXPECT_EQ(ReadBytes(progress), "Paris\r\nFrance\r\n");
  }
}

}  // namespace
