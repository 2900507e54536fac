// The Parvel packer plug-in's entry points.
#include <windows.h>

#include "parvel_wcx/parvel_config.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Start-up may stop at the path check; the plug-in then runs on its defaults.
  if (reason == DLL_PROCESS_ATTACH) ParvelStartUp(module);
  return TRUE;
}

}  // extern "C"
