// Window records, messages and dispatch: creation order, sizes, subclassing,
// the queue, destruction, stale handles, geometry, wheel propagation.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <functional>
#include <thread>

#include "tests/platform/platform_test_support.h"

using namespace ploxa::test;
using ploxa::win::ClientWidgetOf;

namespace {

// Fixture for the dispatch tests: each test starts with an empty shared log, and every window
// handed to Keep is destroyed at teardown. Messages are then pumped so nothing queued for those
// windows is left waiting when the next test runs.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  // Windows are destroyed in the order they were kept. A kept window that the test has already
  // destroyed, or that died with its parent, only costs a failed call, as
  // StaleHandlesAreHarmlessFailures expects of a second DestroyWindow.
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    PumpMessages();
  }
  // Returns its argument unchanged, so a test can wrap the creation call and register the window
  // for teardown in one expression.
  HWND Keep(HWND w) {
    windows_.push_back(w);
    return w;
  }
  std::vector<HWND> windows_;
};

// Reduces the shared log to the message ids of one window, kept in logged order. Messages of its
// children or of any other window are dropped.
std::vector<UINT> MessagesTo(HWND hwnd) {
  std::vector<UINT> out;
  for (const Recorded& r : Log()) {
    if (r.hwnd == hwnd) out.push_back(r.msg);
  }
  return out;
}

// A wheel turn of `delta` (120 a notch) over the window's client area.
void Wheel(HWND hwnd, int delta);

TEST_F(DispatchTest, CreationSendsCreateThenSizeWithTheClientSize) {
  // The size given to CreateRecorder is the outer size, so the expected client is 544 − 4 − 4 =
  // 536 wide and 375 − 19 − 4 − 4 = 348 high.
  HWND w = Keep(CreateRecorder(544, 375));
  ASSERT_TRUE(w);
  // The comparison is exact, so any extra message recorded for this window during creation, or a
  // change of order, fails it.
  EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE}));
  // A classic overlapped window: 4-pixel sizing frame, 19-pixel caption.
  EXPECT_EQ(LogOf(WM_SIZE).back().lParam, MAKELPARAM(536, 348));
}

TEST_F(DispatchTest, SizeMessagesOnFirstShowMinimiseRestoreAndResize) {
  HWND w = Keep(CreateRecorder(300, 200, WS_POPUP));
  // Clearing after creation drops the creation WM_SIZE. The four entries counted are then the
  // first show, the minimise, the restore and the resize; the repeated show and the move must add
  // none.
  Log().clear();
  ShowWindow(w, SW_SHOWNORMAL);
  ShowWindow(w, SW_SHOWNORMAL);  // already shown: no second WM_SIZE
  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_RESTORE);
  SetWindowPos(w, nullptr, 0, 0, 250, 120, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(w, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // a move alone
  const std::vector<Recorded> sizes = LogOf(WM_SIZE);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 200));
  EXPECT_EQ(sizes[1].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(sizes[1].lParam, 0) << "a minimised window reports no client size";
  EXPECT_EQ(sizes[2].wParam, SIZE_RESTORED);
  EXPECT_EQ(sizes[2].lParam, MAKELPARAM(300, 200));
  // A popup has no frame, so after the resize the client equals the new outer size of 250 by 120.
  EXPECT_EQ(sizes[3].lParam, MAKELPARAM(250, 120));
}

// One row of the table: the style and outer size passed to CreateWindowExA, and the width and
// height GetClientRect must then report.
struct ClientCase {
  const char* name;
  DWORD style;
  int width, height;
  LONG clientWidth, clientHeight;
};

