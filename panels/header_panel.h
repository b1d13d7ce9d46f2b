// The strip along the top of the main window: title, explanation, author,
// found counter, code field, link, "Sauver" and, for a picture quiz, "Cacher".
#pragma once

#include "platform/win_types.h"

INT_PTR HeaderPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
