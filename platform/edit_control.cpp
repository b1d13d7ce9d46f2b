// The "Edit" class, single line: typing in code page 1252, caret, selection by
// keyboard and mouse, clipboard, limit, read-only, alignment, horizontal scrolling.
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/accessible.h"
#include "platform/cp1252.h"
#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// Pixels kept free on each side of the text; AvailableWidth subtracts it twice and unscrolled,
// left-aligned text starts at it.
constexpr int kMargin = 2;
// Limit a new field starts with, in bytes; only EM_LIMITTEXT changes it.
constexpr int kDefaultLimit = 30000;
// Largest limit EM_LIMITTEXT stores; a request of 0, or anything above this, stores exactly this
// value.
constexpr int kLargestLimit = 0x7FFFFFFE;

// Per-window edit state, made at WM_NCCREATE. anchor and caret are byte indices into the window
// text, from 0 to its length. The selection spans them in either order, so anchor can lie after
// caret when Shift extends leftwards.
struct EditState : ControlState {
  int anchor = 0;
  int caret = 0;
  int limit = kDefaultLimit;
  // Pixels the text is shifted left when it is wider than the available width; EnsureCaretVisible
  // sets it to 0 whenever the text fits.
  int scrollX = 0;
  bool focused = false;
  // Set by a button press and cleared by release or focus loss; WM_MOUSEMOVE extends the selection
  // only while it is set.
  bool mouseDown = false;
};

// Null when the window has no control state or state of another kind; EditProc then leaves every
// message to DefWindowProcA.
EditState* StateOf(Window& w) { return dynamic_cast<EditState*>(w.control.get()); }
int Length(const Window& w) { return static_cast<int>(w.text.size()); }
// With anchor 5 and caret 2 the selection runs from 2 to 5.
int SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Pixel offset of each caret position from the text's start, as the text is drawn
// (one layout pass, so long texts stay cheap).
std::vector<int> Offsets(const Window& w) {
  // An empty field has its caret at the start: no layout to make (each answer
  // field of a quiz is created empty, sized and given its font).
  if (w.text.empty()) return {0};
  // The line is given a huge width so the text never wraps, and one layout yields every boundary.
  // The vector has one entry more than the text, so xs.back() is the full width; for "ab" it holds
  // 0, the advance of "a" and the advance of "ab". If no line could be made, every entry stays 0.
  const QString text = FromCp1252(w.text);
  QTextLayout layout(text, FontOf(w.font));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e7);
  layout.endLayout();
  std::vector<int> xs(static_cast<std::size_t>(text.size()) + 1, 0);
  if (!line.isValid()) return xs;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    xs[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(line.cursorToX(static_cast<int>(i))));
  }
  return xs;
}

// Never negative: a client narrower than both margins gives 0.
int AvailableWidth(const Window& w) { return std::max(0, ClientRect(w).width() - 2 * kMargin); }

// Where the text starts in the client area.
int TextOrigin(const Window& w, const EditState& s, int textWidth) {
  // Text wider than the space ignores alignment and follows the scroll offset. With 100 pixels
  // free and text 60 wide, centring gives 2 + 20 = 22 and right alignment gives 2 + 40 = 42.
  const int avail = AvailableWidth(w);
  if (textWidth > avail) return kMargin - s.scrollX;
  switch (w.style & (ES_CENTER | ES_RIGHT)) {
    case ES_CENTER: return kMargin + (avail - textWidth) / 2;
    case ES_RIGHT: return kMargin + avail - textWidth;
    default: return kMargin;
  }
}

// The caret must already lie between 0 and the text length, because it indexes the offsets
// directly.
void EnsureCaretVisible(Window& w, EditState& s) {
  const std::vector<int> xs = Offsets(w);
  const int width = xs.back();
  const int avail = AvailableWidth(w);
  if (width <= avail) {
    s.scrollX = 0;
    return;
  }
  const int x = xs[static_cast<std::size_t>(s.caret)];
  // Scrolling jumps by a quarter of the width, so the caret lands with room around it. With 100
  // pixels free, text 300 wide and scrollX 0, a caret at 250 gives 250 - 100 + 25 = 175. If that
  // caret then moves to 150, 150 - 175 < 0, so scrollX becomes 150 - 25 = 125.
  if (x - s.scrollX < 0) s.scrollX = std::max(0, x - avail / 4);
  if (x - s.scrollX > avail) s.scrollX = x - avail + avail / 4;
  s.scrollX = std::clamp(s.scrollX, 0, std::max(0, width - avail));
}

