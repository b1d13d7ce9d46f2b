// Window scroll bars: range, page and position with the platform's clamping,
// classic drawing and mouse tracking.
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/qt_host.h"
#include "platform/win_internal.h"

namespace ploxa::win {

// Computes max − max(1, page) + 1, but never less than min. For example, min 0, max 99 and page 10
// give 90; page 0 counts as 1 and gives 99. The long long arithmetic keeps extreme ranges from
// overflowing.
int LargestScrollPos(const ScrollBarState& s) {
  const long long page = std::max<long long>(1, s.page);
  return static_cast<int>(std::max<long long>(s.min, static_cast<long long>(s.max) - page + 1));
}

// The bars sit just outside the client rectangle, to its right and below it, each kScrollBarSize
// thick.
QRect ScrollBarRect(const Window& w, bool vertical) {
  const QRect c = ClientRect(w);
  return vertical ? QRect(c.right() + 1, c.top(), kScrollBarSize, c.height())
                  : QRect(c.left(), c.bottom() + 1, c.width(), kScrollBarSize);
}

namespace {

// An empty range forces page to 0, a page larger than the range is cut to it, and then pos is
// clamped. For example, min 0, max 49 and page 80 give page 50 and a largest pos of 0.
void Normalize(ScrollBarState& s) {
  const long long range = static_cast<long long>(s.max) - s.min + 1;
  if (range <= 0) {
    s.page = 0;
  } else if (s.page > range) {
    s.page = static_cast<UINT>(range);
  }
  s.pos = std::clamp(s.pos, s.min, LargestScrollPos(s));
}

// Lengths and starts are measured along the bar's axis.
struct BarGeometry {
  QRect bar;
  bool vertical = true;
  int length = 0;  // along the bar
  int arrow = 0;
  int track = 0;
  int thumb = 0;       // 0: no thumb
  int thumbStart = 0;  // from the bar's start
};

// position is passed separately from s.pos so that a drag can draw trackPos. Arrows shrink to half
// the bar's length on short bars. The thumb is track·page/range long, or kScrollBarSize when page
// is 0, with a floor of kMinThumb. For example, track 100, page 10 and range 100 give a thumb of
// 10 before the floor; with room 90, span 90 and position 45, the thumb starts 45 past the arrow.
BarGeometry Geometry(const Window& w, bool vertical, int position) {
  const ScrollBarState& s = vertical ? w.vbar : w.hbar;
  BarGeometry g;
  g.vertical = vertical;
  g.bar = ScrollBarRect(w, vertical);
  g.length = vertical ? g.bar.height() : g.bar.width();
  g.arrow = std::min(kScrollBarSize, g.length / 2);
  g.track = g.length - 2 * g.arrow;
  if (!BarEnabled(s) || g.track <= 0) return g;
  const long long range = static_cast<long long>(s.max) - s.min + 1;
  // The product is taken in long long before dividing, so large pages do not overflow.
  g.thumb = s.page == 0 ? kScrollBarSize : static_cast<int>(g.track * static_cast<long long>(s.page) / range);
  g.thumb = std::max(g.thumb, kMinThumb);
  // When the thumb does not fit, the bar has no thumb, and PartAt then reports no page areas.
  if (g.thumb > g.track) {
    g.thumb = 0;
    return g;
  }
  const int span = LargestScrollPos(s) - s.min;
  const int offset = span > 0 ? static_cast<int>(static_cast<long long>(g.track - g.thumb) * (position - s.min) / span) : 0;
  g.thumbStart = g.arrow + std::clamp(offset, 0, g.track - g.thumb);
  return g;
}

// Turns an axis start and size into a rectangle that spans the bar's thickness.
QRect Along(const BarGeometry& g, int start, int size) {
  return g.vertical ? QRect(g.bar.left(), g.bar.top() + start, g.bar.width(), size)
                    : QRect(g.bar.left() + start, g.bar.top(), size, g.bar.height());
}

// Four lines, 1, 3, 5 and 7 pixels long, form the triangle. A disabled arrow draws a white copy
// shifted by one pixel and then a gray one on top, which gives an etched look.
void DrawArrow(QPainter& p, const QRect& r, int direction, bool enabled) {
  // direction: 0 up, 1 down, 2 left, 3 right.
  p.fillRect(r, ToQColor(SysColor(COLOR_3DFACE)));
  DrawRaisedEdge(p, r);
  const QPoint c = r.center();
  auto draw = [&](const QColor& color, QPoint shift) {
    p.setPen(color);
    for (int i = 0; i < 4; ++i) {
      switch (direction) {
        case 0: p.drawLine(c.x() - i + shift.x(), c.y() - 2 + i + shift.y(), c.x() + i + shift.x(), c.y() - 2 + i + shift.y()); break;
        case 1: p.drawLine(c.x() - i + shift.x(), c.y() + 1 - i + shift.y(), c.x() + i + shift.x(), c.y() + 1 - i + shift.y()); break;
        case 2: p.drawLine(c.x() - 2 + i + shift.x(), c.y() - i + shift.y(), c.x() - 2 + i + shift.x(), c.y() + i + shift.y()); break;
        default: p.drawLine(c.x() + 1 - i + shift.x(), c.y() - i + shift.y(), c.x() + 1 - i + shift.x(), c.y() + i + shift.y()); break;
      }
    }
  };
  if (enabled) {
    draw(Qt::black, {});
  } else {
    draw(Qt::white, {1, 1});
    draw(ToQColor(SysColor(COLOR_GRAYTEXT)), {});
  }
}

void PaintBar(const Window& w, QPainter& p, bool vertical) {
  const ScrollBarState& s = vertical ? w.vbar : w.hbar;
  const bool tracking = s.pressed == ScrollBarState::Part::Thumb;
  // While the thumb is dragged it follows trackPos, not the position the application last set.
  const BarGeometry g = Geometry(w, vertical, tracking ? s.trackPos : s.pos);
  if (g.bar.isEmpty()) return;
  const bool enabled = BarEnabled(s);
  // The track is the classic dither of white and button face. Qt hands a
  // patterned fill of 96 rows or more to its painting threads and waits for
  // them, a wait that at start-up, with every core busy, lasts milliseconds; in
  // bands of 64 rows the window thread fills it alone, with the same pixels.
  const QRect track = Along(g, g.arrow, std::max(0, g.track));
  p.fillRect(track, ToQColor(SysColor(COLOR_3DFACE)));
  constexpr int kBandRows = 64;
  // Each band is at most 64 rows, and the last one is shorter. For example, a 150-row track fills
  // 64, 64 and 22 rows.
  for (int top = track.top(); top <= track.bottom(); top += kBandRows) {
    p.fillRect(QRect(track.left(), top, track.width(), std::min(kBandRows, track.bottom() + 1 - top)),
               QBrush(Qt::white, Qt::Dense4Pattern));
  }
  // The back arrow is drawn at the start of the bar and the forward arrow at its end.
  DrawArrow(p, Along(g, 0, g.arrow), vertical ? 0 : 2, enabled);
  DrawArrow(p, Along(g, g.length - g.arrow, g.arrow), vertical ? 1 : 3, enabled);
  if (g.thumb > 0) {
    const QRect thumb = Along(g, g.thumbStart, g.thumb);
    p.fillRect(thumb, ToQColor(SysColor(COLOR_3DFACE)));
    DrawRaisedEdge(p, thumb);
  }
}

// t is the offset from the bar's start. Arrows are tested first, and page areas exist only when
// there is a thumb.
ScrollBarState::Part PartAt(const BarGeometry& g, int t) {
  if (t < g.arrow) return ScrollBarState::Part::ArrowBack;
  if (t >= g.length - g.arrow) return ScrollBarState::Part::ArrowForward;
  if (g.thumb > 0 && t >= g.thumbStart && t < g.thumbStart + g.thumb) return ScrollBarState::Part::Thumb;
  if (g.thumb > 0 && t < g.thumbStart) return ScrollBarState::Part::PageBack;
  if (g.thumb > 0) return ScrollBarState::Part::PageForward;
  return ScrollBarState::Part::None;
}

void SendScroll(HWND hwnd, bool vertical, WORD code, int pos) {
  // pos is cut to 16 bits to fit the high word of wParam.
  SendMessageA(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Shows or hides a bar; the client area changes size with it.
void SetBarVisible(HWND hwnd, ScrollBarState& s, bool visible, DWORD styleBit) {
  // Doing nothing when visibility is unchanged avoids a needless resize and WM_SIZE.
  if (s.visible == visible) return;
  s.visible = visible;
  Window* w = FindWin(hwnd);
  if (visible) {
    w->style |= styleBit;
  } else {
    w->style &= ~styleBit;
  }
  // Geometry is synced before WM_SIZE so that the handler sees the new client size.
  SyncWidgetGeometry(*w);
  SendSizeMessage(hwnd);
}

}  // namespace

// Any other bar value yields null, and callers then return failure.
ScrollBarState* BarOf(Window& w, int bar) {
  if (bar == SB_VERT) return &w.vbar;
  if (bar == SB_HORZ) return &w.hbar;
  return nullptr;
}

// For example, with min 0 and max 99, page 100 disables the bar and page 99 leaves it enabled.
bool BarEnabled(const ScrollBarState& s) {
  // Disabled when there is nothing to scroll: no range, or a page that shows it all.
  if (s.max <= s.min) return false;
  return s.page == 0 || static_cast<long long>(s.page) <= static_cast<long long>(s.max) - s.min;
}

void PaintScrollBars(Window& w, QPainter& p) {
  if (w.vbar.visible) PaintBar(w, p, true);
  if (w.hbar.visible) PaintBar(w, p, false);
  // When both bars show, the square corner between them is filled.
  if (w.vbar.visible && w.hbar.visible) {
    const QRect c = ClientRect(w);
    p.fillRect(QRect(c.right() + 1, c.bottom() + 1, kScrollBarSize, kScrollBarSize), ToQColor(SysColor(COLOR_3DFACE)));
  }
}

LRESULT ScrollBarMouse(Window& w, UINT msg, WPARAM hit, QPoint screenPoint) {
  const bool repeat = (hit & kScrollRepeatFlag) != 0;
  hit &= ~kScrollRepeatFlag;
  // Any hit other than HTVSCROLL is treated as the horizontal bar.
  const bool vertical = hit == HTVSCROLL;
  ScrollBarState& s = vertical ? w.vbar : w.hbar;
  const HWND hwnd = w.handle;
  if (!s.visible) return 0;
  // Converts to window coordinates so the point compares with ScrollBarRect.
  const QPoint inWindow = screenPoint - WindowOriginOnScreen(w);
  using Part = ScrollBarState::Part;
  if (msg == WM_NCLBUTTONDOWN && repeat) {
    // Repeats only while the pointer stays on the part pressed (a page area ends under the thumb).
    if (s.pressed == Part::None || s.pressed == Part::Thumb || !BarEnabled(s)) return 0;
    const BarGeometry g = Geometry(w, vertical, s.pos);
    const int t = vertical ? inWindow.y() - g.bar.top() : inWindow.x() - g.bar.left();
    if (PartAt(g, t) != s.pressed) return 0;
    const WORD code = s.pressed == Part::ArrowBack ? SB_LINEUP
                      : s.pressed == Part::ArrowForward ? SB_LINEDOWN
                      : s.pressed == Part::PageBack ? SB_PAGEUP
                                                    : SB_PAGEDOWN;
    SendScroll(hwnd, vertical, code, 0);
    return 0;
  }
  if (msg == WM_NCLBUTTONDOWN) {
    if (!BarEnabled(s)) return 0;
    const BarGeometry g = Geometry(w, vertical, s.pos);
    const int t = vertical ? inWindow.y() - g.bar.top() : inWindow.x() - g.bar.left();
    // The pressed part is recorded even when it is None. A press sends one step at once, and
    // further steps come only through repeat messages.
    s.pressed = PartAt(g, t);
    switch (s.pressed) {
      case Part::ArrowBack: SendScroll(hwnd, vertical, SB_LINEUP, 0); break;
      case Part::ArrowForward: SendScroll(hwnd, vertical, SB_LINEDOWN, 0); break;
      case Part::PageBack: SendScroll(hwnd, vertical, SB_PAGEUP, 0); break;
      case Part::PageForward: SendScroll(hwnd, vertical, SB_PAGEDOWN, 0); break;
      case Part::Thumb:
        // Keeps the point where the thumb was grabbed under the pointer for the whole drag.
        s.grabOffset = t - g.thumbStart;
        s.trackPos = s.pos;
        SendScroll(hwnd, vertical, SB_THUMBTRACK, s.trackPos);
        break;
      case Part::None: break;
    }
    return 0;
  }
  if (msg == WM_NCMOUSEMOVE && s.pressed == Part::Thumb) {
    // Geometry from s.pos supplies only the thumb size; its start comes from the pointer.
    const BarGeometry g = Geometry(w, vertical, s.pos);
    const int t = vertical ? inWindow.y() - g.bar.top() : inWindow.x() - g.bar.left();
    const int room = g.track - g.thumb;
    const int start = std::clamp(t - s.grabOffset - g.arrow, 0, std::max(0, room));
    const int span = LargestScrollPos(s) - s.min;
    // Rounds start·span/room to the nearest position. For example, room 180, span 90 and start 45
    // give (4050 + 90) / 180, which is 23 past min.
    const int track = room > 0 ? s.min + static_cast<int>((static_cast<long long>(start) * span + room / 2) / room) : s.min;
    // A message is sent only when the position changes, so small movements do not flood the
    // window.
    if (track != s.trackPos) {
      s.trackPos = track;
      RepaintFrame(w);
      SendScroll(hwnd, vertical, SB_THUMBTRACK, track);
    }
    return 0;
  }
  // A button release matters only when some part is pressed.
  if (msg == WM_NCLBUTTONUP && s.pressed != Part::None) ReleaseScrollBar(hwnd, vertical);
  return 0;
}

// Sends SB_THUMBPOSITION, then SB_ENDSCROLL. The window is looked up again after each send because
// a handler may destroy it.
void ReleaseScrollBar(HWND hwnd, bool vertical) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  ScrollBarState& s = vertical ? w->vbar : w->hbar;
  const bool thumb = s.pressed == ScrollBarState::Part::Thumb;
  s.pressed = ScrollBarState::Part::None;
  if (thumb) SendScroll(hwnd, vertical, SB_THUMBPOSITION, s.trackPos);
  if (FindWin(hwnd)) SendScroll(hwnd, vertical, SB_ENDSCROLL, 0);
  if (Window* again = FindWin(hwnd)) RepaintFrame(*again);
}

// Acts like a drag: the position is clamped, one SB_THUMBTRACK is sent, and then the normal
// release sequence follows.
void DragThumbTo(HWND hwnd, bool vertical, int pos) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  ScrollBarState& s = vertical ? w->vbar : w->hbar;
  s.pressed = ScrollBarState::Part::Thumb;
  s.trackPos = std::clamp(pos, s.min, LargestScrollPos(s));
  SendScroll(hwnd, vertical, SB_THUMBTRACK, s.trackPos);
  ReleaseScrollBar(hwnd, vertical);
}

}  // namespace ploxa::win

