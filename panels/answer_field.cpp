#include "panels/answer_field.h"

#include "answers/matcher.h"
#include "answers/verdict_effects.h"
#include "panels/app_state.h"
#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "panels/save_progress.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

LRESULT PassOn(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = PanelValues().baseEditProc;
  return base != nullptr ? CallWindowProcA(base, field, message, wParam, lParam) : 0;
}

// A field and the view it is seen through, both in the panel's client coordinates.
struct FieldInView {
  HWND panel;
  RECT field;
  RECT view;
};

FieldInView PlaceInView(HWND field) {
  FieldInView f{GetParent(field), {}, {}};
  GetWindowRect(field, &f.field);
  GetClientRect(f.panel, &f.view);
  POINT corners[2] = {{f.field.left, f.field.top}, {f.field.right, f.field.bottom}};
  ScreenToClient(f.panel, &corners[0]);
  ScreenToClient(f.panel, &corners[1]);
  f.field = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return f;
}

// Brings a field that Tab reached into view: the scroll position that centres
// it in the panel, from where it stands in the panel's content. The view is the
// panel's client area, so a field behind the horizontal scroll bar or the
// panel's border counts as out of view.
void FollowTab(HWND field) {
  const FieldInView f = PlaceInView(field);
  const int fieldHeight = f.field.bottom - f.field.top;
  const int viewHeight = f.view.bottom - f.view.top;
  const int contentTop = f.field.top + GetScrollPos(f.panel, SB_VERT);
  PanelValues().tabScrollTarget = contentTop - (viewHeight - fieldHeight) / 2;
  if (f.field.bottom > viewHeight || f.field.top < 0) SendMessageA(f.panel, WM_VSCROLL, SCROLL_TO_TARGET, 0);
}

}  // namespace

// The least sideways scroll that shows the whole field (its left edge when it is
// wider than the view), asked of the panel through its own scroll message so
// that the bar and the content move together.
void FollowFocusSideways(HWND field) {
  const FieldInView f = PlaceInView(field);
  int shift = 0;
  if (f.field.right > f.view.right) shift = f.field.right - f.view.right;
  if (f.field.left - shift < 0) shift = f.field.left;
  if (shift == 0) return;
  PanelValues().sideScrollTarget = GetScrollPos(f.panel, SB_HORZ) + shift;
  SendMessageA(f.panel, WM_HSCROLL, SCROLL_TO_SIDE_TARGET, 0);
}

namespace {

// Returns true when the key was Enter, whose message goes no further.
bool KeyAction(HWND field, WPARAM key) {
  HWND panel = GetParent(field);
  switch (key) {
    case VK_RETURN:
      EvaluateAnswer(TheQuizState(), panel, GetDlgCtrlID(field));
      return true;
    case VK_TAB:
      FollowTab(field);
      break;
    case VK_PRIOR:
    case VK_UP:
      SendMessageA(panel, WM_VSCROLL, SB_PAGEUP, 0);
      break;
    case VK_NEXT:
    case VK_DOWN:
      SendMessageA(panel, WM_VSCROLL, SB_PAGEDOWN, 0);
      break;
    case VK_F1:
      CopyAnswerToUnsolved(field);
      break;
    case VK_F2:
      SaveProgressAndWarn(TheQuizState());
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

void CopyAnswerToUnsolved(HWND field) {
  HWND panel = GetParent(field);
  const QuizState* quiz = TheQuizState();
  char text[ANSWER_TEXT_SIZE];
  GetWindowTextA(field, text, sizeof text);
  const int fields = quiz->questionCount * AnswersPerQuestion(quiz->answersPerQuestion);
  for (int i = 1; i <= fields; ++i) {
    const int id = NthAnswerFieldId(i);
    char verdict[ANSWER_TEXT_SIZE];
    GetDlgItemTextA(panel, VerdictLabelId(id), verdict, sizeof verdict);
    if (lstrcmpA(verdict, VERDICT_RIGHT) == 0) continue;
    SetDlgItemTextA(panel, id, text);
    SetFocus(GetDlgItem(panel, id));
  }
  SetFocus(field);
}

LRESULT AnswerFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      SendMessageA(field, EM_SETSEL, 0, ANSWER_TEXT_SIZE);
      // While the panel is being built it has neither its size nor its scroll
      // ranges; start-up brings the first field into view once it is shown.
      if (IsWindowVisible(GetParent(field))) FollowFocusSideways(field);
      break;
    case WM_KILLFOCUS:
      EvaluateAnswer(TheQuizState(), GetParent(field), GetDlgCtrlID(field));
      break;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
      if (KeyAction(field, wParam)) return 1;
      break;
    case WM_CHAR:
      if (wParam == 0 || wParam == VK_TAB || wParam == VK_RETURN) return 0;
      break;
    default:
      break;
  }
  return PassOn(field, message, wParam, lParam);
}
