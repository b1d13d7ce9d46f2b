// Scrolling of the question panel: its scroll bars, their private requests and
// the mouse wheel.
#include <algorithm>

#include "panels/control_ids.h"
#include "panels/question_panel.h"
#include "platform/win_api.h"
#include "quiz/quiz_state.h"

namespace {

constexpr int VERTICAL_ARROW_STEP = 310;
constexpr int HORIZONTAL_ARROW_STEP = 1;
constexpr int WHEEL_STEP = 50;
// A mouse wheel notch is 120; as a WORD, -120 is 65416, the value HIWORD gives for one notch
// downwards.
constexpr WORD WHEEL_UP = 120;
constexpr WORD WHEEL_DOWN = static_cast<WORD>(-120);

// SIF_ALL brings nPage and nTrackPos as well, which the page and thumb-track requests read.
SCROLLINFO ReadScrollBar(HWND panel, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(panel, bar, &info);
  return info;
}

// The position is clamped to the bar's range; the content moves by what the
// position really changed from `info`, the bar as it was before the request.
void ScrollTo(HWND panel, int bar, const SCROLLINFO& info, int requested) {
  // std::max keeps the upper bound no lower than nMin, which std::clamp requires: content 0 pixels
  // wide gives nMax -2 and the range becomes 0 to 0.
  const int position = std::clamp(requested, info.nMin, std::max(info.nMin, info.nMax));
  SetScrollPos(panel, bar, position, TRUE);
  // The new position is read back rather than taken from `position`, because the bar can stop
  // short of it: from 100, a request for 400 on a bar that stops at 300 gives -200, and the
  // content moves up 200 pixels.
  const int moved = info.nPos - GetScrollPos(panel, bar);
  if (bar == SB_VERT) ScrollWindow(panel, 0, moved, nullptr, nullptr);
  else ScrollWindow(panel, moved, 0, nullptr, nullptr);
}

}  // namespace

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
    // nMax is past the last position a page allows; ScrollTo and the bar bring it back to the real
    // end.
    case SB_BOTTOM: p = info.nMax; break;
    case SCROLL_STEP_DOWN: p += WHEEL_STEP; break;
    case SCROLL_STEP_UP: p -= WHEEL_STEP; break;
    case SCROLL_TO_TARGET: p = PanelValues().tabScrollTarget; break;
    default: break;
  }
  ScrollTo(panel, SB_VERT, info, p);
}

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

void ForwardMouseWheel(HWND questionPanel, WPARAM wheelParameter) {
  const WORD delta = HIWORD(wheelParameter);
  // Only a delta of exactly one notch scrolls; larger or finer deltas are ignored. The request is
  // posted, so it comes back as WM_VSCROLL and also builds and promotes what it brings into view.
  if (delta == WHEEL_UP) PostMessageA(questionPanel, WM_VSCROLL, SCROLL_STEP_UP, 0);
  else if (delta == WHEEL_DOWN) PostMessageA(questionPanel, WM_VSCROLL, SCROLL_STEP_DOWN, 0);
}

// UpdateScrollRanges may reset or clamp the positions; the content is moved by the difference so
// that it stays where the bars say. From oldY 300 to newY 0, the content moves down 300 pixels.
void KeepView(QuizState* quiz, HWND panel) {
  const int oldX = GetScrollPos(panel, SB_HORZ);
  const int oldY = GetScrollPos(panel, SB_VERT);
  UpdateScrollRanges(quiz, panel);
  const int newX = GetScrollPos(panel, SB_HORZ);
  const int newY = GetScrollPos(panel, SB_VERT);
  if (oldX != newX || oldY != newY) ScrollWindow(panel, oldX - newX, oldY - newY, nullptr, nullptr);
}

// The range ends at content - 2 and the page is visible - 1, so the last position is content minus
// client: content 1000 and client 400 give a range up to 998, a page of 399 and positions 0 to
// 600. Content that fits gets a page of its own size, a single position, and SIF_DISABLENOSCROLL
// leaves the bar shown but disabled.
void UpdateScrollRanges(QuizState* quiz, HWND panel) {
  RECT client{};
  GetClientRect(panel, &client);
  const int cw = client.right - client.left;
  const int ch = client.bottom - client.top;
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