TEST_F(DispatchTest, ClientRectangleIsTheOuterSizeLessFrameBorderAndBars) {
  // For the bordered child, each dimension loses 18 pixels (the two border sides plus one bar):
  // 200 − 18 = 182 and 100 − 18 = 82. In the last row the vertical bar is wider than the 10-pixel
  // window, so the width clamps to 0; with no horizontal bar the height stays 10.
  const ClientCase cases[] = {
      {"overlapped window", WS_OVERLAPPEDWINDOW, 544, 375, 536, 348},
      {"popup without frame", WS_POPUP, 100, 50, 100, 50},
      {"negative sizes are taken as 0", WS_POPUP, -5, -7, 0, 0},
      {"child with border and both bars", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 200, 100, 182, 82},
      {"child too small for its bars", WS_CHILD | WS_VSCROLL, 10, 10, 0, 10},
  };
  // Parent only for the rows with WS_CHILD; top-level rows are created with no parent.
  HWND parent = Keep(CreateRecorder(600, 400, WS_POPUP));
  for (const ClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = CreateWindowExA(0, RecorderClass(), "", c.style, 0, 0, c.width, c.height,
                             (c.style & WS_CHILD) ? parent : nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    RECT rc{};
    ASSERT_TRUE(GetClientRect(w, &rc));
    EXPECT_EQ(rc.right, c.clientWidth);
    EXPECT_EQ(rc.bottom, c.clientHeight);
    // Destroyed inside the loop, so each row's window is gone before the next row is created.
    DestroyWindow(w);
  }
}

TEST_F(DispatchTest, ScreenCoordinatesFollowTheParentsClientOrigin) {
  HWND top = Keep(CreateRecorder(544, 375));
  // Moves the top window to (100, 80) and leaves its size as it is.
  SetWindowPos(top, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 5, 50, 30, 20, top, nullptr, nullptr, nullptr);
  RECT rc{};
  GetWindowRect(top, &rc);
  EXPECT_EQ(rc.left, 100);
  // The bottom is the new top plus the unchanged outer height: 80 + 375 = 455.
  EXPECT_EQ(rc.bottom, 80 + 375);
  GetWindowRect(child, &rc);
  // The child's corner is the parent's corner plus its frame and caption plus the child's own
  // offset: left 100 + 4 + 5 = 109, top 80 + 4 + 19 + 50 = 153.
  EXPECT_EQ(rc.left, 100 + 4 + 5);
  EXPECT_EQ(rc.top, 80 + 23 + 50);
  POINT p{rc.left, rc.top};
  // Converting the child's screen corner back through the parent's client origin must give the
  // offset it was created at, (5, 50).
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 50);
  RECT desk{};
  // The desktop window's client area must match the primary screen's width as Qt reports it.
  GetClientRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, QGuiApplication::primaryScreen()->geometry().width());
}

TEST_F(DispatchTest, ClassNamesCompareWithoutCase) {
  HWND parent = Keep(CreateRecorder());
  const char* names[] = {"Static", "STATIC", "static", "eDiT", "BUTTON", "recorder"};
  // Each name differs only in case from a known class. The children created here stay alive until
  // teardown destroys the parent.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    HWND w = CreateWindowExA(0, name, "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    EXPECT_TRUE(w);
  }
  // A class name nobody registered gives a null handle rather than a window.
  EXPECT_FALSE(CreateWindowExA(0, "NoSuchClass", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr));
  // Registering "RECORDER" must fail with 0. Together with "recorder" creating a window above,
  // this shows one case-blind lookup serves both creation and registration.
  WNDCLASSEXA again{};
  again.cbSize = sizeof again;
  again.lpfnWndProc = DefWindowProcA;
  again.lpszClassName = "RECORDER";
  EXPECT_EQ(RegisterClassExA(&again), 0) << "a class registered twice under another case";
}

LRESULT CALLBACK UpperCaseTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Holds the procedure that SetWindowLongA replaced. UpperCaseTextProc forwards every message to
// it, so it must be set before the subclassed window gets any message.
WNDPROC g_kept = nullptr;
// Counts every message the subclass procedure sees, of any kind.
int g_subclassCalls = 0;

// WM_SETTEXT text is upper-cased in a local copy, and the copy's pointer is passed on, so it is
// valid only during that forwarded call. Each byte goes to toupper as an unsigned char, so bytes
// above 127 are not passed as negative values. Every other message passes through unchanged.
LRESULT CALLBACK UpperCaseTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++g_subclassCalls;
  if (msg == WM_SETTEXT) {
    std::string text = reinterpret_cast<const char*>(lParam);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return CallWindowProcA(g_kept, hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
  }
  return CallWindowProcA(g_kept, hwnd, msg, wParam, lParam);
}