// Sends only while the edit and its parent both still exist: the control id in the low word, the
// code in the high word and the edit's handle as lParam.
void Notify(HWND hwnd, WORD code) {
  Window* w = FindWin(hwnd);
  if (w && FindWin(w->parent)) {
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(hwnd));
  }
}

// Scroll and repaint come before EN_CHANGE, so the parent sees the updated field. The parent may
// destroy the edit in its handler, so nothing may follow the notification.
void Changed(HWND hwnd, Window& w, EditState& s) {
  EnsureCaretVisible(w, s);
  RepaintWindow(w);
  Notify(hwnd, EN_CHANGE);
}

// Replaces the selection; what does not fit the limit (or, without ES_AUTOHSCROLL, the width) is refused.
bool ReplaceSelection(HWND hwnd, Window& w, EditState& s, std::string insert) {
  const int start = SelStart(s), end = SelEnd(s);
  // Room is the limit minus what stays after the selection goes, counted in long long so limits
  // near the largest cannot overflow. With limit 10, 8 bytes of text and 2 selected, room is 4:
  // inserting "abcdef" keeps "abcd" and sends EN_MAXTEXT.
  const long long room = static_cast<long long>(s.limit) - (Length(w) - (end - start));
  if (room < static_cast<long long>(insert.size())) {
    insert.resize(static_cast<std::size_t>(std::max<long long>(0, room)));
    Notify(hwnd, EN_MAXTEXT);
    // The parent may destroy the edit while handling EN_MAXTEXT; w and s must not be touched after
    // that.
    if (!FindWin(hwnd)) return false;
  }
  // Nothing to insert and nothing selected: no change and no EN_CHANGE. This also covers a typed
  // byte cut to nothing by the limit.
  if (insert.empty() && start == end) return false;
  std::string next = w.text;
  next.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
  // Without ES_AUTOHSCROLL, an insertion that would make the whole text wider than the field is
  // refused whole, not shortened; pure deletions always pass.
  if (!(w.style & ES_AUTOHSCROLL) && !insert.empty()) {
    const QFontMetrics fm(FontOf(w.font));
    if (fm.horizontalAdvance(FromCp1252(next)) > AvailableWidth(w)) return false;
  }
  // The old text goes to the accessibility notification describing the change.
  const std::string before = std::exchange(w.text, std::move(next));
  // Selection collapses with the caret just after the inserted bytes.
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  AccessibleTextChanged(hwnd, before);
  AccessibleCaretMoved(hwnd);
  Changed(hwnd, w, s);
  return true;
}

void Copy(const Window& w, const EditState& s) {
  // With an empty selection the clipboard keeps what it had.
  if (SelStart(s) == SelEnd(s)) return;
  const std::string sel = w.text.substr(static_cast<std::size_t>(SelStart(s)), static_cast<std::size_t>(SelEnd(s) - SelStart(s)));
  QGuiApplication::clipboard()->setText(FromCp1252(sel));
}

void Paste(HWND hwnd, Window& w, EditState& s) {
  if (w.style & ES_READONLY) return;
  // One line; characters the code page lacks are left out.
  const std::u32string text = QGuiApplication::clipboard()->text().toStdU32String();
  std::string bytes;
  for (char32_t c : text) {
    if (c == U'\r' || c == U'\n') break;
    unsigned char b = 0;
    if (c >= 0x20 && cp1252::FromUnicode(c, &b)) bytes.push_back(static_cast<char>(b));
  }
  // A paste that leaves nothing also leaves the selection in place, where an empty replacement
  // would delete it.
  if (!bytes.empty()) ReplaceSelection(hwnd, w, s, std::move(bytes));
}

