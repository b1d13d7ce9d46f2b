// How wide the player shows a quiz's texts: measured in the player's own fonts
// through the platform layer (GetTextExtentPoint32A), as its controls lay them
// out, to be compared with the controls' widths (panels/text_room.h).
#pragma once

#include <string>

enum class ShownFont {
  Gui,     // the stock GUI font: code field, footer, explanation
  Title,   // TITLE_FONT
  Answer,  // ANSWER_FONT: prompts and answer fields
  Link,    // LINK_FONT
};

// The width in pixels of `cp1252` in `font`. The first call starts the
// layer's fonts (on Qt's offscreen platform: no display is needed).
int ShownWidth(const std::string& cp1252, ShownFont font);
