// The player started in-process on program files built here, offscreen.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "panels/header_panel.h"
#include "panels/question_panel.h"
#include "tests/app/player_fixture.h"

namespace {

using namespace ploxa::test;

// A path with no program file gives exactly one OK box, after which the built-in quiz is shown;
// 4001 + VERDICT_OFFSET is the verdict label of the first answer field, showing "?" while nothing
// is typed.
TEST_F(Player, WithoutAQuizShowsTheMessageThenTheFallbackQuiz) {
  StartProgram("/nonexistent/ploxa");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Reponses non trouv\xE9" "es");
  EXPECT_EQ(boxes[0].caption, "Ploxa");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(Text(windows.main), "Nom du ploxa");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 0 / 7");
  EXPECT_NE(Q(4004), nullptr) << "the fallback quiz is a two-answer picture quiz of 2 questions' worth of fields";
  EXPECT_EQ(Text(Q(4001 + VERDICT_OFFSET)), "?");

  // The main window opens at 544 x 375, centred on the desktop.
  RECT outer{};
  GetWindowRect(windows.main, &outer);
  EXPECT_EQ(outer.right - outer.left, 544);
  EXPECT_EQ(outer.bottom - outer.top, 375);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  // Half the spare width: on a 1024-wide desktop, for example, (1024 - 544) / 2 puts the left edge
  // at 240.
  EXPECT_EQ(outer.left, (desktop.right - desktop.left - 544) / 2);
  EXPECT_EQ(outer.top, (desktop.bottom - desktop.top - 375) / 2);
}

// Registering a class named PLOXA first makes the player's own registration fail, so StartPlayer
// must return false, show one box, leave every window null, create no quiz state and allocate no
// brush or font.
TEST_F(Player, AWindowClassThatCannotBeRegisteredEndsStartUpAtItsMessage) {
  WNDCLASSEXA taken{};
  taken.cbSize = sizeof taken;
  taken.lpfnWndProc = &DefWindowProcA;
  taken.lpszClassName = "PLOXA";  // class names compare without case
  ASSERT_NE(RegisterClassExA(&taken), 0);
  program_ = Folder() + "/quiz.exe";
  WriteProgramFile(program_, TextQuiz(2));
  SetProgramFileForResources(program_.c_str());
  const GdiObjectCounts before = GetGdiObjectCounts();

  PlayerWindows made;
  const bool started = StartPlayer(GetModuleHandleA(nullptr), made);
  EXPECT_FALSE(started);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Erreur dans la cr\xE9" "ation de la fen\xEAtre principale");
  EXPECT_EQ(boxes[0].caption, "Ploxa");
  EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
  EXPECT_EQ(made.main, nullptr);
  EXPECT_EQ(made.header, nullptr);
  EXPECT_EQ(made.questions, nullptr);
  EXPECT_EQ(TheQuizState(), nullptr) << "no quiz state";
  const GdiObjectCounts after = GetGdiObjectCounts();
  EXPECT_EQ(after.brushes, before.brushes) << "not even the footer brush";
  EXPECT_EQ(after.fonts, before.fonts);
  // Shut down only if start-up wrongly succeeded, so that failure does not leave windows behind
  // for later tests.
  if (started) ShutDownPlayer(made);

  // Were start-up to go on, its loop would end at once with another code.
  PostQuitMessage(7);
  EXPECT_EQ(WINAPI_WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0);
  // Drains whatever WinMain left in the queue, the quit message included, so it cannot end a later
  // test's loop.
  PumpMessages();
  EXPECT_EQ(boxes.size(), 2u);
  // Frees the class name for the tests that follow.
  UnregisterClassA("PLOXA", nullptr);
}

// The title goes both into the main window's caption and into the header; the counter text starts
// with a blank, and the point (5, 90) of the question panel is bare background in the theme
// colour.
TEST_F(Player, ShowsTheQuizOfItsProgramFile) {
  TestQuiz quiz = TextQuiz(3);
  quiz.title = "Capitales d'Europe";
  quiz.red = 10, quiz.green = 200, quiz.blue = 30;
  Start(quiz);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Text(windows.main), "Capitales d'Europe");
  EXPECT_EQ(Text(H(TITLE_LABEL_ID)), "Capitales d'Europe");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 0 / 3");
  EXPECT_EQ(Text(H(AUTHOR_LABEL_ID)), "Auteur");
  EXPECT_EQ(Text(Q(QUESTION_LABEL_ID)), "Ville num\xE9ro 1 ?");
  EXPECT_EQ(H(HIDE_BOX_ID), nullptr) << "only a picture quiz has a Cacher box";
  const QColor background = PixelAt(windows.questions, QPoint(5, 90));
  EXPECT_EQ(background, QColor(10, 200, 30)) << "the question panel has the theme colour";
}