void Cut(HWND hwnd, Window& w, EditState& s) {
  if (w.style & ES_READONLY) return;
  // The copy comes first because the replacement removes the selection. With nothing selected,
  // nothing is copied and ReplaceSelection returns at once.
  Copy(w, s);
  ReplaceSelection(hwnd, w, s, {});
}

void DeleteAround(HWND hwnd, Window& w, EditState& s, bool forward) {
  if (w.style & ES_READONLY) return;
  // With no selection, the selection grows by one byte in the chosen direction so the common
  // delete path removes it. At either end of the text it stays empty and nothing changes. A
  // selection is deleted whole, in either direction.
  if (SelStart(s) == SelEnd(s)) {
    if (forward && s.caret < Length(w)) s.anchor = s.caret + 1;
    if (!forward && s.caret > 0) s.anchor = s.caret - 1;
  }
  ReplaceSelection(hwnd, w, s, {});
}

void MoveCaret(Window& w, EditState& s, int to, bool extend) {
  // The target is clamped, so callers may pass caret - 1 at 0 or caret + 1 at the end. Extending
  // keeps the anchor, so the selection grows or shrinks.
  s.caret = std::clamp(to, 0, Length(w));
  if (!extend) s.anchor = s.caret;
  EnsureCaretVisible(w, s);
  RepaintWindow(w);
  AccessibleCaretMoved(w.handle);
}

// Returns the caret boundary nearest to client x. The comparison is strict, so ties keep the
// earlier index: with boundaries drawn at 2 and 10, x = 6 gives 0.
int CharAt(const Window& w, const EditState& s, int x) {
  const std::vector<int> xs = Offsets(w);
  const int origin = TextOrigin(w, s, xs.back());
  int best = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (std::abs(origin + xs[i] - x) < std::abs(origin + xs[static_cast<std::size_t>(best)] - x)) best = static_cast<int>(i);
  }
  return best;
}

void KeyDown(HWND hwnd, Window& w, EditState& s, WPARAM vk) {
  // GetKeyState is negative while the key is held.
  const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
  const bool control = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
  switch (vk) {
    case VK_LEFT:
      // Left or Right without Shift, when text is selected, only collapses the selection to that
      // side.
      if (!shift && SelStart(s) != SelEnd(s)) {
        MoveCaret(w, s, SelStart(s), false);
      } else {
        MoveCaret(w, s, s.caret - 1, shift);
      }
      break;
    case VK_RIGHT:
      if (!shift && SelStart(s) != SelEnd(s)) {
        MoveCaret(w, s, SelEnd(s), false);
      } else {
        MoveCaret(w, s, s.caret + 1, shift);
      }
      break;
    case VK_HOME: MoveCaret(w, s, 0, shift); break;
    case VK_END: MoveCaret(w, s, Length(w), shift); break;
    case VK_DELETE:
      if (shift) {
        Cut(hwnd, w, s);
      } else {
        DeleteAround(hwnd, w, s, true);
      }
      break;
    case VK_INSERT:
      // With Ctrl and Shift both held, Insert copies first, then pastes.
      if (control) Copy(w, s);
      if (shift) Paste(hwnd, w, s);
      break;
    default: break;
  }
}

void Char(HWND hwnd, Window& w, EditState& s, WPARAM ch) {
  switch (ch) {
    // Ctrl combinations arrive as control characters; select-all puts the anchor at the start and
    // the caret at the end.
    case 0x01:  // Ctrl+A
      s.anchor = 0;
      s.caret = Length(w);
      RepaintWindow(w);
      AccessibleCaretMoved(hwnd);
      return;
    case 0x03: Copy(w, s); return;
    case 0x16: Paste(hwnd, w, s); return;
    case 0x18: Cut(hwnd, w, s); return;
    case '\b': DeleteAround(hwnd, w, s, false); return;
    default: break;
  }
  // Only bytes 0x20 to 0xFF other than 0x7F are typed, each as one code-page byte. Read-only stops
  // typing here, while Ctrl+C returned earlier and Paste and Cut check read-only themselves.
  if (ch < 0x20 || ch == 0x7F || ch > 0xFF || (w.style & ES_READONLY)) return;
  ReplaceSelection(hwnd, w, s, std::string(1, static_cast<char>(ch)));
}