TEST_F(DispatchTest, SubclassingSwapsTheProcedureAndKeepsTheOldOneCallable) {
  HWND parent = Keep(CreateRecorder());
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, parent, nullptr, nullptr, nullptr);
  // The class procedure is read before the swap so the value SetWindowLongA returns can be checked
  // against it.
  const LONG_PTR classProc = GetWindowLongA(edit, GWL_WNDPROC);
  g_kept = reinterpret_cast<WNDPROC>(SetWindowLongA(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(UpperCaseTextProc)));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(g_kept), classProc);
  EXPECT_EQ(GetWindowLongA(edit, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(UpperCaseTextProc));
  // Reset after the swap, so only messages sent through the subclass count. The test expects the
  // text set and the text read on edit to reach it, hence at least 2.
  g_subclassCalls = 0;
  SetWindowTextA(edit, "paris");
  SetWindowTextA(other, "paris");
  char buffer[16];
  GetWindowTextA(edit, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "PARIS");
  GetWindowTextA(other, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "paris") << "only the subclassed window changed";
  EXPECT_GE(g_subclassCalls, 2);
}

TEST_F(DispatchTest, PostedMessagesComeInOrderThenQuitWithItsCode) {
  HWND w = Keep(CreateRecorder());
  PostMessageA(w, WM_USER + 1, 10, 0);
  PostMessageA(w, WM_USER + 2, 20, 0);
  // The quit is posted between user messages, yet WM_USER + 3 must still arrive. GetMessageA is
  // expected to hand over WM_QUIT only once no other posted message waits, then return 0 with msg
  // holding the quit and its code 7.
  PostQuitMessage(7);
  PostMessageA(w, WM_USER + 3, 30, 0);
  MSG msg;
  std::vector<UINT> got;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    got.push_back(msg.message);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  // Each message dispatched in the loop reaches the recorder and is logged exactly once, with its
  // own wParam.
  ASSERT_EQ(LogOf(WM_USER + 2).size(), 1u);
  EXPECT_EQ(LogOf(WM_USER + 2)[0].wParam, 20u);
}

TEST_F(DispatchTest, MessagesPostedFromOtherThreadsComeOnceEachInTheirOrder) {
  HWND w = Keep(CreateRecorder());
  constexpr int kThreads = 4;
  constexpr WPARAM kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([w, t] {
      // Each thread posts its own message id, WM_APP + t, with wParam running 0 to 499. A
      // message's id therefore names the thread that sent it, and its wParam gives that message's
      // place in the thread's order.
      for (WPARAM i = 0; i < kEach; ++i) PostMessageA(w, WM_APP + static_cast<UINT>(t), i, 0);
    });
  }
  // Meanwhile the window thread waits in GetMessageA: a post from another thread must wake it.
  std::vector<WPARAM> next(kThreads, 0);
  MSG msg;
  // The count is checked before GetMessageA, so once all 2000 messages have arrived the loop ends
  // instead of blocking on an empty queue. Messages outside the four ids are dispatched and not
  // counted.
  for (WPARAM received = 0; received < kThreads * kEach && GetMessageA(&msg, nullptr, 0, 0);) {
    if (msg.message < WM_APP || msg.message >= WM_APP + kThreads) {
      DispatchMessageA(&msg);
      continue;
    }
    WPARAM& expected = next[msg.message - WM_APP];
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, expected) << "from thread " << msg.message - WM_APP;
    // Setting expected from the received wParam, rather than adding one to it, means a gap causes
    // one failure instead of a failure for every later message from that thread.
    expected = msg.wParam + 1;
    ++received;
  }
  // The posters are joined only after the loop, because they may still be posting while the window
  // thread reads.
  for (std::thread& poster : posters) poster.join();
  // Every entry at 500 means each thread's last wParam, 499, arrived.
  EXPECT_EQ(next, std::vector<WPARAM>(kThreads, kEach));
}

