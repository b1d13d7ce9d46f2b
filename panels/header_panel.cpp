/*
 * The dialog procedure of the header strip. WM_INITDIALOG builds its controls from the quiz record
 * and makes the panel brush, WM_SIZE pins the right-hand controls to the client width, WM_COMMAND
 * sends clicks on the link, "Sauver" and "Cacher" to their handlers, and the colour messages paint
 * the panel and its labels with that brush. The brush and the link font are file-wide handles,
 * made at start-up and deleted and nulled on WM_DESTROY.
 */
#include "panels/header_panel.h"

#include <strings.h>

#include <cstring>

#include "panels/app_state.h"
#include "panels/child_controls.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "panels/save_progress.h"
#include "panels/text_room.h"
#include "platform/win_api.h"
#include "quiz/link_rule.h"
#include "quiz/quiz_state.h"

namespace {

// File-wide, so they hold the handles of the panel initialised last; both are nulled after
// deletion.
HBRUSH panelBrush = nullptr;
HFONT linkFont = nullptr;

constexpr COLORREF PANEL_COLOUR = RGB(128, 128, 255);
constexpr COLORREF LINK_COLOUR = RGB(50, 50, 255);

// The link font (panels/text_room.h) and the hand cursor.
void SetUpLinkLabel(HWND label) {
  LOGFONTA description{};
  description.lfHeight = LINK_FONT.height;
  description.lfWeight = LINK_FONT.weight;
  description.lfUnderline = LINK_FONT.underline ? 1 : 0;
  // Only height, weight and underline come from LINK_FONT; every other field stays zero, so the
  // font mapper picks the rest.
  linkFont = CreateFontIndirectA(&description);
  SetFont(label, linkFont, FALSE);
  // GCL_HCURSOR is a class value: the hand cursor is set on the label's window class, loaded from
  // the player's own resources.
  SetClassLongA(label, GCL_HCURSOR,
                reinterpret_cast<LONG_PTR>(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(LINK_CURSOR_ID))));
}

void CreateControls(HWND panel, const QuizState& quiz) {
  const HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  // SS_NOTIFY makes the static report clicks, which WM_COMMAND turns into OpenLink.
  HWND link = CreateControl(panel, "Static", quiz.linkText, SS_NOTIFY, 736, 5, LINK_LABEL_WIDTH, LINK_LABEL_HEIGHT,
                            LINK_LABEL_ID);
  SetUpLinkLabel(link);
  SetFont(CreateControl(panel, "Static", "Par :", 0, 736, 25, 27, 18, BY_LABEL_ID), stock, TRUE);
  SetFont(CreateControl(panel, "Static", quiz.author, 0, 763, 25, 85, 18, AUTHOR_LABEL_ID), stock, TRUE);
  if (quiz.quizKind == KIND_PICTURES) {
    SetFont(CreateControl(panel, "button", "Cacher", BS_AUTOCHECKBOX, 666, 5, 65, 18, HIDE_BOX_ID), stock, TRUE);
  }
  SetFont(CreateControl(panel, "button", "Sauver", BS_PUSHBUTTON, 666, 25, 55, 18, SAVE_BUTTON_ID), stock, TRUE);
  SetFont(CreateControl(panel, "Static", quiz.explanation, 0, 110, 19, 490, 27, EXPLANATION_LABEL_ID), stock, TRUE);
  SetFont(CreateControl(panel, "Static", quiz.title, 0, 110, 3, 190, 18, TITLE_LABEL_ID), quiz.titleFont, FALSE);
  SetFont(CreateControl(panel, "Static", " Code :", 0, 7, 29, 36, 15, CODE_CAPTION_ID), stock, TRUE);
  char counter[32];
  // The counter starts at none found, e.g. " 0 / 96" for a 96-question quiz.
  wsprintfA(counter, " 0 / %d", quiz.questionCount);
  SetFont(CreateControl(panel, "Static", counter, SS_CENTER, 10, 1, 80, 20, COUNTER_LABEL_ID), quiz.counterFont, FALSE);
  HWND code = CreateControl(panel, "edit", "", ES_READONLY, 44, 29, CODE_FIELD_WIDTH, 16, CODE_FIELD_ID);
  SetFont(code, stock, TRUE);
  SetWindowAccessibleName(code, "Code");  // what its caption says, for a screen reader
  // One-pixel bordered statics drawn as the strip's dividing lines.
  CreateControl(panel, "Static", "", WS_BORDER, 0, 26, 100, 1, LOWER_LEFT_RULE_ID);
  CreateControl(panel, "Static", "", WS_BORDER, 100, 0, 1, 50, LEFT_RULE_ID);
  CreateControl(panel, "Static", "", WS_BORDER, 730, 0, 1, 50, RIGHT_RULE_ID);
}

