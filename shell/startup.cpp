#include "shell/startup.h"

#include <memory>

#include "panels/answer_field.h"
#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "panels/header_panel.h"
#include "panels/media_clips.h"
#include "panels/question_panel.h"
#include "platform/termination.h"
#include "platform/win_api.h"
#include "quiz/appearance_set.h"
#include "quiz/quiz_loader.h"
#include "quiz/quiz_state.h"
#include "shell/builtin_resources.h"
#include "shell/main_window.h"
#include "shell/platform_services.h"
#include "shell/program_link_record.h"

namespace {

constexpr int MAIN_WINDOW_WIDTH = 544;
constexpr int MAIN_WINDOW_HEIGHT = 375;

QuizState* quizState = nullptr;

PlatformServices& Services() {
  static PlatformServices services;
  return services;
}

}  // namespace

bool StartPlayer(HINSTANCE instance, PlayerWindows& windows) {
  // Measured while the quiz loads and the windows are made.
  Services().MeasureFontsAhead({COUNTER_FONT, TITLE_FONT, ANSWER_FONT});
  RegisterPlayerResources();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
  wc.lpszClassName = "Ploxa";
  if (RegisterClassExA(&wc) == 0) {
    MessageBoxA(nullptr, "Erreur dans la cr\xE9" "ation de la fen\xEAtre principale", "Ploxa", MB_ICONINFORMATION);
    return false;
  }

  CreateFooterBrush();

  quizState = new QuizState{};
  InitQuizState(quizState, Services());
  const QuizLoadResult loaded = LoadQuiz(quizState, Services(), ProgramLinkRecord());
  ShareAppState(quizState, Services(), loaded == QuizLoadResult::Loaded || loaded == QuizLoadResult::CodesMissing);

  StartMediaSupport(quizState);

  windows.main = CreateWindowExA(0, "Ploxa", quizState->title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
  CenterWindow(windows.main, GetDesktopWindow());
  // Shown before its panels are built: the display server and the window
  // manager map it meanwhile, and nothing is painted before the message loop
  // runs, so the first frame is the finished window, some milliseconds sooner.
  ShowWindow(windows.main, SW_SHOWNORMAL);

  windows.header = CreateDialogParamA(instance, MAKEINTRESOURCEA(HEADER_PANEL_TEMPLATE), windows.main,
                                      &HeaderPanelProc, 0);
  ShowWindow(windows.header, SW_SHOWNORMAL);
  quizState->headerPanel = windows.header;

  // The panel's construction already uses the handle (folding, saving).
  windows.questions = CreateDialogParamA(instance, MAKEINTRESOURCEA(QUESTION_PANEL_TEMPLATE), windows.main,
                                         &QuestionPanelProc, 0);
  quizState->questionPanel = windows.questions;

  LayOutMainWindow(windows.main);
  ShowWindow(windows.questions, SW_SHOWNORMAL);
  SendMessageA(windows.questions, WM_VSCROLL, SB_TOP, 0);
  // The dialog gave the first answer field the focus while the panel was still
  // being built; now that it has its size, the field is brought into view.
  HWND focus = GetFocus();
  const int fields = quizState->questionCount * AnswersPerQuestion(quizState->answersPerQuestion);
  const int focusId = focus != nullptr && GetParent(focus) == windows.questions ? GetDlgCtrlID(focus) : 0;
  if (focusId >= NthAnswerFieldId(1) && focusId <= NthAnswerFieldId(fields)) FollowFocusSideways(focus);
  // Logout, shutdown and the usual signals close the window as the user would.
  SetEndSessionWindow(windows.main);
  return true;
}

int RunMessageLoop(const PlayerWindows& windows) {
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(windows.questions, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

void ShutDownPlayer(PlayerWindows& windows) {
  // Closing the window has destroyed the question panel already.
  if (IsWindow(windows.questions)) EndDialog(windows.questions, 0);
  DestroyWindow(windows.header);
  StopMediaSupport(quizState, windows.main);
  // The main window of the other kinds goes here, so nothing of it outlives the quiz.
  if (IsWindow(windows.main)) DestroyWindow(windows.main);
  UnregisterClassA("Ploxa", GetModuleHandleA(nullptr));
  DeleteFooterBrush();
  if (quizState != nullptr) {
    ReleaseQuizState(quizState, Services());
    delete quizState;
    quizState = nullptr;
  }
  ShareAppState(nullptr, Services(), false);
  windows = {};
  SetEndSessionWindow(nullptr);
}

int WINAPI_WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  PlayerWindows windows;
  if (!StartPlayer(instance, windows)) return 0;
  const int code = RunMessageLoop(windows);
  ShutDownPlayer(windows);
  return code;
}