void Paint(Window& w, EditState& s, HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d || !d->painter) return;
  const bool greyed = (w.style & (ES_READONLY | WS_DISABLED)) != 0;
  // The parent picks colours through the control-colour message; read-only or disabled edits use
  // the static one. The parent may destroy the edit meanwhile, hence the check.
  const HBRUSH brush = AskControlColors(w.handle, dc, greyed ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (!FindWin(w.handle)) return;
  QPainter& p = *d->painter;
  const QRect client(QPoint(), ClientRect(w).size());
  FillWithBrush(p, client, brush);
  const QFont font = FontOf(w.font);
  const QFontMetrics fm(font);
  p.setFont(font);
  const QString text = FromCp1252(w.text);
  const std::vector<int> xs = Offsets(w);
  const int origin = TextOrigin(w, s, xs.back());
  const int top = 1;
  p.save();
  // Clipping one pixel inside each edge keeps scrolled text off the outermost columns.
  p.setClipRect(client.adjusted(kMargin - 1, 0, -(kMargin - 1), 0));
  // Background behind the text only when the DC is opaque, in whatever colour the colour handler
  // set.
  if (d->bkMode == OPAQUE) p.fillRect(QRect(origin, top, xs.back(), fm.height()), ToQColor(d->bkColor));
  p.setPen((w.style & WS_DISABLED) ? ToQColor(SysColor(COLOR_GRAYTEXT)) : ToQColor(d->textColor));
  p.drawText(QPoint(origin, top + fm.ascent()), text);
  const int a = SelStart(s), b = SelEnd(s);
  // The selection shows only with focus: highlight fill, then the selected part redrawn on top in
  // the highlight text colour.
  if (s.focused && a != b) {
    const QRect sel(origin + xs[static_cast<std::size_t>(a)], top, xs[static_cast<std::size_t>(b)] - xs[static_cast<std::size_t>(a)], fm.height());
    p.fillRect(sel, ToQColor(SysColor(COLOR_HIGHLIGHT)));
    p.setPen(ToQColor(SysColor(COLOR_HIGHLIGHTTEXT)));
    p.drawText(QPoint(origin + xs[static_cast<std::size_t>(a)], top + fm.ascent()), text.mid(a, b - a));
  }
  if (s.focused && !(w.style & WS_DISABLED)) {
    // The caret is a 1-pixel black bar at its boundary.
    const int x = origin + xs[static_cast<std::size_t>(s.caret)];
    p.fillRect(QRect(x, top, 1, fm.height()), Qt::black);
  }
  p.restore();
}

