/*
 * Gives the layer's tests a logging window class and dialog procedure, a queue pump, real Qt input
 * and grabs of client pixels. RecorderProc and RecordingDialogProc both first append each message
 * to the one static Log() vector, then let AnswerColor reply to colour messages from the
 * per-control table that SetColorAnswer fills and ClearColorAnswers empties. Key and ClickAt climb
 * the parent chain to the top-level HWND and send QTest events to its Qt window, so Qt routes them
 * as it would real input. RegisterTestResources builds its templates, icon and cursor once per
 * process.
 */
#include "tests/platform/platform_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <map>
#include <tuple>

#include "platform/builtin_images.h"
#include "platform/win_resources.h"

namespace ploxa::test {
using ploxa::win::ClientWidgetOf;
using ploxa::win::FrameWidgetOf;

namespace {

// Keyed by control id, or -1 for the dialog's own WM_CTLCOLORDLG. Each value holds the brush,
// background mode, text colour and background colour. As a function-local static it is built on
// first use and shared by every test in the program until cleared.
std::map<int, std::tuple<HBRUSH, int, COLORREF, COLORREF>>& ColorAnswers() {
  static std::map<int, std::tuple<HBRUSH, int, COLORREF, COLORREF>> answers;
  return answers;
}

// Returns 0 for any message outside the colour range and for ids with no answer, which both
// callers treat as unhandled; otherwise it sets the mode and colours on the DC in wParam and
// returns the brush.
LRESULT AnswerColor(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The colour messages form one block from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC, so one range
  // test picks them all.
  if (msg < WM_CTLCOLORMSGBOX || msg > WM_CTLCOLORSTATIC) return 0;
  HWND control = reinterpret_cast<HWND>(lParam);
  // WM_CTLCOLORDLG is about the dialog itself, so it is looked up under the key -1 rather than a
  // control id.
  const int id = msg == WM_CTLCOLORDLG ? -1 : GetDlgCtrlID(control);
  auto it = ColorAnswers().find(id);
  if (it == ColorAnswers().end()) return 0;
  HDC dc = reinterpret_cast<HDC>(wParam);
  const auto& [brush, mode, text, background] = it->second;
  SetBkMode(dc, mode);
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  return reinterpret_cast<LRESULT>(brush);
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, msg, wParam, lParam});
  // A zero result falls through to DefWindowProcA, so only colour messages with an answer skip the
  // default handling.
  if (LRESULT brush = AnswerColor(msg, wParam, lParam)) return brush;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Climbs GetParent until it reaches a window with no parent, then asks for that window's frame
// widget; null when the layer has no frame for it.
QWindow* TopWindowOf(HWND hwnd) {
  HWND top = hwnd;
  while (GetParent(top)) top = GetParent(top);
  QWidget* frame = FrameWidgetOf(top);
  return frame ? frame->windowHandle() : nullptr;
}

// After the header, three zero words give no menu, the default class and an empty title; then come
// point size 8 and the face name that DS_SETFONT calls for.
std::vector<std::uint8_t> EmptyTemplate(DWORD style) {
  return TemplateBytes().Header(style | DS_SETFONT).Word(0).Word(0).Word(0).Word(8).Text(u"MS Sans Serif").bytes;
}

}  // namespace

// The static initialiser runs the lambda once per process, so calls from several tests never add
// the resources twice.
void RegisterTestResources() {
  static const bool registered = [] {
    // Static, so the bytes stay alive for the rest of the run whatever AddBuiltinResource does
    // with the pointers.
    static const std::vector<std::uint8_t> scrolled = EmptyTemplate(WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL);
    static const std::vector<std::uint8_t> plain = EmptyTemplate(WS_CHILD | WS_BORDER);
    AddBuiltinResource(RT_DIALOG, SCROLLED_PANEL_TEMPLATE, scrolled.data(), static_cast<DWORD>(scrolled.size()));
    AddBuiltinResource(RT_DIALOG, PLAIN_PANEL_TEMPLATE, plain.data(), static_cast<DWORD>(plain.size()));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(192, 192, 192));
    // Columns and rows 11 to 20: a 10-pixel square centred in the 32-pixel icon.
    QPainter(&icon).fillRect(QRect(11, 11, 10, 10), Qt::black);
    AddBuiltinIcon(TEST_ICON_ID, icon);
    QImage cursor(32, 32, QImage::Format_ARGB32);
    cursor.fill(Qt::transparent);
    // A 5×5 block starting at the hot spot minus (2,2): with the spot at (4,2) it covers x 2 to 6
    // and y 0 to 4, centred on the spot.
    QPainter(&cursor).fillRect(QRect(TEST_CURSOR_HOT_SPOT - QPoint(2, 2), QSize(5, 5)), Qt::black);
    AddBuiltinCursor(TEST_CURSOR_ID, cursor, TEST_CURSOR_HOT_SPOT);
    return true;
  }();
  (void)registered;
}

