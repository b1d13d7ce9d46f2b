// The sample program files built by the packer, started in-process offscreen:
// each shows its own quiz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"
#include "shell/startup.h"
#include "tests/platform/platform_test_support.h"

namespace {

// One sample: the title and first prompt expected from it, its quiz kind, and the colour its theme
// gives bare panel.
struct Sample {
  const char* file;
  const char* title;  // code page 1252
  const char* firstPrompt;
  int kind;
  QColor theme;
};

TEST(BuiltProgram, ShowsItsTitlePromptAndTheme) {
  // The test needs PLOXA_SAMPLES_DIR set to the folder of built samples, and runs from a fresh
  // temporary folder that is deleted at the end.
  const char* folder = std::getenv("PLOXA_SAMPLES_DIR");
  ASSERT_NE(folder, nullptr);
  char pattern[] = "/tmp/ploxa_samples_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  ASSERT_EQ(::chdir(pattern), 0);
  int boxes = 0;
  // Counts message boxes instead of showing them and answers IDOK; any box during start-up fails
  // the check below.
  SetMessageBoxHook([&](HWND, std::string_view, std::string_view, UINT) { ++boxes; return IDOK; });

  const Sample samples[] = {
      {"culture", "Culture g\xE9n\xE9rale", "Quelle est la capitale de l'Italie ?", KIND_TEXT, QColor(0x33, 0x66, 0x99)},
      {"drapeaux", "Drapeaux du monde", "Quel est ce drapeau ?", KIND_PICTURES, QColor(0x2E, 0x7D, 0x32)},
      {"ecoute", "\xC0 l'\xE9" "coute", "\xC9" "coutez le mot \xE9" "pel\xE9.", KIND_SOUND, QColor(0x6A, 0x1B, 0x9A)},
      {"images", "Images anim\xE9" "es", "Que montre cette image de test ?", KIND_VIDEO, QColor(0xC6, 0x28, 0x28)},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    const std::string path = std::string(folder) + "/" + s.file;
    // Resources are loaded from this sample's file for the round; the setting is reset to null
    // after the loop.
    SetProgramFileForResources(path.c_str());
    PlayerWindows windows;
    ASSERT_TRUE(StartPlayer(GetModuleHandleA(nullptr), windows));
    ploxa::test::PumpMessages(windows.questions);
    EXPECT_EQ(boxes, 0) << "no loader message";
    char text[300];
    GetWindowTextA(windows.main, text, sizeof text);
    EXPECT_STREQ(text, s.title);
    EXPECT_EQ(TheQuizState()->quizKind, s.kind);
    EXPECT_STREQ(FindQuestion(TheQuizState(), 0)->prompt, s.firstPrompt);
    if (s.kind == KIND_TEXT) {
      GetDlgItemTextA(windows.questions, QUESTION_LABEL_ID, text, sizeof text);
      EXPECT_STREQ(text, s.firstPrompt);
    }
    // The content's left margin is bare panel; start-up may have scrolled sideways to the first field.
    for (int i = 0; i < 20 && GetScrollPos(windows.questions, SB_HORZ) > 0; ++i)
      SendMessageA(windows.questions, WM_HSCROLL, SB_PAGELEFT, 0);
    // Pumps again so the scroll messages are handled before the grab.
    ploxa::test::PumpMessages(windows.questions);
    RECT client{};
    GetClientRect(windows.questions, &client);
    // client.bottom is one past the last row, so bottom - 3 is the third row from the bottom, two
    // pixels in from the left edge.
    EXPECT_EQ(ploxa::test::PixelAt(windows.questions, QPoint(2, client.bottom - 3)), s.theme);
    // Closing with WM_CLOSE, pumping and shutting down before the next sample means each round
    // starts a fresh player.
    SendMessageA(windows.main, WM_CLOSE, 0, 0);
    ploxa::test::PumpMessages();
    ShutDownPlayer(windows);
  }
  SetProgramFileForResources(nullptr);
  SetMessageBoxHook({});
  std::system((std::string("rm -rf '") + pattern + "'").c_str());
}

}  // namespace