TEST_F(DispatchTest, CloseDestroysByDefaultParentsFirstThenChildrenLast) {
  // These windows are not kept, because WM_CLOSE is expected to destroy both of them here.
  HWND top = CreateRecorder();
  HWND child = CreateWindowExA(0, RecorderClass(), "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  // Clears the creation messages, so the log holds only what the close produced.
  Log().clear();
  SendMessageA(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Recorded& r : Log()) {
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
  }
  const std::vector<std::pair<HWND, UINT>> expected{
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST_F(DispatchTest, AltF4InAChildClosesItsTopLevelWindow) {
  // Not kept: Alt+F4 is expected to destroy this window. PumpMessages then delivers whatever the
  // key press posted.
  HWND top = CreateRecorder(300, 200, WS_POPUP | WS_VISIBLE);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, nullptr, nullptr, nullptr);
  SetFocus(edit);
  Key(edit, QTest::Press, Qt::Key_F4, {}, Qt::AltModifier);
  PumpMessages();
  EXPECT_EQ(LogOf(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(top)) << "the recorder's default handling of WM_CLOSE destroys it";
}

TEST_F(DispatchTest, WithoutAFocusTheWheelGoesToTheWindowUnderThePointer) {
  HWND top = Keep(CreateRecorder(300, 200, WS_POPUP | WS_VISIBLE));
  HWND panel = CreateWindowExA(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top, nullptr, nullptr, nullptr);
  // With no focus, the wheel is routed by position. Wheel sends it at (2, 2) of the panel's client
  // widget.
  SetFocus(nullptr);
  Log().clear();
  Wheel(panel, -120);
  PumpMessages();
  const std::vector<Recorded> wheels = LogOf(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].hwnd, panel);
  EXPECT_EQ(wheels[1].hwnd, top) << "passed up by the default procedure";
  // The delta sits in the high word of wParam, read back as a signed value.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -120);
}

TEST_F(DispatchTest, SetIconReturnsThePreviousIconAndShowsTheNewOne) {
  HWND top = Keep(CreateRecorder());
  HICON question = LoadIconA(nullptr, IDI_QUESTION);
  HICON application = LoadIconA(nullptr, IDI_APPLICATION);
  // No big icon was set yet, so the first WM_SETICON returns 0. The second returns the first icon,
  // and WM_GETICON returns the one set last.
  EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(question)), 0);
  EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(application)),
            reinterpret_cast<LRESULT>(question));
  EXPECT_EQ(SendMessageA(top, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(application));
  EXPECT_FALSE(ploxa::win::FrameWidgetOf(top)->windowIcon().isNull());
}