// One layout case: a quiz, the picture sizes served by resource id, the expected content size, and
// expected placements by control id in content coordinates.
struct SizesCase {
  const char* name;
  TestQuiz quiz;
  std::map<int, std::pair<int, int>> pictures;
  int contentWidth, contentHeight;
  std::vector<std::pair<int, Placement>> controls;
};

// Text rows stand 25 apart from y 5 (fields 4002 and 4003 at 30 and 55), with each verdict label
// 10 to the right of its field (610 + 170 + 10 = 790); picture controls take the sizes served for
// ids 401 to 404, and the sound quiz's picture control is 0 x 0.
TEST_F(Player, ConstructionSizesAndPlaces) {
  const std::map<int, std::pair<int, int>> fourPictures = {
      {401, {260, 200}}, {402, {200, 260}}, {403, {260, 180}}, {404, {200, 150}}};
  const std::vector<SizesCase> cases = {
      {"text, 3 questions", TextQuiz(3), {}, 900, 80,
       {{NUMBER_LABEL_ID, {26, 7, 19, 17}}, {QUESTION_LABEL_ID, {50, 5, 550, 20}},
        {4002, {610, 30, 170, 20}}, {5002, {790, 30, 100, 20}}, {4003, {610, 55, 170, 20}}}},
      {"pictures, 4 questions", CellQuiz(2, 4, 1, 0), fourPictures, 910, 555,
       {{9901, {46, 35, 260, 200}}, {9902, {366, 5, 200, 260}}, {9903, {626, 45, 260, 180}},
        {9904, {76, 335, 200, 150}}, {4001, {46, 275, 260, 20}}, {5001, {46, 294, 260, 20}},
        {2004, {18, 497, 27, 17}}, {4004, {46, 495, 260, 20}}}},
      {"video, 3 questions, reveal texts", CellQuiz(4, 3, 1, 2), {}, 910, 355,
       {{9901, {46, 5, 260, 200}}, {4001, {66, 215, 240, 20}}, {5001, {66, 234, 240, 20}},
        {8001, {46, 261, 260, 65}}, {6001, {46, 215, 20, 20}}, {7001, {46, 235, 20, 19}}}},
      {"sound, 6 questions", CellQuiz(3, 6, 1, 0), {}, 910, 125,
       {{9901, {46, 5, 0, 0}}, {4001, {66, 5, 240, 20}}, {4004, {66, 65, 240, 20}}, {6005, {336, 65, 20, 20}}}},
      {"pictures with two answers", CellQuiz(2, 4, 2, 0), fourPictures, 970, 555,
       {{ANSWER_LABEL_ID, {4, 277, 95, 20}}, {4001, {106, 275, 201, 20}}, {5001, {306, 275, 60, 20}},
        {4002, {106, 294, 201, 20}}, {5002, {306, 294, 60, 20}}, {4008, {106, 514, 201, 20}}}},
  };
  for (const SizesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Pictures are set before each Start and Close ends each case, so every case starts a fresh
    // player and runs its own leak check.
    Pictures(c.pictures);
    Start(c.quiz);
    EXPECT_EQ(Quiz()->contentWidth, c.contentWidth);
    EXPECT_EQ(Quiz()->contentHeight, c.contentHeight);
    // In content coordinates: the panel may have scrolled to the focused field.
    const int scrolledX = GetScrollPos(windows.questions, SB_HORZ);
    const int scrolledY = GetScrollPos(windows.questions, SB_VERT);
    for (const auto& [id, placement] : c.controls) {
      ASSERT_NE(Q(id), nullptr) << "control " << id;
      Placement inContent = At(Q(id));
      inContent.x += scrolledX;
      inContent.y += scrolledY;
      EXPECT_EQ(inContent, placement) << "control " << id;
    }
    Close();
  }
}

// Reveal mode 2 creates a hidden reveal label holding the question's reveal text; a quiz with no
// questions still has a content width of 20 but no height and no fields.
TEST_F(Player, RevealLabelsAndEmptyQuiz) {
  Start(CellQuiz(2, 3, 1, 2));
  EXPECT_FALSE(IsWindowVisible(Q(8001)));
  EXPECT_EQ(Text(Q(8001)), "Bravo Paris");
  Close();
  Start(CellQuiz(2, 3, 1, 1));
  EXPECT_EQ(Q(8001), nullptr) << "reveal modes 0 and 1 have no reveal label";
  Close();
  Start(TextQuiz(0));
  EXPECT_EQ(Quiz()->contentWidth, 20);
  EXPECT_EQ(Quiz()->contentHeight, 0);
  EXPECT_EQ(Q(4001), nullptr);
}

