// Not part of the platform: the layer's windows as Qt accessible objects, so a
// screen reader (AT-SPI on Linux) reads them. Each window is one accessible
// node, its frame widget; the client widget inside it is not a node of its own.
// The node answers from the window's record: role by class and style, name,
// text, caret and selection, states, geometry, children in creation order.
// The hooks below are called by the layer where the state a screen reader
// follows changes; each does nothing while no assistive tool listens.
#pragma once

#include <string_view>

#include "platform/win_types.h"

class QAccessibleEvent;

namespace ploxa::win {

// Installs the layer's accessibility factory once; later calls do nothing.
void InstallAccessibility();

// The focus moved to `hwnd` (null: no window has it).
void AccessibleFocusMoved(HWND hwnd);
// The window's text changed from `before` (code page 1252): a label's or a
// button's name and text, a top-level window's title, an edit control's value.
void AccessibleTextChanged(HWND hwnd, std::string_view before);
// An edit control's caret or selection moved.
void AccessibleCaretMoved(HWND hwnd);
// A check box was ticked or cleared.
void AccessibleCheckChanged(HWND hwnd);
// The window was shown or hidden (ShowWindow).
void AccessibleShown(HWND hwnd, bool shown);

// For tests: every event the layer reports also goes to `tap` (null: none). Qt
// passes events on only while an assistive tool listens, which never happens
// on the offscreen platform.
using AccessibleEventTap = void (*)(QAccessibleEvent* event);
void SetAccessibleEventTap(AccessibleEventTap tap);

// An edit control's selection anchor and caret (byte offsets); false for a
// window that is not an edit control.
bool EditSelection(HWND hwnd, int* anchor, int* caret);

}  // namespace ploxa::win
