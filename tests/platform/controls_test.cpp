// Static, Edit and Button controls: the colour messages they ask and the pixels
// they paint, bitmaps in statics, clicks and their notifications, the link cursor,
// controls made out of sight.
#include <gtest/gtest.h>

#include <QCursor>
#include <optional>

#include "tests/platform/platform_test_support.h"

using namespace ploxa::test;
using ploxa::win::BitmapImage;
using ploxa::win::ClientWidgetOf;
using ploxa::win::IconPixmap;

namespace {

// Fixture: each test gets a visible 500 x 300 recording window as parent, an empty log and no
// colour answers. GDI objects made through Brush or pushed into objects_ live until TearDown.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestResources();
    Log().clear();
    ClearColorAnswers();
    top_ = CreateRecorder(500, 300, WS_POPUP | WS_VISIBLE);
  }
  // Colour answers are cleared before the parent is destroyed, and the brushes are deleted only
  // after it, so no answer still names a deleted brush while windows go away. PumpMessages then
  // drains what the destruction posted.
  void TearDown() override {
    ClearColorAnswers();
    DestroyWindow(top_);
    for (HGDIOBJ o : objects_) DeleteObject(o);
    PumpMessages();
  }
  // The control id travels in the HMENU argument, as it does for child windows. The same id is
  // what SetColorAnswer is keyed on and what WM_COMMAND carries back.
  HWND Make(const char* cls, DWORD style, const char* text, int id, int w = 120, int h = 30) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  }
  // The brush is kept in objects_ and deleted in TearDown, so callers must not delete it
  // themselves.
  HBRUSH Brush(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    objects_.push_back(b);
    return b;
  }
  HWND top_ = nullptr;
  std::vector<HGDIOBJ> objects_;
};

TEST_F(ControlsTest, ControlsAskTheirParentForColoursBeforePainting) {
  // answered decides whether the parent hands back a brush. asked is the message that must reach
  // the parent with this control as lParam. The two pixels are checked against what the brush and
  // background mode should give.
  const struct {
    const char* name;
    const char* cls;
    DWORD style;
    const char* text;
    bool answered;
    COLORREF brush;
    int bkMode;
    COLORREF bkColor;
    UINT asked;
    QColor farPixel;   // away from the text: the brush
    QColor textStart;  // the first pixel of the text line: brush or background colour
  } cases[] = {
      {"static with a brush, transparent text", "Static", SS_LEFT, " I", true, RGB(255, 0, 0), TRANSPARENT, 0,
       WM_CTLCOLORSTATIC, QColor(255, 0, 0), QColor(255, 0, 0)},
      {"static with a brush and an opaque text background", "Static", SS_LEFT, " I", true, RGB(0, 0, 255), OPAQUE,
       RGB(255, 255, 0), WM_CTLCOLORSTATIC, QColor(0, 0, 255), QColor(255, 255, 0)},
      {"static answered 0 gets the system colours", "Static", SS_LEFT, " I", false, 0, 0, 0, WM_CTLCOLORSTATIC,
       QColor(212, 208, 200), QColor(212, 208, 200)},
      {"read-only edit asks as a static", "Edit", ES_READONLY, " I", true, RGB(0, 128, 0), TRANSPARENT, 0,
       WM_CTLCOLORSTATIC, QColor(0, 128, 0), QColor(0, 128, 0)},
      {"editable edit asks WM_CTLCOLOREDIT, white by default", "Edit", 0, " I", false, 0, 0, 0, WM_CTLCOLOREDIT,
       QColor(255, 255, 255), QColor(255, 255, 255)},
      {"check box asks as a static", "Button", BS_AUTOCHECKBOX, "", true, RGB(255, 0, 255), TRANSPARENT, 0,
       WM_CTLCOLORSTATIC, QColor(255, 0, 255), QColor(255, 0, 255)},
      {"push button asks WM_CTLCOLORBTN, button face by default", "Button", BS_PUSHBUTTON, "", false, 0, 0, 0,
       WM_CTLCOLORBTN, QColor(212, 208, 200), QColor(212, 208, 200)},
  };
  // Ids start at 101 and rise by one per case, so each colour answer belongs only to its own
  // control.
  int id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    // Unanswered cases leave no answer for the id, so the control falls back to its own default
    // colours, for example white for an editable edit.
    if (c.answered) SetColorAnswer(id, Brush(c.brush), c.bkMode, RGB(0, 0, 0), c.bkColor);
    HWND control = Make(c.cls, c.style, c.text, id);
    // The log is cleared after creation, so only requests made while grabbing, that is while
    // painting, count as asked.
    Log().clear();
    const QImage image = GrabClient(control);
    bool asked = false;
    // Matching the control's handle in lParam tells this control's request apart from any other
    // WM_CTLCOLOR* the parent gets.
    for (const Recorded& r : Log()) asked |= r.msg == c.asked && r.lParam == reinterpret_cast<LPARAM>(control);
    EXPECT_TRUE(asked);
    // Three pixels in from the right edge at mid-height lies well past the short text " I" in a
    // 120-wide control, so only the brush shows there.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() / 2), c.farPixel);
    // The buttons here have empty text, so there is no text line to sample.
    if (std::string(c.cls) != "Button") {
      // Pixel (2, 3) lies in the leading blank of " I". With TRANSPARENT the brush shows there;
      // with OPAQUE it is the background colour the parent set on the DC, yellow in the second
      // case.
      EXPECT_EQ(image.pixelColor(2, 3), c.textStart);
    }
    DestroyWindow(control);
  }
}

