// Removing a window class, as the program does when it is done with it.
#include "platform/win_api.h"
#include "platform/win_internal.h"

using namespace ploxa::win;

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (className == nullptr || IS_INTRESOURCE(className)) return FALSE;
  auto found = Reg().classes.find(LowerCase(className));
  if (found == Reg().classes.end()) return FALSE;
  // A class still used by a window stays, as on the platform.
  for (const auto& [handle, window] : Reg().windows) {
    if (window && window->cls == found->second) return FALSE;
  }
  Reg().classes.erase(found);
  return TRUE;
}