QPoint PointOf(LPARAM lParam) {
  // Each 16-bit half is sign-extended, so a drag left of or above the client gives negative
  // coordinates.
  return {static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lParam))), static_cast<SHORT>(HIWORD(static_cast<ULONG_PTR>(lParam)))};
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWin(hwnd);
  if (!w) return 0;
  // The state is made here, before any other message; until then StateOf fails.
  if (msg == WM_NCCREATE) {
    w->control = std::make_unique<EditState>();
    return TRUE;
  }
  EditState* s = StateOf(*w);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    // Nonzero says the background is done; Paint fills the whole client itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(*w, *s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text empties the field. The text is taken as it is, without limit or width checks;
      // caret, selection and scroll return to the start, and EN_CHANGE follows.
      const std::string before = std::exchange(w->text, text ? text : "");
      s->anchor = s->caret = 0;
      s->scrollX = 0;
      RepaintWindow(*w);
      AccessibleTextChanged(hwnd, before);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
      s->focused = true;
      RepaintWindow(*w);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Losing focus also ends any drag.
      s->mouseDown = false;
      RepaintWindow(*w);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(hwnd, *w, *s, wParam); return 0;
    case WM_CHAR: Char(hwnd, *w, *s, wParam); return 0;
    case WM_CUT: Cut(hwnd, *w, *s); return 0;
    case WM_COPY: Copy(*w, *s); return 0;
    case WM_PASTE: Paste(hwnd, *w, *s); return 0;
    case WM_CLEAR:
      if (!(w->style & ES_READONLY)) ReplaceSelection(hwnd, *w, *s, {});
      return 0;
    case WM_LBUTTONDOWN: {
      // Focusing sends EN_SETFOCUS, whose handler may destroy the edit, so the record is looked up
      // again. Shift-click extends from the anchor.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      w = FindWin(hwnd);
      if (!w) return 0;
      const int at = CharAt(*w, *s, PointOf(lParam).x());
      MoveCaret(*w, *s, at, (wParam & MK_SHIFT) != 0);
      s->mouseDown = true;
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // A double click selects the word under the mouse.
      const int at = CharAt(*w, *s, PointOf(lParam).x());
      // A word is the run of non-space bytes around the clicked boundary. In "ab cd", boundary 4
      // selects "cd", and boundary 2, just before the space, selects "ab".
      auto isWordByte = [&](int i) { return i >= 0 && i < Length(*w) && w->text[static_cast<std::size_t>(i)] != ' '; };
      int a = at, b = at;
      while (isWordByte(a - 1)) --a;
      while (isWordByte(b)) ++b;
      s->anchor = a;
      MoveCaret(*w, *s, b, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Dragging extends only while the button is held and the press began in this edit.
      if (s->mouseDown && (wParam & MK_LBUTTON)) MoveCaret(*w, *s, CharAt(*w, *s, PointOf(lParam).x()), true);
      return 0;
    case WM_LBUTTONUP: s->mouseDown = false; return 0;
    case EM_SETSEL: {
      const int len = Length(*w);
      // wParam is the anchor and lParam the caret, so start > end leaves the caret before the
      // anchor. A negative end means the text end: 0, -1 selects all.
      const auto start = static_cast<long long>(static_cast<LONG_PTR>(wParam));
      const auto end = static_cast<long long>(lParam);
      if (start == -1) {
        s->anchor = s->caret;  // -1 removes the selection
      } else {
        s->anchor = static_cast<int>(std::clamp<long long>(start, 0, len));
        s->caret = end < 0 ? len : static_cast<int>(std::clamp<long long>(end, 0, len));
      }
      EnsureCaretVisible(*w, *s);
      RepaintWindow(*w);
      AccessibleCaretMoved(hwnd);
      return 0;
    }
    case EM_GETSEL: {
      const DWORD a = static_cast<DWORD>(SelStart(*s)), b = static_cast<DWORD>(SelEnd(*s));
      // Full values go through the optional DWORD pointers; the return packs each, capped at
      // 0xFFFF, into a low and high word.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_LIMITTEXT:
      // Text already longer than a new limit stays; later insertions find no room and are cut to
      // nothing.
      s->limit = wParam == 0 || wParam > static_cast<WPARAM>(kLargestLimit) ? kLargestLimit : static_cast<int>(wParam);
      return 0;
    case EM_GETLIMITTEXT: return s->limit;
    case EM_SETREADONLY:
      if (wParam) {
        w->style |= ES_READONLY;
      } else {
        w->style &= ~ES_READONLY;
      }
      RepaintWindow(*w);
      return TRUE;
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text inserts nothing, so this just deletes the selection.
      ReplaceSelection(hwnd, *w, *s, text ? text : "");
      return 0;
    }
    case WM_SETFONT:
      // Default handling runs first, so the scroll is recomputed with the new font's widths.
      DefWindowProcA(hwnd, msg, wParam, lParam);
      EnsureCaretVisible(*w, *s);
      return 0;
    // A new size changes the available width, so the scroll is checked again.
    case WM_SIZE: EnsureCaretVisible(*w, *s); return 0;
    case WM_ENABLE: RepaintWindow(*w); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// False for an unknown or non-edit window; otherwise the raw anchor and caret, which may be in
// either order.
bool EditSelection(HWND hwnd, int* anchor, int* caret) {
  Window* w = FindWin(hwnd);
  const EditState* s = w ? StateOf(*w) : nullptr;
  if (!s) return false;
  *anchor = s->anchor;
  *caret = s->caret;
  return true;
}

}  // namespace ploxa::win