TEST_F(DispatchTest, StaleHandlesAreHarmlessFailures) {
  // Not kept: this window and the brush are destroyed at once, so their handles are stale for
  // every row below.
  HWND stale = CreateRecorder();
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  DestroyWindow(stale);
  DeleteObject(brush);
  HWND fresh = Keep(CreateRecorder());
  EXPECT_NE(fresh, stale) << "handles are never reused";
  // Focus is put on fresh so the SetFocus row can show the focus stays where it was.
  SetFocus(fresh);
  // The buffer is prefilled, so the check at the end shows GetWindowTextA on a stale handle writes
  // an empty string instead of leaving the old content.
  char buffer[8] = "xxxxxxx";
  RECT rc{};
  // A message addressed to the stale window, for the IsDialogMessageA and DispatchMessageA rows.
  MSG msg{};
  msg.hwnd = stale;
  msg.message = WM_KEYDOWN;
  // Each row pairs a call on a dead handle with the failure value it must return. The lambdas
  // capture by reference and run only in the loop below, in table order, so buffer, rc and msg are
  // the same objects checked afterwards.
  const struct {
    const char* name;
    std::function<LONG_PTR()> call;
    LONG_PTR expected;
  } cases[] = {
      {"SendMessageA", [&] { return SendMessageA(stale, WM_GETTEXTLENGTH, 0, 0); }, 0},
      {"PostMessageA", [&] { return LONG_PTR{PostMessageA(stale, WM_USER, 0, 0)}; }, FALSE},
      {"GetWindowTextA", [&] { return LONG_PTR{GetWindowTextA(stale, buffer, sizeof buffer)}; }, 0},
      {"SetWindowTextA", [&] { return LONG_PTR{SetWindowTextA(stale, "x")}; }, FALSE},
      {"SetWindowPos", [&] { return LONG_PTR{SetWindowPos(stale, nullptr, 0, 0, 1, 1, 0)}; }, FALSE},
      {"ShowWindow", [&] { return LONG_PTR{ShowWindow(stale, SW_SHOW)}; }, FALSE},
      {"GetClientRect", [&] { return LONG_PTR{GetClientRect(stale, &rc)}; }, FALSE},
      {"GetWindowLongA", [&] { return GetWindowLongA(stale, GWL_ID); }, 0},
      {"SetWindowLongA", [&] { return SetWindowLongA(stale, GWL_ID, 5); }, 0},
      {"GetDlgItem", [&] { return reinterpret_cast<LONG_PTR>(GetDlgItem(stale, 1)); }, 0},
      {"EndDialog", [&] { return LONG_PTR{EndDialog(stale, 0)}; }, FALSE},
      {"DestroyWindow twice", [&] { return LONG_PTR{DestroyWindow(stale)}; }, FALSE},
      {"SetFocus", [&] { return reinterpret_cast<LONG_PTR>(SetFocus(stale)); }, 0},
      {"GetScrollPos", [&] { return LONG_PTR{GetScrollPos(stale, SB_VERT)}; }, 0},
      {"IsDialogMessageA", [&] { return LONG_PTR{IsDialogMessageA(stale, &msg)}; }, FALSE},
      {"DispatchMessageA", [&] { return DispatchMessageA(&msg); }, 0},
      {"DeleteObject twice", [&] { return LONG_PTR{DeleteObject(brush)}; }, FALSE},
      {"IsWindow", [&] { return LONG_PTR{IsWindow(stale)}; }, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.name;
  }
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetFocus(), fresh) << "a failed SetFocus leaves the focus alone";
}

// The tests' own input helpers: input for a window that is gone fails the test
// that sends it instead of vanishing.
TEST_F(DispatchTest, InputForAWindowThatIsGoneFailsTheTest) {
  static HWND gone;  // the failure checks take no local variables
  gone = CreateRecorder();
  DestroyWindow(gone);
  // Each send must raise exactly one nonfatal failure whose message contains the quoted text.
  EXPECT_NONFATAL_FAILURE(Key(gone, QTest::Click, Qt::Key_A, "a"), "no window on screen holds");
  EXPECT_NONFATAL_FAILURE(ClickAt(gone, QPoint(1, 1)), "no window on screen holds");
}

LRESULT CALLBACK FocusLogger(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The field's procedure from before FocusLogger replaced it. It is reassigned for each case's new
// field.
WNDPROC g_editProc = nullptr;
HWND g_panelAtKillFocus = nullptr;
// True only if the static with id 2 could still be found under the field's parent when
// WM_KILLFOCUS came.
bool g_panelWholeAtKillFocus = false;

// Notes whether the field's panel is still whole when the field loses the focus.
LRESULT CALLBACK FocusLogger(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KILLFOCUS) {
    // Pushes the message into the shared log itself, so the test can count it with LogOf.
    Log().push_back({hwnd, msg, wParam, lParam});
    g_panelAtKillFocus = GetParent(hwnd);
    // The static with id 2 is a later child of the panel. If the panel's children were being torn
    // down before the focus moved, GetDlgItem would find nothing.
    g_panelWholeAtKillFocus = GetDlgItem(g_panelAtKillFocus, 2) != nullptr;
  }
  return CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

enum class FocusAfter { kNobody, kTop, kPanel };

TEST_F(DispatchTest, FocusLeavesAControlThatIsHiddenDisabledOrDestroyed) {
  using enum FocusAfter;
  const struct {
    const char* name;
    std::function<void(HWND top, HWND panel, HWND field)> act;
    FocusAfter focusAfter;
  } cases[] = {
      {"hiding the field gives the focus to its parent", [](HWND, HWND, HWND f) { ShowWindow(f, SW_HIDE); }, kPanel},
      {"disabling the field leaves no focus", [](HWND, HWND, HWND f) { EnableWindow(f, FALSE); }, kNobody},
      {"destroying the panel: the field loses the focus first", [](HWND, HWND p, HWND) { DestroyWindow(p); }, kTop},
      {"hiding the panel", [](HWND, HWND p, HWND) { ShowWindow(p, SW_HIDE); }, kTop},
  };
  HWND top = Keep(CreateRecorder(300, 200, WS_POPUP | WS_VISIBLE));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a fresh panel holding a field with id 1 and a static with id 2, subclasses
    // the field, and gives it the focus before acting.
    HWND panel = CreateWindowExA(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top, nullptr, nullptr, nullptr);
    HWND field = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, panel, reinterpret_cast<HMENU>(1),
                                 nullptr, nullptr);
    CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, panel, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongA(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FocusLogger)));
    SetFocus(field);
    Log().clear();
    // Reset before each act, so a true left over from the previous case cannot pass this one.
    g_panelWholeAtKillFocus = false;
    c.act(top, panel, field);
    // Exactly one WM_KILLFOCUS, the field's, with the panel still whole. In the destroying case
    // this shows the focus moves before any child is torn down.
    ASSERT_EQ(LogOf(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(LogOf(WM_KILLFOCUS)[0].hwnd, field);
    EXPECT_TRUE(g_panelWholeAtKillFocus);
    EXPECT_EQ(GetFocus(), c.focusAfter == kTop ? top : c.focusAfter == kPanel ? panel : nullptr);
    // Ends each round. In the destroying case the panel is already gone, so this call only fails.
    DestroyWindow(panel);
  }
}