// Header and question panel follow the main window's client size; the header's right-hand controls
// keep fixed offsets from its client width w, so with w = 600 the link label would stand at x 466
// while the title would be 250 wide.
TEST_F(Player, HeaderPanelLayoutFollowsItsWidth) {
  Start(CellQuiz(2, 3, 1, 0));
  for (int width : {544, 1000}) {
    SCOPED_TRACE(width);
    SetWindowPos(windows.main, nullptr, 0, 0, width, 400, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages(windows.questions);
    RECT client{};
    GetClientRect(windows.header, &client);
    const int w = client.right;
    RECT mainClient{};
    GetClientRect(windows.main, &mainClient);
    EXPECT_EQ(At(windows.header), (Placement{5, 2, mainClient.right - 11, 49}));
    EXPECT_EQ(At(windows.questions), (Placement{5, 50, mainClient.right - 11, mainClient.bottom - 68}));
    EXPECT_EQ(At(H(TITLE_LABEL_ID)), (Placement{110, 3, w - 350, 18}));
    EXPECT_EQ(At(H(LINK_LABEL_ID)), (Placement{w - 134, 0, 115, 18}));
    EXPECT_EQ(At(H(BY_LABEL_ID)), (Placement{w - 134, 25, 26, 18}));
    EXPECT_EQ(At(H(AUTHOR_LABEL_ID)), (Placement{w - 107, 25, 105, 18}));
    EXPECT_EQ(At(H(SAVE_BUTTON_ID)), (Placement{w - 204, 25, 55, 18}));
    EXPECT_EQ(At(H(EXPLANATION_LABEL_ID)), (Placement{110, 19, w - 324, 28}));
    EXPECT_EQ(At(H(RIGHT_RULE_ID)), (Placement{w - 145, 0, 1, 50}));
    EXPECT_EQ(At(H(HIDE_BOX_ID)), (Placement{w - 234, 0, 85, 18}));
    EXPECT_EQ(At(H(COUNTER_LABEL_ID)), (Placement{10, 1, 80, 20}));
    EXPECT_EQ(At(H(CODE_FIELD_ID)), (Placement{44, 29, 53, 16}));
    EXPECT_EQ(At(GetDlgItem(windows.main, FOOTER_LABEL_ID)),
              (Placement{mainClient.right - 145, mainClient.bottom - 16, 150, 15}));
  }
}

// With two answers the Cacher box has a fixed place and width instead of following w - 234 as in
// the test above.
TEST_F(Player, CacherBoxOfATwoAnswerQuizStaysPut) {
  Start(CellQuiz(2, 3, 2, 0));
  EXPECT_EQ(At(H(HIDE_BOX_ID)), (Placement{666, 5, 65, 18}));
}

// A minimised window reports a 0 x 0 client area, which must not be laid out; the panel is moved
// out of place while minimised to prove the restore lays everything out again.
TEST_F(Player, MinimiseLeavesThePanelsAndRestoreLaysOut) {
  Start(TextQuiz(3));
  const Placement questions = At(windows.questions);
  const Placement header = At(windows.header);
  ASSERT_GT(questions.width, 0);
  ShowWindow(windows.main, SW_MINIMIZE);
  PumpMessages(windows.questions);
  EXPECT_EQ(At(windows.questions), questions) << "a minimised window's 0 x 0 is no size to lay out";
  EXPECT_EQ(At(windows.header), header);
  // Out of place while minimised: the restore must put it back.
  SetWindowPos(windows.questions, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
  ShowWindow(windows.main, SW_RESTORE);
  PumpMessages(windows.questions);
  EXPECT_EQ(At(windows.questions), questions);
  EXPECT_EQ(At(windows.header), header);
}

TEST_F(Player, Colours) {
  TestQuiz quiz = TextQuiz(5);
  quiz.red = 51, quiz.green = 102, quiz.blue = 255;
  Start(quiz);
  // One answer of each kind: right in other case, letters swapped, one letter short, and wrong;
  // field 4005 is left untouched.
  Answer(4001, "paris");      // BRAVO
  Answer(4002, "Lyno");       // Anagramme
  Answer(4003, "Marseill");   // Quasiment
  Answer(4004, "Bordeaux");   // FAUX
  PumpMessages(windows.questions);
  struct Case {
    const char* name;
    HWND window;
    QPoint point;
    QColor colour;
  };
  // Each verdict label's colour is checked at (3, 3); 5005, where nothing was typed, keeps the
  // system colour like the footer.
  const std::vector<Case> cases = {
      {"header", windows.header, QPoint(104, 45), QColor(128, 128, 255)},
      {"theme", windows.questions, QPoint(5, 140), QColor(51, 102, 255)},
      {"question label", Q(QUESTION_LABEL_ID), QPoint(3, 3), QColor(255, 255, 192)},
      {"right", Q(5001), QPoint(3, 3), QColor(0, 255, 0)},
      {"anagram", Q(5002), QPoint(3, 3), QColor(255, 100, 0)},
      {"hint", Q(5003), QPoint(3, 3), QColor(255, 203, 38)},
      {"wrong", Q(5004), QPoint(3, 3), QColor(255, 0, 0)},
      {"nothing typed: system colours", Q(5005), QPoint(3, 3), QColor(212, 208, 200)},
      {"footer", GetDlgItem(windows.main, FOOTER_LABEL_ID), QPoint(1, 1), QColor(212, 208, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelAt(c.window, c.point), c.colour);
  }
}

// Reveal mode 2 with three questions; FindQuestion counts from 0, so question 2 is the one behind
// field 4003.
TEST_F(Player, VerdictsRewardsCounterAndCode) {
  Start(TextQuiz(3, 2));
  Answer(4003, "marseille");
  EXPECT_EQ(Text(Q(5003)), "BRAVO");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 1 / 3");
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "code 1");
  EXPECT_EQ(FindQuestion(Quiz(), 2)->solved, 1);
  // A wrong answer takes the counter back down and blanks the code, yet leaves solved set.
  Answer(4003, "Toulon");
  EXPECT_EQ(Text(Q(5003)), "FAUX");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 0 / 3");
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "      ");
  EXPECT_EQ(FindQuestion(Quiz(), 2)->solved, 1) << "solved is never undone";
  Answer(4001, "Paris");
  Answer(4002, "Lyon");
  Answer(4003, "Marseille");
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "code 3");
}

