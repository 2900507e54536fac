// Loading the Vidok viewer on Windows: its window class lives as long as the DLL.
#include <windows.h>

#include "vidok_wlx/viewer_window_win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    vidok::RegisterViewerClass(module);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Freed by the host (not the process ending): no window of ours is left.
    vidok::UnregisterViewerClass();
  }
  return TRUE;
}