TEST_F(DispatchTest, GetDlgItemGivesTheFirstChildOfARepeatedId) {
  HWND parent = Keep(CreateRecorder());
  // Creates a static under parent with the given id, passed in the HMENU slot as child windows
  // take it.
  auto make = [&](int id) {
    return CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, parent, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)),
                           nullptr, nullptr);
  };
  HWND first = make(2000);
  HWND other = make(3000);
  make(2000);
  // Two children carry id 2000; GetDlgItem must return the one created first.
  EXPECT_EQ(GetDlgItem(parent, 2000), first);
  EXPECT_EQ(GetDlgItem(parent, 3000), other);
  EXPECT_EQ(GetDlgCtrlID(other), 3000);
  EXPECT_EQ(GetDlgItem(parent, 4000), nullptr);
}

void Wheel(HWND hwnd, int delta) {
  QWidget* target = ClientWidgetOf(hwnd);
  // The position is local (2, 2) with its screen point from mapToGlobal. The pixel delta is empty
  // and the angle delta is (0, delta), a vertical turn. sendEvent delivers it at once rather than
  // through Qt's queue.
  QWheelEvent event(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

TEST_F(DispatchTest, WheelComesInWholeNotchesToTheFocusAndUpToTheTopWindow) {
  const struct {
    const char* name;
    std::vector<int> deltas;
    std::vector<WORD> notches;
  } cases[] = {
      {"one notch", {120}, {120}},
      {"two half notches make one", {60, 60}, {120}},
      {"high-resolution steps add up", {15, 15, 15, 15, 15, 15, 15, 15}, {120}},
      {"a double notch comes as two", {240}, {120, 120}},
      {"one notch toward the user", {-120}, {0xFF88}},
      {"a change of direction drops the remainder", {60, -60, -60}, {0xFF88}},
  };
  HWND top = Keep(CreateRecorder(300, 200, WS_POPUP | WS_VISIBLE));
  HWND panel = CreateWindowExA(0, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, panel, nullptr, nullptr, nullptr);
  SetFocus(edit);
  // Every case's deltas end on whole notches, so no remainder carries over into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    for (int d : c.deltas) Wheel(edit, d);
    PumpMessages();
    std::vector<WORD> atTop, atPanel;
    // Only the recorder windows log. Entries are split between top and everything else, which here
    // is the panel.
    for (const Recorded& r : LogOf(WM_MOUSEWHEEL)) {
      (r.hwnd == top ? atTop : atPanel).push_back(HIWORD(r.wParam));
    }
    EXPECT_EQ(atTop, c.notches) << "the edit and the panel pass it on";
    EXPECT_EQ(atPanel, c.notches);
  }
}

}  // namespace