// Picture 401 is the question's picture at 100 x 50 and 10401, when served, the reveal picture at
// 200 x 100; mode 1 swaps the picture, mode 2 shows the text, mode 3 does both, and without a
// reveal picture the question's picture stays.
TEST_F(Player, RevealModes) {
  struct Case {
    const char* name;
    int revealMode;
    bool revealPictureStored;
    bool revealLabelShown;
    bool revealPicture;
  };
  const std::vector<Case> cases = {
      {"mode 1: picture", 1, true, false, true},
      {"mode 2: text", 2, true, true, false},
      {"mode 3: text and picture", 3, true, true, true},
      {"mode 1 without a reveal picture", 1, false, false, false},
      {"mode 3 without a reveal picture", 3, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before saved its right answer: restored, it would be judged during construction.
    ::unlink((Folder() + "/quiz.txt").c_str());
    std::map<int, std::pair<int, int>> pictures = {{401, {100, 50}}};
    if (c.revealPictureStored) pictures[10401] = {200, 100};
    Pictures(pictures);
    Start(CellQuiz(2, 3, 1, c.revealMode));
    // The bitmap handle is taken before answering, so the cell can be checked afterwards for
    // keeping this same bitmap.
    const auto question = reinterpret_cast<HBITMAP>(SendMessageA(Q(9901), STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(question, nullptr);
    Answer(4001, "  PARIS ");  // blanks around are forgiven, and the reward is earned
    EXPECT_EQ(Text(Q(5001)), "BRAVO");
    // Modes below 2 create no reveal label, so Q(8001) would be null there.
    if (c.revealMode >= 2) {
      EXPECT_EQ(IsWindowVisible(Q(8001)) != 0, c.revealLabelShown);
    }
    const auto shown = reinterpret_cast<HBITMAP>(SendMessageA(Q(9901), STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(PictureSize(shown).width, c.revealPicture ? 200 : 100) << "the reveal picture is 200 wide";
    if (!c.revealPicture) {
      EXPECT_EQ(shown, question) << "the cell keeps the question's own bitmap";
    }
    Close();
  }
}

// Mode 4 with two answers: fields 4001 and 4002 belong to question 1, 4003 and 4004 to question 2;
// reveal labels come only once every question is solved, and a later wrong answer hides its own
// question's label at once.
TEST_F(Player, AllRevealsAtOnceInMode4WithTwoAnswers) {
  Start(CellQuiz(2, 2, 2, 4));
  Answer(4001, "Paris");
  Answer(4002, "France");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 1 / 2");
  EXPECT_FALSE(IsWindowVisible(Q(8001)));
  Answer(4003, "Lyon");
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 1 / 2") << "a question counts when both answers are right";
  Answer(4004, "France");
  EXPECT_TRUE(IsWindowVisible(Q(8001)));
  EXPECT_TRUE(IsWindowVisible(Q(8002)));
  EXPECT_EQ(Quiz()->allSolved, 1);
  // Only question 2's label goes; question 1's stays shown.
  Answer(4004, "Belgique");
  EXPECT_TRUE(IsWindowVisible(Q(8001)));
  EXPECT_FALSE(IsWindowVisible(Q(8002)));
  EXPECT_EQ(Quiz()->allSolved, 0);

  // Both questions wrong, then right again one after the other: only the last
  // right answer brings every reveal label back.
  Answer(4002, "Suisse");
  // Now both questions are wrong, so both labels are hidden.
  EXPECT_FALSE(IsWindowVisible(Q(8001)));
  Answer(4002, "France");
  EXPECT_FALSE(IsWindowVisible(Q(8001))) << "question 2 is still wrong";
  Answer(4004, "France");
  EXPECT_TRUE(IsWindowVisible(Q(8001)));
  EXPECT_TRUE(IsWindowVisible(Q(8002)));
  EXPECT_EQ(Quiz()->allSolved, 1);
}

// Counts the texts written into a control, under its own procedure.
WNDPROC countedProc = nullptr;
int textWrites = 0;
LRESULT CALLBACK CountingTextWrites(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++textWrites;
  return CallWindowProcA(countedProc, control, message, wParam, lParam);
}

// A verdict equal to the one already shown must change nothing, except that a right long answer
// sets solved again.
TEST_F(Player, AnUnchangedVerdictChangesNothingButSolved) {
  Start(CellQuiz(2, 3, 1, 2));
  Answer(4001, "Paris");
  ASSERT_TRUE(IsWindowVisible(Q(8001)));
  // Marks that a label write, a reward or a refresh would wipe out.
  ShowWindow(Q(8001), SW_HIDE);
  SetWindowTextA(H(COUNTER_LABEL_ID), "marque");
  SetWindowTextA(H(CODE_FIELD_ID), "marque");
  FindQuestion(Quiz(), 0)->solved = 0;
  // SetWindowLongA with GWL_WNDPROC returns the procedure it replaces; label 5002 is counted the
  // same way and forwarded to that same procedure.
  countedProc = reinterpret_cast<WNDPROC>(
      SetWindowLongA(Q(5001), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingTextWrites)));
  SetWindowLongA(Q(5002), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingTextWrites));
  textWrites = 0;

  Answer(4001, "PARIS");  // BRAVO again
  EXPECT_EQ(FindQuestion(Quiz(), 0)->solved, 1) << "a right long answer sets solved even when its label said BRAVO";
  Answer(4002, "");  // "?" again
  EXPECT_EQ(textWrites, 0) << "no verdict label is written";
  EXPECT_FALSE(IsWindowVisible(Q(8001))) << "no reward is given again";
  EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), "marque") << "no refresh";
  EXPECT_EQ(Text(H(CODE_FIELD_ID)), "marque");
}

// With two answers, a right first answer shows BRAVO but gives no reward and no count until the
// second answer is right; it sets solved only when the answer is long, as "Paris" is and "Oui" is
// not.
TEST_F(Player, TwoAnswersARightFirstAnswerSetsSolvedOnlyWhenLong) {
  struct Case {
    const char* name;
    std::string first;
    int solvedByFirst;
  };
  for (const Case& c : {Case{"long first answer", "Paris", 1}, Case{"short first answer", "Oui", 0}}) {
    SCOPED_TRACE(c.name);
    ::unlink((Folder() + "/quiz.txt").c_str());  // the answers saved by the case before
    TestQuiz quiz = CellQuiz(2, 2, 2, 2);
    quiz.questions[0].answer1 = c.first;
    Start(quiz);
    Answer(4001, c.first);
    EXPECT_EQ(Text(Q(5001)), "BRAVO");
    EXPECT_EQ(FindQuestion(Quiz(), 0)->solved, c.solvedByFirst);
    EXPECT_FALSE(IsWindowVisible(Q(8001))) << "no reward before the second answer";
    EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 0 / 2");
    Answer(4002, "France");
    EXPECT_EQ(FindQuestion(Quiz(), 0)->solved, 1);
    EXPECT_TRUE(IsWindowVisible(Q(8001)));
    EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), " 1 / 2");
    Close();
  }
}

