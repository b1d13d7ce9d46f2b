// The room each text of a quiz has in the player's window: the width of the
// control that shows it and the font it is shown in. The header panel lays
// its controls out with these, and the packer warns about a text wider than
// its control (tools/pack/text_widths.h).
#pragma once

#include "panels/control_ids.h"
#include "quiz/appearance_set.h"

// Header panel. The title and explanation labels follow the panel's width:
// they take it less a margin. The panel is as wide as the main window's
// client area less 11 pixels; the player opens with a window 544 pixels wide,
// whose client area is 536.
inline constexpr int HEADER_PANEL_START_WIDTH = 536 - 11;
inline constexpr int TITLE_LABEL_MARGIN = 350;
inline constexpr int EXPLANATION_LABEL_MARGIN = 324;
inline constexpr int EXPLANATION_LINES = 2;  // 28 pixels high: two lines of the GUI font
inline constexpr int CODE_FIELD_WIDTH = 53;
inline constexpr int LINK_LABEL_WIDTH = 115;
inline constexpr int LINK_LABEL_HEIGHT = 18;
// Underlined, three quarters of the label's height.
inline constexpr FontSpec LINK_FONT{-(LINK_LABEL_HEIGHT * 3 / 4), 400, false, true, ""};

// The main window's footer label, in the GUI font.
inline constexpr int FOOTER_LABEL_WIDTH = 150;

// Question panel: the text layout's prompt label and answer field, and the
// answer fields of the cell layouts (a sound cell's field starts 20 pixels in;
// with two answers a field leaves 59 pixels to its verdict), all in ANSWER_FONT.
inline constexpr int PROMPT_LABEL_WIDTH = 550;
inline constexpr int TEXT_ANSWER_FIELD_WIDTH = 170;
inline constexpr int CELL_FIELD_WIDTH = CELL_WIDTH;
inline constexpr int SOUND_CELL_FIELD_WIDTH = 240;
inline constexpr int SECOND_ANSWER_VERDICT_ROOM = 59;
