/*
 * Builds the player's built-in resources in memory and registers them with the platform layer. Two
 * dialog templates are assembled word by word for the header and question panels. A cursor is
 * drawn from a character picture, and two icons are painted with QPainter. RegisterPlayerResources
 * does all of this once per process, however often it is called.
 */
#include "shell/builtin_resources.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#include "panels/control_ids.h"
#include "platform/builtin_images.h"
#include "platform/win_api.h"
#include "platform/win_resources.h"

namespace {

// Dialog template bytes: style, extended style, no items, position, size, no menu,
// no class, empty title, then the 8-point font.
std::vector<std::uint8_t> EmptyDialogTemplate(DWORD style) {
  std::vector<std::uint8_t> out;
  // Each 16-bit value goes out low byte first, the little-endian order that dialog templates use.
  auto word = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // The 32-bit style is split into its low word, then its high word.
  word(static_cast<std::uint16_t>(style & 0xFFFF));
  word(static_cast<std::uint16_t>(style >> 16));
  // Extended style, both words zero.
  word(0);
  word(0);
  word(0);  // items
  word(0);
  word(0);
  word(86);
  word(100);
  word(0);  // menu
  word(0);  // class
  word(0);  // title
  // The point size and face name that follow are read only because the styles passed in carry
  // DS_SETFONT.
  word(8);
  // Each character is widened to one 16-bit unit, and the zero after the loop ends the name.
  for (char c : std::string_view("MS Sans Serif")) word(static_cast<std::uint16_t>(c));
  word(0);
  return out;
}

// A monochrome pointing hand; the tip of the index finger is at (6, 0).
QImage PointingHandImage() {
  static const char* const kRows[] = {
      "     XX            ",
      "    X..X           ",
      "    X..X           ",
      "    X..X           ",
      "    X..X           ",
      "    X..XXX         ",
      "    X..X..XXX      ",
      "    X..X..X..XX    ",
      " XX X..X..X..X.X   ",
      "X..XX........X..X  ",
      "X...X...........X  ",
      " X..............X  ",
      "  X.............X  ",
      "  X.............X  ",
      "   X...........X   ",
      "   X...........X   ",
      "    X.........X    ",
      "    X.........X    ",
      "    XXXXXXXXXXX    ",
  };
  // The picture is 19 by 19, so it fills the top-left of the 32-by-32 image and the rest stays
  // transparent.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < static_cast<int>(std::size(kRows)); ++y) {
    // Each row is read up to its terminator, and spaces leave their pixel transparent.
    for (int x = 0; kRows[y][x] != '\0'; ++x) {
      if (kRows[y][x] == 'X') image.setPixelColor(x, y, Qt::black);
      if (kRows[y][x] == '.') image.setPixelColor(x, y, Qt::white);
    }
  }
  return image;
}

// Black on light grey. The shapes sit in the middle, so a 20-pixel button that
// clips the icon still shows them.
QImage TwoColourIcon(const std::function<void(QPainter&)>& draw) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(QColor(192, 192, 192));
  QPainter p(&image);
  // With antialiasing off, every pixel is one of the two colours.
  p.setRenderHint(QPainter::Antialiasing, false);
  // With no pen, shapes are only filled by the black brush and get no outline.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  draw(p);
  return image;
}

QImage PlayIconImage() {
  return TwoColourIcon([](QPainter& p) {
    // The triangle spans rows 9 to 23, centred on the image's middle row 16.
    const QPoint triangle[] = {{12, 9}, {12, 23}, {21, 16}};
    p.drawPolygon(triangle, 3);
  });
}

QImage StopIconImage() {
  // A 10-by-10 square, covering pixels 11 to 20 each way.
  return TwoColourIcon([](QPainter& p) { p.drawRect(QRect(11, 11, 10, 10)); });
}

}  // namespace

void RegisterPlayerResources() {
  // The lambda runs on the first call only, so later calls register nothing a second time.
  static const bool registered = [] {
    // Kept static so the template bytes, handed over as pointer and size, live for the whole
    // process. The question panel gets both scroll bars, while the header's style below has none.
    static const std::vector<std::uint8_t> question =
        EmptyDialogTemplate(WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | DS_SETFONT);
    static const std::vector<std::uint8_t> header = EmptyDialogTemplate(WS_CHILD | WS_BORDER | DS_SETFONT);
    AddBuiltinResource(RT_DIALOG, QUESTION_PANEL_TEMPLATE, question.data(), static_cast<DWORD>(question.size()));
    AddBuiltinResource(RT_DIALOG, HEADER_PANEL_TEMPLATE, header.data(), static_cast<DWORD>(header.size()));
    AddBuiltinCursor(LINK_CURSOR_ID, PointingHandImage(), QPoint(6, 0));
    AddBuiltinIcon(PLAY_ICON_ID, PlayIconImage());
    AddBuiltinIcon(STOP_ICON_ID, StopIconImage());
    return true;
  }();
  (void)registered;
}