// The rows below the window are built once its first frame is painted, where
// the content stands by then; a restored answer below the window is built at
// once, as the first frame's counter counts it.
TEST_F(Player, RowsBelowTheWindowComeOnceTheFirstFrameIsPainted) {
  // Forty text rows, more than the window shows; rowsInPlace checks that rows 1 to last exist at y
  // = 5 + 25 * (n - 1) in content coordinates, row 30 for example at 730, with each verdict label
  // level with its field.
  const TestQuiz quiz = TextQuiz(40);
  auto rowsInPlace = [&](int last) {
    const int x = GetScrollPos(windows.questions, SB_HORZ);
    const int y = GetScrollPos(windows.questions, SB_VERT);
    for (int n = 1; n <= last; ++n) {
      SCOPED_TRACE(n);
      const int field = AnswerFieldId(n, 1, 1);
      ASSERT_NE(Q(field), nullptr);
      Placement inContent = At(Q(field));
      inContent.x += x, inContent.y += y;
      EXPECT_EQ(inContent, (Placement{610, 5 + 25 * (n - 1), 170, 20}));
      EXPECT_EQ(At(Q(VerdictLabelId(field))).y, At(Q(field)).y);
    }
  };
  struct Case {
    const char* name;
    int answered;  // a question answered right in the progress file, or 0
    bool scrollToBottom;
  };
  for (const Case& c : {Case{"painted", 0, false}, Case{"scrolled down first", 0, true},
                        Case{"an answer below the window", 30, false}}) {
    SCOPED_TRACE(c.name);
    std::string progress;
    // One CRLF-ended line per question, empty except at the answered question; for question 30
    // that line is "Nantes", cities[29 % 6].
    for (int n = 1; n <= 40; ++n) progress += (n == c.answered ? quiz.questions[n - 1].answer1 : "") + "\r\n";
    std::ofstream(Folder() + "/quiz.txt", std::ios::binary) << progress;
    // Started without handling messages, so the first frame is not painted yet.
    Start(quiz, "quiz.exe", false);
    // Before that frame only the first row exists, or every row down to the restored answer.
    const int built = c.answered > 0 ? c.answered : 1;
    rowsInPlace(built);
    EXPECT_EQ(Q(AnswerFieldId(40, 1, 1)), nullptr) << "the last row waits for the first frame";
    // 5 + 40 * 25 = 1005, the full height, even while most rows are not built.
    EXPECT_EQ(Quiz()->contentHeight, 5 + 40 * 25) << "the scroll bar covers every row from the first frame";
    EXPECT_EQ(Text(H(COUNTER_LABEL_ID)), c.answered > 0 ? " 1 / 40" : " 0 / 40");
    if (c.answered > 0) {
      EXPECT_EQ(Text(Q(VerdictLabelId(AnswerFieldId(c.answered, 1, 1)))), "BRAVO");
    }
    if (c.scrollToBottom) {
      // Scrolling to the bottom before the first frame builds the rows it brings into view
      // straight away.
      SendMessageA(windows.questions, WM_VSCROLL, SB_BOTTOM, 0);
      EXPECT_NE(Q(AnswerFieldId(40, 1, 1)), nullptr) << "rows scrolled into view are built at once";
    }
    PumpMessages(windows.questions);
    rowsInPlace(40);
    EXPECT_GT(GetScrollPos(windows.questions, SB_HORZ), 0) << "start-up scrolled sideways to the first field";
    Close();
  }
}

