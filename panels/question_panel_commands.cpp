// The question panel after construction: scrolling, colours, commands, folding.
#include <algorithm>

#include "answers/matcher.h"
#include "panels/control_ids.h"
#include "panels/media_clips.h"
#include "panels/question_panel.h"
#include "panels/question_panel_pictures.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"
#include "shell/app_state.h"

INT_PTR BuildQuestionPanel(HWND panel);

namespace {

// Scroll positions are used directly as ScrollWindow offsets, so these steps are pixels. An arrow
// click moves 310 vertically or 1 sideways, and a wheel step moves 50.
constexpr int VERTICAL_ARROW_STEP = 310;
constexpr int HORIZONTAL_ARROW_STEP = 1;
constexpr int WHEEL_STEP = 50;
constexpr int WHEEL_NOTCH = 120;
// The extra height a collapsing row gives up when the reveal mode is Text or later.
constexpr int REVEAL_LABEL_HEIGHT = 65;

int Answers(const QuizState* quiz) { return AnswersPerQuestion(quiz->answersPerQuestion); }

// SIF_ALL reads the range, page, position and track position in one call; nTrackPos only matters
// during a thumb drag.
SCROLLINFO ReadScrollBar(HWND panel, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(panel, bar, &info);
  return info;
}

// Steps 3 to 5 of a scroll, on the bar as read in step 1: clamped, set, and
// the content moved by what the position really changed.
void ScrollTo(HWND panel, int bar, const SCROLLINFO& info, int requested) {
  // The upper bound max(nMin, nMax) keeps clamp valid when nMax is below nMin. With a page set,
  // the bar may stop the position lower still, at nMax - nPage + 1. The move is therefore read
  // back rather than computed.
  const int position = std::clamp(requested, info.nMin, std::max(info.nMin, info.nMax));
  SetScrollPos(panel, bar, position, TRUE);
  // old minus new: scrolling down from 100 to 150 gives -50, so the content moves up 50.
  const int moved = info.nPos - GetScrollPos(panel, bar);
  if (bar == SB_VERT) ScrollWindow(panel, 0, moved, nullptr, nullptr);
  else ScrollWindow(panel, moved, 0, nullptr, nullptr);
}

// Codes not listed here (SB_THUMBPOSITION, SB_ENDSCROLL and the like) leave p at the current
// position, so nothing moves.
void VerticalScroll(HWND panel, int code) {
  const SCROLLINFO info = ReadScrollBar(panel, SB_VERT);
  int p = info.nPos;
  switch (code) {
    case SB_LINEUP: p -= VERTICAL_ARROW_STEP; break;
    case SB_LINEDOWN: p += VERTICAL_ARROW_STEP; break;
    case SB_PAGEUP: p -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: p += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK: p = info.nTrackPos; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = info.nMax; break;
    case SCROLL_STEP_DOWN: p += WHEEL_STEP; break;
    case SCROLL_STEP_UP: p -= WHEEL_STEP; break;
    // tabScrollTarget must be written before SCROLL_TO_TARGET is posted; otherwise the last value,
    // or 0, is used.
    case SCROLL_TO_TARGET: p = PanelValues().tabScrollTarget; break;
    default: break;
  }
  ScrollTo(panel, SB_VERT, info, p);
}

// The horizontal bar has no SB_LEFT or SB_RIGHT case; they fall to default and do nothing.
void HorizontalScroll(HWND panel, int code) {
  const SCROLLINFO info = ReadScrollBar(panel, SB_HORZ);
  int p = info.nPos;
  switch (code) {
    case SB_LINELEFT: p -= HORIZONTAL_ARROW_STEP; break;
    case SB_LINERIGHT: p += HORIZONTAL_ARROW_STEP; break;
    case SB_PAGELEFT: p -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: p += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK: p = info.nTrackPos; break;
    case SCROLL_TO_SIDE_TARGET: p = PanelValues().sideScrollTarget; break;
    default: break;
  }
  ScrollTo(panel, SB_HORZ, info, p);
}

// Scroll ranges follow the content; the content stays where the view was.
void KeepView(QuizState* quiz, HWND panel) {
  const int oldX = GetScrollPos(panel, SB_HORZ);
  const int oldY = GetScrollPos(panel, SB_VERT);
  UpdateScrollRanges(quiz, panel);
  const int newX = GetScrollPos(panel, SB_HORZ);
  const int newY = GetScrollPos(panel, SB_VERT);
  if (oldX != newX || oldY != newY) ScrollWindow(panel, oldX - newX, oldY - newY, nullptr, nullptr);
}

bool Between(int id, int first, int last) { return id >= first && id <= last; }

// Follows the same id and verdict rules as ColourPanelLabel. This is the version the dialog
// procedure calls for WM_CTLCOLORSTATIC.
INT_PTR ColourStatic(QuizState* quiz, HDC dc, HWND control) {
  const auto id = static_cast<int>(GetWindowLongA(control, GWL_ID));
  const int n = quiz->questionCount;
  const int answers = Answers(quiz);
  if (Between(id, NUMBER_LABEL_ID, NUMBER_LABEL_ID + n) || id == ANSWER_LABEL_ID ||
      Between(id, REVEAL_LABEL_ID + 1, REVEAL_LABEL_ID + n)) {
    SetBkMode(dc, TRANSPARENT);
    const bool light = quiz->themeRed > 69 || quiz->themeGreen > 69;
    SetTextColor(dc, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
    return reinterpret_cast<INT_PTR>(quiz->themeBrush);
  }
  if (Between(id, VerdictLabelId(NthAnswerFieldId(1)), VerdictLabelId(NthAnswerFieldId(n * answers)))) {
    char text[ANSWER_TEXT_SIZE];
    GetWindowTextA(control, text, sizeof text);
    if (lstrcmpA(text, VERDICT_ANAGRAM) == 0) {
      SetBkColor(dc, RGB(255, 100, 0));
      return reinterpret_cast<INT_PTR>(quiz->anagramBrush);
    }
    if (lstrcmpA(text, VERDICT_RIGHT) == 0) {
      SetBkColor(dc, RGB(0, 255, 0));
      return reinterpret_cast<INT_PTR>(PanelValues().bravoBrush);
    }
    if (lstrcmpA(text, VERDICT_WRONG) == 0) {
      SetBkColor(dc, RGB(255, 0, 0));
      return reinterpret_cast<INT_PTR>(quiz->wrongBrush);
    }
    // Returning FALSE for VERDICT_NOTHING keeps default colouring; any other unmatched text is
    // shown as a hint.
    if (lstrcmpA(text, VERDICT_NOTHING) == 0) return FALSE;
    SetBkColor(dc, RGB(255, 203, 38));
    return reinterpret_cast<INT_PTR>(quiz->hintBrush);
  }
  if (id == QUESTION_LABEL_ID) {
    SetBkColor(dc, RGB(255, 255, 192));
    return reinterpret_cast<INT_PTR>(quiz->questionBrush);
  }
  return FALSE;
}

// Runs on both WM_CLOSE and WM_DESTROY. Nulling bravoBrush makes the second call skip
// DeleteObject.
void ReleasePanel() {
  QuestionPanelValues& values = PanelValues();
  if (values.bravoBrush != nullptr) DeleteObject(values.bravoBrush);
  values.bravoBrush = nullptr;
  DeleteClipFile();
}

// The bitmaps the picture cells still hold go with the panel.
void ReleaseCellBitmaps(QuizState* quiz, HWND panel) {
  for (int n = 1; n <= quiz->questionCount; ++n) {
    HWND cell = GetDlgItem(panel, PICTURE_CELL_ID + n);
    if (cell == nullptr) continue;
    // Setting a zero image returns the bitmap the cell held, which is then deleted. Cells that
    // were never built are skipped.
    auto bitmap = reinterpret_cast<HGDIOBJ>(SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
}

// Takes the control's window rectangle, moves its top by dy, and places it there
// in its parent's client coordinates.
void MoveBy(HWND panel, int id, int dy) {
  HWND control = GetDlgItem(panel, id);
  if (control == nullptr) return;
  MoveControlBy(control, dy);
}

// TextsWhenAllSolved depends only on allSolved. Text and TextAndPicture need every answer's
// verdict to be VERDICT_RIGHT: with two answers and one wrong, the result is false. Every other
// mode gives false.
bool RewardEarned(QuizState* quiz, HWND panel, int n) {
  const RevealMode mode = RevealModeOf(*quiz);
  if (mode == RevealMode::TextsWhenAllSolved) return quiz->allSolved != 0;
  if (mode != RevealMode::Text && mode != RevealMode::TextAndPicture) return false;
  const int answers = Answers(quiz);
  for (int k = 1; k <= answers; ++k) {
    char text[ANSWER_TEXT_SIZE];
    GetDlgItemTextA(panel, VerdictLabelId(AnswerFieldId(n, k, answers)), text, sizeof text);
    if (lstrcmpA(text, VERDICT_RIGHT) != 0) return false;
  }
  return true;
}

// The two answer labels of row r (from 0) of a two-answer cell layout.
void MoveAnswerLabels(int r, int dy) {
  const auto& rows = PanelValues().answerLabels;
  // A row index outside answerLabels does nothing, which includes a layout where that vector is
  // empty.
  if (r < 0 || static_cast<std::size_t>(r) >= rows.size()) return;
  for (HWND label : rows[static_cast<std::size_t>(r)]) {
    if (label != nullptr) MoveControlBy(label, dy);
  }
}

}  // namespace

// GetWindowRect gives screen coordinates, but SetWindowPos places a child in its parent's client
// coordinates, so the point is converted. A window with no parent, or whose parent is the desktop,
// keeps screen coordinates. Size and z-order are unchanged.
void MoveControlBy(HWND control, int dy) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT topLeft{r.left, r.top + dy};
  HWND parent = GetParent(control);
  if (parent != nullptr && parent != GetDesktopWindow()) ScreenToClient(parent, &topLeft);
  SetWindowPos(control, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// nMax is content - 2 and the page is visible - 1. For example, contentHeight 1000 in a 600-high
// client gives range 0..998 and page 599, so the highest position is 400 = 1000 - 600. Content of
// 500 gives page 499 over range 0..498, so SIF_DISABLENOSCROLL shows the bar disabled at 0.
void UpdateScrollRanges(QuizState* quiz, HWND panel) {
  RECT client{};
  GetClientRect(panel, &client);
  const int cw = client.right - client.left;
  const int ch = client.bottom - client.top;
  // Positions are reset without redraw; the SetScrollInfo calls below redraw both bars.
  int pw = cw, ph = ch;
  if (quiz->contentWidth <= cw) {
    pw = quiz->contentWidth;
    SetScrollPos(panel, SB_HORZ, 0, FALSE);
  }
  if (quiz->contentHeight <= ch) {
    ph = quiz->contentHeight;
    SetScrollPos(panel, SB_VERT, 0, FALSE);
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = quiz->contentWidth - 2;
  info.nPage = static_cast<UINT>(std::max(0, pw - 1));
  SetScrollInfo(panel, SB_HORZ, &info, TRUE);
  info.nMax = quiz->contentHeight - 2;
  info.nPage = static_cast<UINT>(std::max(0, ph - 1));
  SetScrollInfo(panel, SB_VERT, &info, TRUE);
}

void ShowRevealLabel(QuizState* quiz, HWND panel, int n) {
  // A folded question keeps its reveal label hidden until it unfolds.
  if (n >= 1 && n <= MAX_QUESTIONS && FoldOf(*quiz, n) != FoldState::Shown) return;
  ShowWindow(GetDlgItem(panel, REVEAL_LABEL_ID + n), SW_SHOWNORMAL);
}

void ShiftQuestion(QuizState* quiz, HWND panel, int n, Visibility visibility, int dy) {
  if (visibility == Visibility::Unchanged) {
    MoveBy(panel, PICTURE_CELL_ID + n, dy);
    // The row's reveal label and answer labels travel with it when rows move up.
    MoveBy(panel, REVEAL_LABEL_ID + n, dy);
    // Only a row's first question (1, 4, 7, ...) carries the row's answer labels; n = 4 moves row
    // 1's.
    if ((n - 1) % 3 == 0) MoveAnswerLabels((n - 1) / 3, dy);
  } else {
    // When hiding or showing, the cell only changes visibility in place while the other controls
    // move by dy.
    const int command = visibility == Visibility::Hide ? SW_HIDE : SW_SHOWNORMAL;
    ShowWindow(GetDlgItem(panel, PICTURE_CELL_ID + n), command);
    if (visibility == Visibility::Hide) ShowWindow(GetDlgItem(panel, REVEAL_LABEL_ID + n), SW_HIDE);
  }
  const int answers = Answers(quiz);
  for (int k = 1; k <= answers; ++k) {
    const int field = AnswerFieldId(n, k, answers);
    MoveBy(panel, field, dy);
    MoveBy(panel, VerdictLabelId(field), dy);
  }
  MoveBy(panel, NUMBER_LABEL_ID + n, dy);
}

void ApplyHideSolved(QuizState* quiz) {
  HWND panel = quiz->questionPanel;
  // Caps j to the range ShowRevealLabel accepts for FoldOf.
  const int n = std::min(quiz->questionCount, MAX_QUESTIONS);
  const int collapseExtra = RevealModeOf(*quiz) >= RevealMode::Text ? REVEAL_LABEL_HEIGHT : 0;
  // Rows at or past MAX_ROWS count as zero height.
  auto rowHeight = [&](int r) { return r < MAX_ROWS ? quiz->rowHeights[r] : 0; };
  if (panel != nullptr && SendDlgItemMessageA(quiz->headerPanel, HIDE_BOX_ID, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    int r = 0, folded = 0;
    for (int j = 1; j <= n; ++j) {
      const FoldState s = FoldOf(*quiz, j);
      // folded counts a row's questions folded earlier plus those folded now. The third question
      // of a collapsed row is marked RowCollapsed, so a later pass counts at most 2 for that row
      // and never collapses it twice.
      if (s == FoldState::Folded) ++folded;
      const QuestionNode* node = FindQuestion(quiz, j - 1);
      if (node != nullptr && node->solved == 1 && s == FoldState::Shown) {
        ShiftQuestion(quiz, panel, j, Visibility::Hide, -rowHeight(r));
        ++folded;
        SetFold(*quiz, j, FoldState::Folded);
      }
      if (j % 3 == 0) {
        if (folded == 3) {
          // A row height of 200 in Text mode gives d = 265. Every later question moves up 265 and
          // contentHeight shrinks by 265.
          const int d = rowHeight(r) + collapseExtra;
          // The collapsed row's fields went up by its height; its answer labels follow them.
          MoveAnswerLabels(r, -rowHeight(r));
          for (int m = j + 1; m <= n; ++m) ShiftQuestion(quiz, panel, m, Visibility::Unchanged, -d);
          quiz->contentHeight -= d;
          SetFold(*quiz, j, FoldState::RowCollapsed);
        }
        ++r;
        folded = 0;
      }
    }
  } else if (panel != nullptr) {
    int r = 0;
    for (int j = 1; j <= n; ++j) {
      const FoldState s = FoldOf(*quiz, j);
      // Unfolding reverses folding. Folded and RowCollapsed questions move back down by their
      // row's height. A RowCollapsed one also restores the row's answer labels and pushes every
      // later question down by d.
      if (s == FoldState::Folded || s == FoldState::RowCollapsed) {
        ShiftQuestion(quiz, panel, j, Visibility::Show, rowHeight(r));
      }
      if (s == FoldState::RowCollapsed) {
        const int d = rowHeight(r) + collapseExtra;
        MoveAnswerLabels(r, rowHeight(r));
        quiz->contentHeight += d;
        for (int m = j + 1; m <= n; ++m) ShiftQuestion(quiz, panel, m, Visibility::Unchanged, d);
      }
      SetFold(*quiz, j, FoldState::Shown);
      // SetFold runs first so ShowRevealLabel's fold test passes. Only questions that were folded
      // and have earned their reward get the label back.
      if (s != FoldState::Shown && RewardEarned(quiz, panel, j)) ShowRevealLabel(quiz, panel, j);
      if (j % 3 == 0) ++r;
    }
  }
  // contentHeight may have changed, so the ranges are refreshed while keeping the view.
  if (panel != nullptr) KeepView(quiz, panel);
}

// Only WM_INITDIALOG and the colour messages return a value; every other message returns FALSE, so
// default dialog handling still runs.
INT_PTR QuestionPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  QuizState* quiz = TheQuizState();
  switch (message) {
    case WM_INITDIALOG:
      return BuildQuestionPanel(panel);
    case WM_SIZE:
      KeepView(quiz, panel);
      PromoteCellsInView(panel);
      return FALSE;
    case WM_VSCROLL:
      VerticalScroll(panel, LOWORD(wParam));
      PromoteCellsInView(panel);
      return FALSE;
    case WM_HSCROLL:
      HorizontalScroll(panel, LOWORD(wParam));
      PromoteCellsInView(panel);
      return FALSE;
    case WM_CELL_PICTURES_READY:
      PlaceFinishedPictures(panel);
      return FALSE;
    case WM_MOUSEWHEEL: {
      // HIWORD is compared as a WORD: +120 is 0x0078 and -120 is 0xFF88. Any other delta, such as
      // a fine-grained wheel's 40, is ignored. Wheel up posts a step up and wheel down a step
      // down.
      const WORD delta = HIWORD(wParam);
      if (delta == WHEEL_NOTCH) PostMessageA(panel, WM_VSCROLL, SCROLL_STEP_UP, 0);
      else if (delta == static_cast<WORD>(-WHEEL_NOTCH)) PostMessageA(panel, WM_VSCROLL, SCROLL_STEP_DOWN, 0);
      return FALSE;  // not handled: the main window hears of it too
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(quiz->themeBrush);
    case WM_CTLCOLORSTATIC:
      return ColourStatic(quiz, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
      // Commands go to clip handling only for sound or video quizzes.
      if (quiz->quizKind == KIND_SOUND || quiz->quizKind == KIND_VIDEO) HandleClipCommand(quiz, panel, wParam);
      return FALSE;
    case WM_CLOSE:
      ReleasePanel();
      return FALSE;
    case WM_DESTROY:
      ReleasePanel();
      // Cell pictures are stopped before the cells' bitmaps are detached and deleted.
      StopCellPictures();
      ReleaseCellBitmaps(quiz, panel);
      return FALSE;
    default:
      return FALSE;
  }
}
