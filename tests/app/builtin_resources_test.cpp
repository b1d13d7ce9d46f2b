// The player's built-in resources, as the layer serves them once the player has
// registered them: the panels' templates, the media cells' icons, the link's hand.
#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <utility>

#include "panels/control_ids.h"
#include "shell/builtin_resources.h"
#include "tests/platform/platform_test_support.h"

using namespace ploxa::test;

namespace {

HINSTANCE Self() { return GetModuleHandleA(nullptr); }

TEST(BuiltinResourcesTest, NoneBeforeTheyAreRegisteredAndAllAfter) {
  EXPECT_FALSE(LoadIconA(Self(), MAKEINTRESOURCEA(PLAY_ICON_ID)));
  EXPECT_FALSE(FindResourceA(nullptr, MAKEINTRESOURCEA(QUESTION_PANEL_TEMPLATE), RT_DIALOG));
  RegisterPlayerResources();
  RegisterPlayerResources();  // once a process: the second call adds nothing
  for (int id : {QUESTION_PANEL_TEMPLATE, HEADER_PANEL_TEMPLATE}) {
    EXPECT_TRUE(FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG)) << id;
  }
  EXPECT_TRUE(LoadIconA(Self(), MAKEINTRESOURCEA(PLAY_ICON_ID)));
  EXPECT_TRUE(LoadIconA(Self(), MAKEINTRESOURCEA(STOP_ICON_ID)));
  EXPECT_TRUE(LoadCursorA(Self(), MAKEINTRESOURCEA(LINK_CURSOR_ID)));
}

// Two colours, black on light grey, the shape in the middle where a 20-pixel
// button that clips the icon still shows it.
TEST(BuiltinResourcesTest, PlayAndStopIconsAreBlackShapesOnGrey) {
  RegisterPlayerResources();
  const struct {
    int id;
    QPoint inside;   // black
    QPoint outside;  // grey, though black in the other icon
  } icons[] = {{PLAY_ICON_ID, {14, 16}, {20, 11}}, {STOP_ICON_ID, {16, 16}, {13, 10}}};
  for (const auto& c : icons) {
    SCOPED_TRACE(c.id);
    const QImage image = ploxa::win::IconPixmap(LoadIconA(Self(), MAKEINTRESOURCEA(c.id))).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixelColor(c.inside), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(c.outside), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(192, 192, 192));
    std::set<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) colours.insert(image.pixel(x, y));
    }
    EXPECT_EQ(colours.size(), 2u) << "two colours";
  }
}

TEST(BuiltinResourcesTest, LinkCursorPointsWithTheIndexFingerTip) {
  RegisterPlayerResources();
  const QCursor hand = ploxa::win::CursorOf(LoadCursorA(Self(), MAKEINTRESOURCEA(LINK_CURSOR_ID)));
  EXPECT_EQ(hand.hotSpot(), QPoint(6, 0));
  const QImage image = hand.pixmap().toImage();
  EXPECT_EQ(image.pixelColor(6, 0), QColor(0, 0, 0)) << "the fingertip's outline";
  EXPECT_EQ(image.pixelColor(6, 3), QColor(255, 255, 255)) << "the finger";
  EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0) << "clear around the hand";
}

// The question panel scrolls both ways; the header panel does not scroll.
TEST(BuiltinResourcesTest, PanelTemplatesGiveBorderedChildDialogs) {
  RegisterPlayerResources();
  HWND top = CreateRecorder(500, 400);
  const std::pair<int, DWORD> styles[] = {
      {QUESTION_PANEL_TEMPLATE, WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | DS_SETFONT},
      {HEADER_PANEL_TEMPLATE, WS_CHILD | WS_BORDER | DS_SETFONT},
  };
  for (const auto& [id, style] : styles) {
    HWND dialog = CreateDialogParamA(Self(), MAKEINTRESOURCEA(id), top, RecordingDialogProc, 0);
    ASSERT_TRUE(dialog) << id;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), style) << id;
    DestroyWindow(dialog);
  }
  DestroyWindow(top);
  PumpMessages();
}

}  // namespace
