/*
 * Builds and runs a demo main window holding a dialog panel made from a template registered at run
 * time, and prints what was typed into the panel when the window closes. CreateDemo registers the
 * template and the window class once, centres a 544 x 375 main window and creates the panel with
 * PanelProc, which makes the labels, edits and check box itself and answers their colour requests.
 * MainProc keeps the panel sized to the main window's client area and, on WM_CLOSE, writes
 * DemoReport to standard output before destroying the window. RunDemo passes every message through
 * IsDialogMessageA so that Tab and Enter act within the panel. The two procedures share the
 * globals g_panel and the two brushes.
 */
#include "tests/platform/demo_window.h"

#include <cstdint>
#include <cstdio>

#include "platform/win_resources.h"

namespace ploxa::demo {
namespace {

// The panel's dialog template, built into the demo: a bordered child without
// items, 86 x 100 dialog units, in the 8-point "MS Sans Serif".
constexpr WORD kPanelTemplate = 100;
const std::uint8_t kPanelTemplateBytes[] = {
    0x40, 0x00, 0x80, 0x40,  // WS_CHILD | WS_BORDER | DS_SETFONT
    0, 0, 0, 0,              // extended style
    0, 0,                    // items
    0, 0, 0, 0, 86, 0, 100, 0,  // position and size
    0, 0, 0, 0, 0, 0,        // menu, class, title
    8, 0,                    // point size
    'M', 0, 'S', 0, ' ', 0, 'S', 0, 'a', 0, 'n', 0, 's', 0, ' ', 0, 'S', 0, 'e', 0, 'r', 0, 'i', 0, 'f', 0, 0, 0};

// Set by CreateDemo. MainProc checks it before resizing, because WM_SIZE can arrive before the
// panel exists.
HWND g_panel = nullptr;
// Both brushes are created at the panel's WM_INITDIALOG and deleted at its WM_DESTROY. The colour
// answers return them, so they must live as long as the panel.
HBRUSH g_panelBrush = nullptr;
HBRUSH g_bravoBrush = nullptr;

// One child control: class, text, extra style, id, and position and size in panel client pixels.
struct ControlPlan {
  const char* cls;
  const char* text;
  DWORD style;
  int id;
  int x, y, width, height;
};

// Controls are created in this order, which is also the order Tab follows among the WS_TABSTOP
// items: first edit, second edit, check box.
const ControlPlan kControls[] = {
    {"Static", "Ville :", SS_RIGHT, 101, 10, 12, 60, 18},
    {"Edit", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFirstEdit, 80, 10, 150, 20},
    {"Static", "Saison :", SS_RIGHT, 102, 10, 42, 60, 18},
    {"Edit", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kSecondEdit, 80, 40, 150, 20},
    {"button", "Cacher", BS_AUTOCHECKBOX | WS_TABSTOP, kCheckBox, 80, 72, 80, 18},
    {"Static", "BRAVO", WS_BORDER | SS_CENTER | SS_CENTERIMAGE, kBravoLabel, 250, 10, 100, 20},
};

INT_PTR CALLBACK PanelProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // These controls are not template items, so each is sent the stock GUI font here.
    case WM_INITDIALOG: {
      g_panelBrush = CreateSolidBrush(kPanelColour);
      g_bravoBrush = CreateSolidBrush(kBravoColour);
      HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
      for (const ControlPlan& c : kControls) {
        HWND h = CreateWindowExA(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.width, c.height, panel,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(c.id)), GetModuleHandleA(nullptr), nullptr);
        SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      }
      // Returning TRUE lets the dialog manager give the focus to the first tab stop, the first
      // edit.
      return TRUE;
    }
    case WM_COMMAND:
      // Said on standard error, so that a script typing into an edit can wait
      // until the edit has the focus.
      if (HIWORD(wParam) == EN_SETFOCUS) {
        std::fprintf(stderr, "focus %d\n", static_cast<int>(LOWORD(wParam)));
        std::fflush(stderr);
      }
      // FALSE leaves every command unhandled, including EN_SETFOCUS after it has been printed.
      return FALSE;
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(g_panelBrush);
    // Only the label with id kBravoLabel gets its own colour. Its text background is set to match
    // its brush. The other statics draw their text transparently over the panel brush.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID) == kBravoLabel) {
        SetBkColor(dc, kBravoColour);
        return reinterpret_cast<INT_PTR>(g_bravoBrush);
      }
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<INT_PTR>(g_panelBrush);
    }
    case WM_DESTROY:
      DeleteObject(g_panelBrush);
      DeleteObject(g_bravoBrush);
      return FALSE;
    // FALSE for anything else lets the dialog manager's defaults apply.
    default: return FALSE;
  }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The panel fills the client area less a margin: a 528 x 336 client gives a 517 x 316 panel at
    // (5, 2).
    case WM_SIZE: {
      // A minimised window reports a zero size, which would give a negative panel size.
      if (wParam == SIZE_MINIMIZED || !g_panel) return 0;
      SetWindowPos(g_panel, nullptr, 5, 2, LOWORD(static_cast<ULONG_PTR>(lParam)) - 11,
                   HIWORD(static_cast<ULONG_PTR>(lParam)) - 20, SWP_NOZORDER);
      return 0;
    }
    case WM_CLOSE: {
      // The report is read before DestroyWindow, while the edits still exist.
      const std::string report = DemoReport(g_panel);
      std::fputs(report.c_str(), stdout);
      std::fflush(stdout);
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Two upper-case hex digits per byte, for example "Ab" gives "4162" and an empty text gives "".
// The report therefore shows the exact bytes whatever the code page.
std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

}  // namespace