TEST_F(ControlsTest, TextIsDrawnInTheColourTheParentSetOnTheDc) {
  LOGFONTA lf{};
  lf.lfHeight = -40;
  lf.lfWeight = FW_BOLD;
  // A 40-pixel bold font makes the strokes of "IIII" wide enough that most text pixels are solid
  // rather than edge blends.
  HFONT big = CreateFontIndirectA(&lf);
  objects_.push_back(big);
  // White brush, transparent mode and a dark blue text colour: any pixel that is neither white nor
  // exactly that blue is anti-aliasing.
  SetColorAnswer(7, Brush(RGB(255, 255, 255)), TRANSPARENT, RGB(0, 0, 200));
  HWND label = Make("Static", SS_CENTER, "IIII", 7, 200, 60);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  const QImage image = GrabClient(label);
  int textPixels = 0, others = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(0, 0, 200)) {
        ++textPixels;
      } else if (c != QColor(255, 255, 255)) {
        ++others;  // anti-aliased edges
      }
    }
  }
  // More than 100 exact blue pixels, and fewer blended than solid ones, show that the text colour
  // came from the DC.
  EXPECT_GT(textPixels, 100);
  EXPECT_LT(others, textPixels);
}

TEST_F(ControlsTest, DialogBackgroundComesFromItsOwnProcedure) {
  const struct {
    const char* name;
    bool answered;
    QColor expected;
  } cases[] = {
      {"WM_CTLCOLORDLG answered", true, QColor(128, 128, 255)},
      {"not answered: button face", false, QColor(212, 208, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each round, so the unanswered case sees no brush left over from the answered one.
    ClearColorAnswers();
    // In this test, the answer given under id -1 is the one WM_CTLCOLORDLG receives, as the case
    // names say.
    if (c.answered) SetColorAnswer(-1, Brush(RGB(128, 128, 255)), TRANSPARENT, 0);
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(PLAIN_PANEL_TEMPLATE), top_, RecordingDialogProc, 0);
    // The dialog is resized to 200 x 60 so that (10, 10) lies well inside its client area.
    SetWindowPos(dlg, nullptr, 0, 0, 200, 60, SWP_NOZORDER);
    ShowWindow(dlg, SW_SHOWNORMAL);
    EXPECT_EQ(PixelAt(dlg, QPoint(10, 10)), c.expected);
    DestroyWindow(dlg);
  }
}

TEST_F(ControlsTest, BitmapStaticsKeepTheirSizeAndCentreAndClipTheBitmap) {
  // A 20 x 10 bitmap that is red except for a green top-left pixel, so each sample tells the
  // bitmap's middle from its corner.
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 20, 10);
  objects_.push_back(bitmap);
  BitmapImage(bitmap)->fill(QColor(255, 0, 0));
  BitmapImage(bitmap)->setPixelColor(0, 0, QColor(0, 255, 0));
  // In a 40 x 30 static, a centred 20 x 10 bitmap starts at ((40-20)/2, (30-10)/2) = (10, 10), and
  // the space around it takes the top-left pixel's colour. In a 10 x 6 static the offset is (-5,
  // -2), so (0, 0) shows bitmap pixel (5, 2), which is red.
  const struct {
    const char* name;
    DWORD style;
    int width, height;
    QPoint point;
    QColor expected;
  } cases[] = {
      {"centred: middle of the bitmap", SS_CENTERIMAGE, 40, 30, {20, 15}, QColor(255, 0, 0)},
      {"centred: around it the top-left pixel's colour", SS_CENTERIMAGE, 40, 30, {2, 2}, QColor(0, 255, 0)},
      {"centred: the bitmap's own top-left pixel", SS_CENTERIMAGE, 40, 30, {10, 10}, QColor(0, 255, 0)},
      {"centred and clipped in a smaller static", SS_CENTERIMAGE, 10, 6, {0, 0}, QColor(255, 0, 0)},
      {"not centred: at the top-left corner", 0, 40, 30, {0, 0}, QColor(0, 255, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND cell = Make("Static", SS_BITMAP | c.style, "", 9901, c.width, c.height);
    // The static had no image, so the first STM_SETIMAGE returns 0. STM_GETIMAGE then gives back
    // the same handle.
    EXPECT_EQ(SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageA(cell, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    EXPECT_EQ(PixelAt(cell, c.point), c.expected);
    RECT rc{};
    GetClientRect(cell, &rc);
    // A client rect starts at 0, so rc.right is the width. It stays the created width, not the
    // bitmap's 20.
    EXPECT_EQ(rc.right, c.width) << "the static keeps its size";
    // Setting 0 detaches the bitmap before DestroyWindow and returns the old handle. The bitmap
    // itself survives for the next case and is deleted in TearDown.
    EXPECT_EQ(SendMessageA(cell, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap))
        << "STM_SETIMAGE gives back the previous image";
    DestroyWindow(cell);
  }
}

TEST_F(ControlsTest, ClicksNotifyTheParentWithTheControlId) {
  const struct {
    const char* name;
    const char* cls;
    DWORD style;
    int id;
    // BM_GETCHECK after each of the two clicks: an auto check box goes checked, then unchecked;
    // the push button and the static stay at 0.
    LRESULT checkAfterFirst, checkAfterSecond;
  } cases[] = {
      {"push button", "Button", BS_PUSHBUTTON, 27, BST_UNCHECKED, BST_UNCHECKED},
      {"check box toggles itself first", "Button", BS_AUTOCHECKBOX, 33, BST_CHECKED, BST_UNCHECKED},
      {"static with SS_NOTIFY", "Static", SS_NOTIFY, 24, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = Make(c.cls, c.style, "Cacher", c.id);
    std::vector<LRESULT> checks;
    for (int i = 0; i < 2; ++i) {
      Log().clear();
      // (5, 10) lies inside the default 120 x 30 control.
      ClickAt(control, QPoint(5, 10));
      PumpMessages();
      // Exactly one WM_COMMAND per click. wParam holds the id in its low word and notification
      // code 0 in its high word, so the whole wParam equals the id.
      const std::vector<Recorded> commands = LogOf(WM_COMMAND);
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(c.id)) << "notification code 0";
      EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(control));
      checks.push_back(SendMessageA(control, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(checks, (std::vector<LRESULT>{c.checkAfterFirst, c.checkAfterSecond}));
    DestroyWindow(control);
  }
}

TEST_F(ControlsTest, StaticsWithoutNotifyLetTheMouseThroughToTheParent) {
  HWND label = Make("Static", 0, "Par :", 25);
  ClickAt(label, QPoint(5, 10));
  PumpMessages();
  EXPECT_TRUE(LogOf(WM_COMMAND).empty());
  const std::vector<Recorded> downs = LogOf(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, top_);
  // The label sits at (10, 10) in top_, so the click at (5, 10) in the label arrives as (15, 20)
  // in the parent.
  EXPECT_EQ(downs[0].lParam, MAKELPARAM(15, 20)) << "in the parent's client coordinates";
}

TEST_F(ControlsTest, SpaceClicksTheFocusedCheckBox) {
  HWND box = Make("Button", BS_AUTOCHECKBOX | WS_TABSTOP, "Cacher", 33);
  SetFocus(box);
  // The check box changes on the key release, not on the press, just as it does on a mouse
  // button's release.
  Key(box, QTest::Press, Qt::Key_Space, QStringLiteral(" "));
  PumpMessages();
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "not before the release";
  Key(box, QTest::Release, Qt::Key_Space, QStringLiteral(" "));
  PumpMessages();
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ControlsTest, CheckedBoxShowsItsTickAndIconButtonsTheirIcon) {
  HWND box = Make("Button", BS_AUTOCHECKBOX, "", 33, 65, 18);
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  const QImage checked = GrabClient(box);
  int black = 0;
  // The tick is sought in the left 13 columns of the 18-high box. At least 15 black pixels there
  // count as a tick.
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 13; ++x) black += checked.pixelColor(x, y) == QColor(0, 0, 0);
  }
  EXPECT_GE(black, 15) << "the tick";
  EXPECT_EQ(checked.pixelColor(3, 4), QColor(255, 255, 255)) << "white box interior";

  // A 20 x 20 default push button with BS_ICON. BM_SETIMAGE returns 0 because the button had no
  // image before.
  HWND play = Make("Button", BS_DEFPUSHBUTTON | BS_ICON, "", 6001, 20, 20);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(TEST_ICON_ID));
  EXPECT_EQ(SendMessageA(play, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
  // (9, 10) is expected to fall on the test icon's black middle square. (0, 0) is black because a
  // default button is drawn with a dark frame.
  EXPECT_EQ(PixelAt(play, QPoint(9, 10)), QColor(0, 0, 0)) << "the square in the middle";
  EXPECT_EQ(PixelAt(play, QPoint(0, 0)), QColor(0, 0, 0)) << "the default button's frame";
}

TEST_F(ControlsTest, ClassCursorOfALinkIsABuiltinCursorWithItsHotSpot) {
  HWND link = Make("Static", SS_NOTIFY, "lien", 24);
  HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(TEST_CURSOR_ID));
  ASSERT_TRUE(hand);
  // GCL_HCURSOR changes the class, not the window, so every static, made before or after, shares
  // the new cursor until it is set back.
  SetClassLongA(link, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(hand));
  const QCursor cursor = ClientWidgetOf(link)->cursor();
  // The client widget's Qt cursor carries the resource's hot spot and a 32 x 32 pixmap whose
  // hot-spot pixel is black.
  EXPECT_EQ(cursor.hotSpot(), TEST_CURSOR_HOT_SPOT);
  EXPECT_EQ(cursor.pixmap().toImage().pixelColor(TEST_CURSOR_HOT_SPOT), QColor(0, 0, 0));
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  HWND later = Make("Static", SS_NOTIFY, "autre", 25);
  EXPECT_EQ(ClientWidgetOf(later)->cursor().hotSpot(), TEST_CURSOR_HOT_SPOT) << "the class cursor, shared by all statics";
  // Restore the arrow: the class is process-wide.
  SetClassLongA(link, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)));
}

}  // namespace

namespace {

// Static text breaks into lines at blanks only: a word wider than the control
// (a web address) stays whole on the first line.
TEST_F(ControlsTest, StaticTextBreaksOnlyAtBlanks) {
  const struct {
    const char* name;
    const char* text;
    bool secondLine;
  } cases[] = {
      {"words wrap at blanks", "aaaa bbbb cccc dddd eeee ffff", true},
      {"an address stays on one line", "https://ploxa.example/quiz/drapeaux", false},
  };
  // Ids from 301 upward, one per case, so each control has its own colour answer.
  int id = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    // White brush with black text on an 80 x 60 static, so any non-white pixel is ink.
    SetColorAnswer(id, Brush(RGB(255, 255, 255)), TRANSPARENT, RGB(0, 0, 0));
    HWND control = Make("Static", SS_LEFT, c.text, id, 80, 60);
    const QImage image = GrabClient(control);
    bool inked = false;
    // Only the lower half is scanned. Ink there means the text broke onto a second line. The
    // unbroken address keeps all its ink on the first line, even though it is wider than 80
    // pixels.
    for (int y = image.height() / 2; y < image.height() && !inked; ++y) {
      for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixelColor(x, y) != QColor(255, 255, 255);
    }
    EXPECT_EQ(inked, c.secondLine);
    DestroyWindow(control);
  }
}

// Counts the enter events of the widgets inside a window, not counting the window's own.
class EnterCounter : public QObject {
 public:
  // The filter is installed on the whole application, so enter events of widgets made later are
  // seen too. The destructor removes it.
  explicit EnterCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~EnterCounter() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  // Returns false, so every event still reaches its widget. Only enter events on widgets under
  // window_ are counted.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    if (event->type() == QEvent::Enter && widget != nullptr && window_->isAncestorOf(widget)) ++count;
    return false;
  }

 private:
  QWidget* window_;
};