using namespace ploxa::win;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  Window* w = FindWin(hwnd, "SetScrollInfo");
  if (!w || !info) return 0;
  ScrollBarState* s = BarOf(*w, bar);
  if (!s) return 0;
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // Range, page and pos are all applied before normalizing, so one call's fields are clamped
  // against each other.
  Normalize(*s);
  // Captured before SetBarVisible, whose WM_SIZE handler may change the position; the caller gets
  // the normalized value.
  const int pos = s->pos;
  // Visibility is reconsidered only when range or page changes; a pos alone never shows or hides a
  // bar.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // Not needed: hidden, or shown disabled with SIF_DISABLENOSCROLL.
    const bool visible = BarEnabled(*s) || (info->fMask & SIF_DISABLENOSCROLL);
    SetBarVisible(hwnd, *s, visible, bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL);
  }
  if (redraw) {
    // The window is looked up again because WM_SIZE may have destroyed it.
    if (Window* again = FindWin(hwnd)) RepaintFrame(*again);
  }
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  Window* w = FindWin(hwnd, "GetScrollInfo");
  if (!w || !info) return FALSE;
  ScrollBarState* s = BarOf(*w, bar);
  if (!s) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  // Reports the dragged position during a thumb drag, and pos otherwise.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->pressed == ScrollBarState::Part::Thumb ? s->trackPos : s->pos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = FindWin(hwnd, "SetScrollPos");
  if (!w) return 0;
  ScrollBarState* s = BarOf(*w, bar);
  if (!s) return 0;
  const int old = s->pos;
  s->pos = pos;
  // Clamped against the current range and page; visibility is left as it is. The old position is
  // returned.
  Normalize(*s);
  if (redraw) RepaintFrame(*w);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = FindWin(hwnd, "GetScrollPos");
  if (!w) return 0;
  ScrollBarState* s = BarOf(*w, bar);
  return s ? s->pos : 0;
}

// The two rectangle arguments are ignored; the whole client area and every child move by dx and
// dy.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT*, const RECT*) {
  Window* w = FindWin(hwnd, "ScrollWindow");
  if (!w) return FALSE;
  for (HWND child : w->children) {
    if (Window* c = FindWin(child)) c->rect.translate(dx, dy);
  }
  // Qt moves every child widget and the drawn content in one go.
  if (w->client) {
    // QWidget::scroll moves the child widgets and shifts the drawn pixels together.
    w->client->scroll(dx, dy);
  }
  for (HWND child : w->children) {
    // Any child whose widget did not end up where its rect now says is synced again.
    if (Window* c = FindWin(child); c && c->frame && c->frame->pos() != c->rect.topLeft()) SyncWidgetGeometry(*c);
  }
  RepaintWindow(*w);
  return TRUE;
}