HWND CreateDemo(HINSTANCE instance, HWND* mainWindow) {
  // Registration happens once per process. registered stays false if RegisterClassExA fails.
  static bool registered = false;
  if (!registered) {
    AddBuiltinResource(RT_DIALOG, kPanelTemplate, kPanelTemplateBytes, sizeof kPanelTemplateBytes);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is accepted as a class background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = "PloxaDemo";
    registered = RegisterClassExA(&wc) != 0;
  }
  HWND main = CreateWindowExA(0, "PloxaDemo", kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 544, 375,
                              nullptr, nullptr, instance, nullptr);
  // Centres the window on the desktop: a 544-wide window on a 1920-wide screen goes to x
  // (1920-544)/2 = 688.
  RECT screen{}, own{};
  GetWindowRect(GetDesktopWindow(), &screen);
  GetWindowRect(main, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(main, nullptr, screen.left + (screen.right - screen.left - width) / 2,
               screen.top + (screen.bottom - screen.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The panel is a child of main, made from the template added above.
  g_panel = CreateDialogParamA(instance, MAKEINTRESOURCEA(kPanelTemplate), main, PanelProc, 0);
  ShowWindow(g_panel, SW_SHOWNORMAL);
  ShowWindow(main, SW_SHOWNORMAL);
  // mainWindow is optional. The panel is returned because RunDemo needs it for IsDialogMessageA.
  if (mainWindow) *mainWindow = main;
  return g_panel;
}

// Reads both edits into a 260-byte buffer, so longer texts are cut to 259 characters. It also
// reads the check box's BM_GETCHECK value, and writes one key=value line for each.
std::string DemoReport(HWND panel) {
  char text[260];
  std::string report;
  GetDlgItemTextA(panel, kFirstEdit, text, sizeof text);
  report += "edit1=" + Hex(text) + "\n";
  GetDlgItemTextA(panel, kSecondEdit, text, sizeof text);
  report += "edit2=" + Hex(text) + "\n";
  report += "check=" + std::to_string(SendDlgItemMessageA(panel, kCheckBox, BM_GETCHECK, 0, 0)) + "\n";
  return report;
}

int RunDemo(HINSTANCE instance) {
  HWND panel = CreateDemo(instance, nullptr);
  MSG msg;
  // GetMessageA returns 0 on WM_QUIT and -1 on error, and either ends the loop. IsDialogMessageA
  // sees each message first, handles Tab and Enter for the panel, and dispatches what it takes
  // itself.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(panel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // After WM_QUIT, wParam holds the code given to PostQuitMessage, 0 here.
  return static_cast<int>(msg.wParam);
}

}  // namespace ploxa::demo