TEST_F(ControlsTest, ControlsMadeOutOfSightGetNoEnterEventUntilThePointerMoves) {
  QWidget* client = ClientWidgetOf(top_);
  // Moves the real pointer to x at height 25 in top_'s client area, then pumps so that Qt delivers
  // the resulting enter and leave events.
  const auto pointAt = [client](int x) {
    QCursor::setPos(client->mapToGlobal(QPoint(x, 25)));
    PumpMessages();
  };
  // A button made under the pointer, with and without the scope.
  const auto makeUnderThePointer = [this](bool outOfSight) {
    // The optional lets one lambda make the button with or without the ControlsMadeOutOfSight
    // scope. The scope ends when the lambda returns, after Make.
    std::optional<ControlsMadeOutOfSight> scope;
    if (outOfSight) scope.emplace(top_);
    return Make("Button", BS_PUSHBUTTON, "OK", 31);
  };
  // x 60, y 25 lies inside a button made at (10, 10) with size 120 x 30, so each button appears
  // under the resting pointer.
  pointAt(60);
  {
    EnterCounter enters(client);
    HWND quiet = makeUnderThePointer(true);
    PumpMessages();
    EXPECT_EQ(enters.count, 0) << "made in the scope: the display is not asked where the pointer is";
    // A one-pixel move is enough to produce the enter.
    pointAt(61);
    EXPECT_GE(enters.count, 1) << "the pointer's next move enters it";
    DestroyWindow(quiet);
    PumpMessages();
  }
  // The pointer goes back to 60 once the first button is gone, so the second is also made under a
  // resting pointer.
  pointAt(60);
  {
    EnterCounter enters(client);
    HWND shown = makeUnderThePointer(false);
    // There is no pump before this check: the enter must arrive during creation itself.
    EXPECT_GE(enters.count, 1) << "once the scope has ended, a control made under the pointer is entered at once";
    DestroyWindow(shown);
    PumpMessages();
  }
}
}  // namespace
