#include "shell/main_window.h"

#include <cstdio>
#include <string>

#include "panels/app_state.h"
#include "panels/child_controls.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "panels/save_progress.h"
#include "panels/text_room.h"
#include "platform/cp1252.h"
#include "platform/win_api.h"
#include "quiz/appearance_set.h"
#include "quiz/quiz_state.h"

namespace {

HBRUSH footerBrush = nullptr;

void LayOut(HWND window, int w, int h) {
  const QuizState* quiz = TheQuizState();
  if (quiz != nullptr && quiz->questionPanel != nullptr) {
    SetWindowPos(quiz->questionPanel, nullptr, 5, 50, w - 11, h - 68, SWP_NOZORDER);
  }
  if (quiz != nullptr && quiz->headerPanel != nullptr) {
    SetWindowPos(quiz->headerPanel, nullptr, 5, 2, w - 11, 49, SWP_NOZORDER);
  }
  SetWindowPos(GetDlgItem(window, FOOTER_LABEL_ID), nullptr, w - 145, h - 16, FOOTER_LABEL_WIDTH, 15,
               SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

void DestroyQuestionPanel() {
  QuizState* quiz = TheQuizState();
  // WM_CLOSE destroys it first; the WM_DESTROY that follows finds it gone.
  if (quiz != nullptr && IsWindow(quiz->questionPanel)) DestroyWindow(quiz->questionPanel);
  PostQuitMessage(0);
}

// Saves, then lets the question panel go and ends the loop. A save that fails
// is never silent: the player is asked whether to close anyway (Non keeps the
// window, so the program can be moved somewhere writable and saved again);
// when the session ends nobody may be there to answer, so the reason goes to
// standard error and the window closes. A close that finds the panel gone
// (a repeated request) saves nothing: the fields would only give back the
// lines read at start.
void Close(bool attended) {
  const SaveResult result = SaveProgress(TheQuizState());
  if (result.outcome == SaveOutcome::Failed) {
    const std::string text = SaveFailureText(result);
    if (!attended) {
      std::fprintf(stderr, "ploxa: %s\n", ploxa::cp1252::ToUtf8(text).c_str());
    } else {
      const std::string question =
          text + "\n\nFermer quand m\xEAme ? Les r\xE9ponses non enregistr\xE9" "es seront perdues.";
      if (MessageBoxA(nullptr, question.c_str(), "Ploxa", MB_YESNO | MB_ICONWARNING) != IDYES) return;
    }
  }
  DestroyQuestionPanel();
}

}  // namespace

void CreateFooterBrush() { footerBrush = CreateSolidBrush(FOOTER_COLOUR); }

void DeleteFooterBrush() {
  DeleteObject(footerBrush);
  footerBrush = nullptr;
}

void LayOutMainWindow(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  LayOut(window, client.right, client.bottom);
}

void CenterWindow(HWND window, HWND over) {
  RECT r{}, o{};
  GetWindowRect(window, &r);
  GetWindowRect(over, &o);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const int x = o.left + ((o.right - o.left) - width) / 2;
  const int y = o.top + ((o.bottom - o.top) - height) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

HWND CreateLabel(HWND parent, LPCSTR text, int x, int y, int width, int height, int id) {
  HWND label = CreateControl(parent, "Static", text, 0, x, y, width, height, id);
  SetFont(label, GetStockObject(DEFAULT_GUI_FONT), TRUE);
  return label;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT client{};
      GetClientRect(window, &client);
      const QuizState* quiz = TheQuizState();
      CreateLabel(window, quiz != nullptr ? quiz->footerText : "", 720, client.bottom - 16, 140, 15, FOOTER_LABEL_ID);
      SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_QUESTION)));
      return 0;
    }
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) LayOut(window, LOWORD(static_cast<ULONG_PTR>(lParam)), HIWORD(static_cast<ULONG_PTR>(lParam)));
      return 0;
    case WM_CLOSE:
      Close(true);
      return 0;
    case WM_ENDSESSION:
      // The desktop's end (logout, shutdown, a signal): closed as by the user, without asking.
      if (wParam != FALSE) Close(false);
      return 0;
    case WM_DESTROY:
      DestroyQuestionPanel();
      return 0;
    case WM_CTLCOLORSTATIC:
      if (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID) == FOOTER_LABEL_ID) {
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(footerBrush);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      const QuizState* quiz = TheQuizState();
      if (quiz != nullptr) ForwardMouseWheel(quiz->questionPanel, wParam);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
