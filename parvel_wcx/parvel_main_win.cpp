// Loading the Parvel packer plug-in on Windows.
#include <windows.h>

#include "parvel_wcx/parvel_config.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Start-up may stop at the path check; the plug-in then runs on its defaults.
  if (reason == DLL_PROCESS_ATTACH) parvel::ParvelStartUp(module);
  return TRUE;
}
