// Loading the Gostra plug-in on Windows.
#include <windows.h>

#include "gostra_wcx/gostra_config.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Start-up may stop at the path check; the plug-in then runs on its defaults.
  if (reason == DLL_PROCESS_ATTACH) gostra::GostraStartUp(module);
  return TRUE;
}