// The vertical range runs to contentHeight - 2 with a page one less than the client height, so the
// largest position is contentHeight - client.bottom.
TEST_F(Player, Scrolling) {
  Start(TextQuiz(40));
  auto position = [&] { return GetScrollPos(windows.questions, SB_VERT); };
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(windows.questions, SB_VERT, &info);
  RECT client{};
  GetClientRect(windows.questions, &client);
  EXPECT_EQ(info.nMax, Quiz()->contentHeight - 2);
  EXPECT_EQ(static_cast<int>(info.nPage), client.bottom - 1);
  const int largest = Quiz()->contentHeight - client.bottom;

  // One line down moves 310, and the controls move up by the same amount.
  SendMessageA(windows.questions, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(position(), 310);
  EXPECT_EQ(At(Q(4001)).y, 5 - 310) << "the controls move with the content";
  SendMessageA(windows.questions, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(position(), largest);
  // The panel's own step down goes no further than the bottom.
  SendMessageA(windows.questions, WM_VSCROLL, SCROLL_STEP_DOWN, 0);
  EXPECT_EQ(position(), largest);
  SendMessageA(windows.questions, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(position(), 0);
  EXPECT_EQ(At(Q(4001)).y, 5);
  // A page is one pixel less than the client height.
  SendMessageA(windows.questions, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(position(), client.bottom - 1);

  struct Wheel {
    int delta;
    int change;
  };
  // Of the cases here only a delta of exactly 120 moves, by 100 against the wheel's sign; 240 and
  // ±60 leave the position as it was.
  for (const Wheel& w : {Wheel{-120, 100}, Wheel{120, -100}, Wheel{240, 0}, Wheel{60, 0}, Wheel{-60, 0}}) {
    SCOPED_TRACE(w.delta);
    const int before = position();
    // The wheel delta goes in the high word of wParam, as WM_MOUSEWHEEL carries it.
    SendMessageA(windows.questions, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(w.delta)) << 16, 0);
    PumpMessages(windows.questions);
    EXPECT_EQ(position(), before + w.change);
  }

  const int sideways = GetScrollPos(windows.questions, SB_HORZ);
  SendMessageA(windows.questions, WM_HSCROLL, SB_LINERIGHT, 0);
  // One line right is a single pixel.
  EXPECT_EQ(GetScrollPos(windows.questions, SB_HORZ), sideways + 1);
}

// A 300-wide window leaves the content at least two pages wider than the panel, and start-up's
// sideways scroll is undone first.
TEST_F(Player, HorizontalScrollingKnowsLinePageAndThumbCodesOnly) {
  Start(TextQuiz(40));
  SetWindowPos(windows.main, nullptr, 0, 0, 300, 375, SWP_NOMOVE | SWP_NOZORDER);
  PumpMessages(windows.questions);
  ScrollToLeftEdge();
  ASSERT_EQ(GetScrollPos(windows.questions, SB_HORZ), 0);
  RECT client{};
  GetClientRect(windows.questions, &client);
  const int page = client.right - 1;
  ASSERT_GT(Quiz()->contentWidth - client.right, 2 * page) << "room for two pages";
  // Any horizontal handling of SCROLL_TO_TARGET would thus show up as a move to 100.
  PanelValues().tabScrollTarget = 100;  // were 502 taken horizontally, it would go there

  struct Step {
    const char* name;
    WORD code;
    int position;
  };
  // The page is client.right - 1; with client.right = 250, for example, the positions go 249, 498,
  // 497, 248, and every later code leaves 248.
  const std::vector<Step> steps = {
      {"page right", SB_PAGERIGHT, page},
      {"page right again", SB_PAGERIGHT, 2 * page},
      {"line left", SB_LINELEFT, 2 * page - 1},
      {"page left", SB_PAGELEFT, page - 1},
      {"SB_RIGHT: nothing", SB_RIGHT, page - 1},
      {"SB_LEFT: nothing", SB_LEFT, page - 1},
      {"SB_THUMBPOSITION: nothing", SB_THUMBPOSITION, page - 1},
      {"SB_ENDSCROLL: nothing", SB_ENDSCROLL, page - 1},
      {"the panel's step down is vertical only", SCROLL_STEP_DOWN, page - 1},
      {"the panel's step up is vertical only", SCROLL_STEP_UP, page - 1},
      {"the panel's scroll to a target is vertical only", SCROLL_TO_TARGET, page - 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    SendMessageA(windows.questions, WM_HSCROLL, s.code, 0);
    EXPECT_EQ(GetScrollPos(windows.questions, SB_HORZ), s.position);
    // Field 4001 stands at 610 in content coordinates, so on screen it stands at 610 minus the
    // position.
    EXPECT_EQ(At(Q(4001)), (Placement{610 - s.position, 5, 170, 20})) << "the content moves with the position";
    EXPECT_EQ(GetScrollPos(windows.questions, SB_VERT), 0);
  }
}

// The press lands on each bar's thumb and moves it 40 pixels; the panel must scroll while the
// button is still down, then keep the position when it is let go.
TEST_F(Player, DraggingAThumbScrollsWhileItMoves) {
  Start(TextQuiz(40));
  ScrollToLeftEdge();
  ASSERT_EQ(GetScrollPos(windows.questions, SB_HORZ), 0);
  QWidget* frame = ploxa::win::FrameWidgetOf(windows.questions);
  ASSERT_NE(frame, nullptr);
  RECT outer{}, client{};
  GetWindowRect(windows.questions, &outer);
  GetClientRect(windows.questions, &client);
  POINT origin{0, 0};
  ClientToScreen(windows.questions, &origin);
  // The frame widget includes the panel's border, so mouse points are given from the frame's
  // corner, not the client area's.
  const QPoint clientAt(origin.x - outer.left, origin.y - outer.top);  // within the panel's frame

  struct Case {
    const char* name;
    int bar;
    QPoint press;  // on the thumb, which starts right after its arrow
    QPoint move;
  };
  // The vertical bar stands right of the client area and the horizontal bar below it; 8 pixels in
  // hits the bar's middle, and 16 + 3 skips the arrow onto the thumb.
  const std::vector<Case> cases = {
      {"vertical", SB_VERT, clientAt + QPoint(client.right + 8, 16 + 3), QPoint(0, 40)},
      {"horizontal", SB_HORZ, clientAt + QPoint(16 + 3, client.bottom + 8), QPoint(40, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, c.press);
    PumpMessages(windows.questions);
    QTest::mouseMove(frame, c.press + c.move);
    PumpMessages(windows.questions);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(windows.questions, c.bar, &info);
    EXPECT_GT(info.nTrackPos, 0) << "the thumb has moved";
    EXPECT_EQ(info.nPos, info.nTrackPos) << "the panel follows the thumb before it is let go";
    const Placement field = At(Q(4001));
    EXPECT_EQ(c.bar == SB_VERT ? field.y : field.x, (c.bar == SB_VERT ? 5 : 610) - info.nTrackPos);
    QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, c.press + c.move);
    PumpMessages(windows.questions);
    EXPECT_EQ(GetScrollPos(windows.questions, c.bar), info.nTrackPos) << "and stays where it was let go";
  }
}

// Two rows in a 1000-wide window fit in the panel, so no scroll code may move anything.
TEST_F(Player, ContentSmallerThanThePanelDoesNotScroll) {
  Start(TextQuiz(2));
  SetWindowPos(windows.main, nullptr, 0, 0, 1000, 400, SWP_NOMOVE | SWP_NOZORDER);
  PumpMessages(windows.questions);
  RECT outer{}, client{};
  GetWindowRect(windows.questions, &outer);
  GetClientRect(windows.questions, &client);
  ASSERT_LE(Quiz()->contentWidth, client.right);
  ASSERT_LE(Quiz()->contentHeight, client.bottom);
  // Both bars stay, disabled: the client area is the panel less its border and both bars.
  EXPECT_EQ(client.right, outer.right - outer.left - 2 - 16);
  EXPECT_EQ(client.bottom, outer.bottom - outer.top - 2 - 16);
  POINT origin{0, 0};
  ClientToScreen(windows.questions, &origin);
  const QPoint clientAt(origin.x - outer.left, origin.y - outer.top);  // within the panel's frame
  const QImage panel = ploxa::win::FrameWidgetOf(windows.questions)->grab().toImage();
  const QColor grey(128, 128, 128);  // a disabled arrow's glyph
  // 7 pixels into each 16-pixel arrow cell falls on its glyph, grey while the bar is disabled.
  EXPECT_EQ(panel.pixelColor(clientAt + QPoint(client.right + 7, client.bottom - 16 + 7)), grey) << "down arrow";
  EXPECT_EQ(panel.pixelColor(clientAt + QPoint(client.right - 16 + 7, client.bottom + 7)), grey) << "right arrow";

  for (WORD code : {SB_BOTTOM, SB_LINEDOWN, SB_PAGEDOWN}) SendMessageA(windows.questions, WM_VSCROLL, code, 0);
  for (WORD code : {SB_PAGERIGHT, SB_LINERIGHT}) SendMessageA(windows.questions, WM_HSCROLL, code, 0);
  EXPECT_EQ(GetScrollPos(windows.questions, SB_VERT), 0);
  EXPECT_EQ(GetScrollPos(windows.questions, SB_HORZ), 0);
  EXPECT_EQ(At(Q(4001)), (Placement{610, 5, 170, 20}));
}

// A theme of red 70, green 0 must give black number text and one of red 69, green 69 white; any
// pixel of label 2001 in the expected colour counts as found.
TEST_F(Player, NumberLabelColourFollowsTheTheme) {
  struct Case {
    std::uint8_t red, green;
    QColor text;
  };
  for (const Case& c : {Case{70, 0, QColor(0, 0, 0)}, Case{69, 69, QColor(255, 255, 255)}}) {
    TestQuiz quiz = CellQuiz(2, 1, 1, 0);
    quiz.red = c.red;
    quiz.green = c.green;
    quiz.blue = 255;
    Start(quiz);
    const QImage label = ploxa::test::GrabClient(Q(2001));
    bool found = false;
    for (int y = 0; y < label.height() && !found; ++y) {
      for (int x = 0; x < label.width() && !found; ++x) found = QColor(label.pixel(x, y)) == c.text;
    }
    EXPECT_TRUE(found) << "number label text in " << c.text.name().toStdString();
    Close();
  }
}

TEST_F(Player, ClickingTheLinkOpensItAndARefusedLinkOpensNothing) {
  struct Opened {
    HWND owner;
    std::string verb, file;
    bool parameters, directory;
    int show;
  };
  std::vector<Opened> opened;
  SetShellExecuteHook([&](HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
    opened.push_back({owner, verb ? verb : "(none)", file ? file : "(none)", parameters != nullptr,
                      directory != nullptr, show});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
  });
  Start(TextQuiz(2));
  struct Case {
    const char* link;
    const char* opens;  // null: nothing is opened
  };
  const std::vector<Case> cases = {
      {"https://example.org/quiz", "https://example.org/quiz"},
      {"www.example.org", "http://www.example.org"},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"javascript:alert(1)", nullptr},
      {"/usr/bin/xterm", nullptr},
      // What the packer refuses is not opened either (quiz/link_rule.h).
      {"http:evil", nullptr},
      {"https://x.y/\x7F", nullptr},
      {"www.example.com;rm", nullptr},
      {"mailto:a@example.org?attach=/home/eleve/notes.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    // The link is written straight into the quiz state, so the rules applied on clicking are
    // tested apart from the program file.
    lstrcpyA(Quiz()->linkText, c.link);
    ClickAt(H(LINK_LABEL_ID), QPoint(5, 5));
    PumpMessages(windows.questions);
    if (c.opens == nullptr) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    // An accepted link opens exactly once, with no owner window, the verb "open", no parameters or
    // folder, and a normal window.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].owner, nullptr);
    EXPECT_EQ(opened[0].verb, "open");
    EXPECT_EQ(opened[0].file, c.opens);
    EXPECT_FALSE(opened[0].parameters);
    EXPECT_FALSE(opened[0].directory);
    EXPECT_EQ(opened[0].show, SW_SHOWNORMAL);
  }
}

}  // namespace
