// Not part of the platform: the end of the desktop session reaching the program's message loop.
#pragma once

#include "platform/win_types.h"

// While a window is named, SIGTERM (sent to every program at logout and shutdown), SIGHUP and SIGINT,
// and the session manager's request to save before the session ends, each post WM_ENDSESSION (wParam
// TRUE, lParam 0) to it, as the platform tells a program whose session ends, and dismiss any open
// message box (nobody may be there to answer it; a Yes/No box says IDNO). The signal handler only
// writes to a pipe that the loop reads, so the window's code runs on the window thread. A null window
// stops watching and gives the signals back their previous actions. A signal ignored when the watch
// starts (nohup's SIGHUP, a background job's SIGINT) stays ignored. Not supported: WM_QUERYENDSESSION
// (no program can refuse the end here) and the ENDSESSION_* flags.
void SetEndSessionWindow(HWND window);