std::vector<Recorded>& Log() {
  static std::vector<Recorded> log;
  return log;
}

std::vector<Recorded> LogOf(UINT msg) {
  std::vector<Recorded> out;
  for (const Recorded& r : Log()) {
    if (r.msg == msg) out.push_back(r);
  }
  return out;
}

void SetColorAnswer(int controlId, HBRUSH brush, int bkMode, COLORREF textColor, COLORREF bkColor) {
  ColorAnswers()[controlId] = {brush, bkMode, textColor, bkColor};
}

void ClearColorAnswers() { ColorAnswers().clear(); }

// The flag is set only when registration succeeds, so a failed attempt is retried on the next
// call; the name is returned either way.
const char* RecorderClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecorderProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // COLOR_3DFACE + 1 is the Win32 system-colour form of a class brush, so the background is the
    // button face colour.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    wc.lpszClassName = "Recorder";
    registered = RegisterClassExA(&wc) != 0;
  }
  return "Recorder";
}

HWND CreateRecorder(int width, int height, DWORD style) {
  return CreateWindowExA(0, RecorderClass(), "recorder", style, 10, 10, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({dialog, msg, wParam, lParam});
  // TRUE lets the dialog manager set the default focus; every other message returns its colour
  // answer or 0, and 0 leaves it to the dialog's default handling.
  if (msg == WM_INITDIALOG) return TRUE;
  return AnswerColor(msg, wParam, lParam);
}

// Stops only after five polls in a row find nothing; any message resets the count, so a queue that
// keeps refilling keeps the pump going.
void PumpMessages(HWND dialog) {
  MSG msg;
  for (int idle = 0; idle < 5;) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ++idle;
      continue;
    }
    idle = 0;
    // WM_QUIT is removed and not dispatched, and the pump carries on until the queue stays idle.
    if (msg.message == WM_QUIT) continue;
    // With a dialog, IsDialogMessageA gets the first look as in the player's loop, so Tab and
    // Enter act on the dialog; whatever it does not take is translated and dispatched.
    if (!dialog || !IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Key(HWND hwnd, QTest::KeyAction action, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QWindow* window = TopWindowOf(hwnd);
  if (!window) {
    ADD_FAILURE() << "Key: no window on screen holds " << hwnd << ", so key " << key << " went nowhere";
    return;
  }
  QTest::sendKeyEvent(action, window, key, text, modifiers);
}

void TypeText(HWND hwnd, const QString& text, HWND dialog) {
  for (QChar c : text) {
    // Only ASCII letters get a key code, in the upper-case form Qt::Key uses; anything else goes
    // as Qt::Key_unknown with the character as text. For example 'e' becomes Qt::Key_E and 'é'
    // Qt::Key_unknown.
    const Qt::Key key = c.isLetter() && c.unicode() < 0x80 ? static_cast<Qt::Key>(c.toUpper().unicode()) : Qt::Key_unknown;
    Key(hwnd, QTest::Press, key, QString(c));
    // Pumping after each press and each release lets the layer deliver the resulting messages
    // before the next key arrives.
    PumpMessages(dialog);
    Key(hwnd, QTest::Release, key, QString(c));
    PumpMessages(dialog);
  }
}

void ClickAt(HWND hwnd, QPoint clientPoint, Qt::KeyboardModifiers modifiers) {
  // Through the top-level window, so Qt picks the receiving widget as for a real click.
  QWidget* client = ClientWidgetOf(hwnd);
  QWindow* window = TopWindowOf(hwnd);
  if (!client || !window) {
    ADD_FAILURE() << "ClickAt: no window on screen holds " << hwnd << ", so the click went nowhere";
    return;
  }
  // QTest::mouseClick takes a point in the top-level window, so the client point is mapped through
  // the widget tree first.
  const QPoint inWindow = client->mapTo(client->window(), clientPoint);
  QTest::mouseClick(window, Qt::LeftButton, modifiers, inWindow);
}

QImage GrabClient(HWND hwnd) {
  QWidget* client = ClientWidgetOf(hwnd);
  return client ? client->grab().toImage() : QImage();
}

QColor PixelAt(HWND hwnd, QPoint clientPoint) { return GrabClient(hwnd).pixelColor(clientPoint); }

}  // namespace ploxa::test
