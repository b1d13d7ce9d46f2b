// Helpers shared by the layer's tests: a message recorder, a pump for the
// layer's queue, real Qt key and mouse input, and pixels of a grab.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWindow>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt_access.h"
#include "platform/win_api.h"

namespace ploxa::test {

struct Recorded {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message that a "Recorder" window or RecordingDialogProc receives, in order.
std::vector<Recorded>& Log();
std::vector<Recorded> LogOf(UINT msg);
// Answers for colour messages of RecordingDialogProc and the recorder class: the
// brush returned for a control id (0: not handled).
void SetColorAnswer(int controlId, HBRUSH brush, int bkMode, COLORREF textColor, COLORREF bkColor = RGB(255, 255, 255));
void ClearColorAnswers();

// A registered top-level class whose procedure logs and then defers to DefWindowProcA.
const char* RecorderClass();
HWND CreateRecorder(int width = 400, int height = 300, DWORD style = WS_OVERLAPPEDWINDOW);
INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the layer's queue until it stays empty; IsDialogMessageA for `dialog` as the player's loop does.
void PumpMessages(HWND dialog = nullptr);

// Real Qt input, sent to the top-level window that holds `hwnd`.
void Key(HWND hwnd, QTest::KeyAction action, Qt::Key key, const QString& text = {},
         Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(HWND hwnd, const QString& text, HWND dialog);
void ClickAt(HWND hwnd, QPoint clientPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Template bytes, little-endian, as a resource compiler writes them.
struct TemplateBytes {
  std::vector<std::uint8_t> bytes;
  TemplateBytes& Word(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  TemplateBytes& Dword(std::uint32_t v) { return Word(static_cast<std::uint16_t>(v & 0xFFFF)).Word(static_cast<std::uint16_t>(v >> 16)); }
  TemplateBytes& Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    return Word(0);
  }
  TemplateBytes& Header(DWORD style) { return Dword(style).Dword(0).Word(0).Word(0).Word(0).Word(86).Word(100); }
  TemplateBytes& Cut(std::size_t n) {
    bytes.resize(n);
    return *this;
  }
};

// The tests' own built-in resources, registered through the layer's calls as a
// program registers its own before its first window: two dialog templates
// without items, an icon (a black square in the middle of light grey) and a
// cursor (black around its hot spot).
inline constexpr WORD SCROLLED_PANEL_TEMPLATE = 6001;  // border and both scroll bars
inline constexpr WORD PLAIN_PANEL_TEMPLATE = 6002;     // border only
inline constexpr WORD TEST_ICON_ID = 6003;
inline constexpr WORD TEST_CURSOR_ID = 6004;
inline constexpr QPoint TEST_CURSOR_HOT_SPOT{4, 2};
void RegisterTestResources();

// The colour of a client pixel of a window, from a grab of its top-level window.
QColor PixelAt(HWND hwnd, QPoint clientPoint);
QImage GrabClient(HWND hwnd);

}  // namespace ploxa::test