void Place(HWND panel, int id, int x, int y, int width, int height, bool repaint) {
  HWND control = GetDlgItem(panel, id);
  // A control that was never created, such as "Cacher" outside a picture quiz, is skipped.
  if (control == nullptr) return;
  SetWindowPos(control, nullptr, x, y, width, height, SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  if (repaint) InvalidateRect(control, nullptr, FALSE);
}

void LayOut(HWND panel, const QuizState& quiz) {
  RECT client{};
  GetClientRect(panel, &client);
  // Right-hand controls sit at fixed offsets from w: with w = 870, link and "Par :" land at 736,
  // author at 763 and "Sauver" at 666, their creation places.
  const int w = client.right - client.left;
  Place(panel, TITLE_LABEL_ID, 110, 3, w - TITLE_LABEL_MARGIN, 18, false);
  Place(panel, LINK_LABEL_ID, w - 134, 0, LINK_LABEL_WIDTH, LINK_LABEL_HEIGHT, false);
  Place(panel, BY_LABEL_ID, w - 134, 25, 26, 18, false);
  Place(panel, AUTHOR_LABEL_ID, w - 107, 25, 105, 18, true);
  Place(panel, SAVE_BUTTON_ID, w - 204, 25, 55, 18, true);
  Place(panel, EXPLANATION_LABEL_ID, 110, 19, w - EXPLANATION_LABEL_MARGIN, 28, true);
  Place(panel, RIGHT_RULE_ID, w - 145, 0, 1, 50, true);
  // For a two-answer picture quiz the box keeps the place it was created at.
  if (quiz.quizKind == KIND_PICTURES && quiz.answersPerQuestion == 1) {
    Place(panel, HIDE_BOX_ID, w - 234, 0, 85, 18, true);
  }
}

// Only what the packer accepts is opened (quiz/link_rule.h).
void OpenLink(const char* link) {
  if (!IsOpenableLink(link)) return;
  // "www." addresses are web addresses without their scheme.
  char target[LINK_TEXT_SIZE + 8] = "http://";
  if (strncasecmp(link, "www.", 4) == 0) lstrcatA(target, link);
  else lstrcpyA(target, link);
  ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR ColourStatic(HDC dc, HWND control) {
  const auto id = static_cast<int>(GetWindowLongA(control, GWL_ID));
  if (id == LINK_LABEL_ID) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, LINK_COLOUR);
    return reinterpret_cast<INT_PTR>(panelBrush);
  }
  // Header labels (ids 20 to 33) are drawn on the panel colour; FALSE leaves every other control
  // to the default colours.
  if (id >= 20 && id <= 33) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(panelBrush);
  }
  return FALSE;
}

}  // namespace

INT_PTR HeaderPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  QuizState* quiz = TheQuizState();
  switch (message) {
    case WM_INITDIALOG:
      CreateControls(panel, *quiz);
      panelBrush = CreateSolidBrush(PANEL_COLOUR);
      // TRUE lets the dialog manager give the focus to its default control.
      return TRUE;
    case WM_SIZE:
      LayOut(panel, *quiz);
      return FALSE;
    case WM_COMMAND:
      // The whole wParam is compared, so only a click (notification code 0) from these ids
      // matches.
      if (wParam == LINK_LABEL_ID) OpenLink(quiz->linkText);
      else if (wParam == SAVE_BUTTON_ID) SaveProgressAndWarn(quiz);
      else if (wParam == HIDE_BOX_ID) ApplyHideSolved(quiz);
      return FALSE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(panelBrush);
    case WM_CTLCOLORSTATIC:
      return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
      DeleteObject(panelBrush);
      panelBrush = nullptr;
      // The link font goes with the panel, so the process keeps nothing it made.
      DeleteObject(linkFont);
      linkFont = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
