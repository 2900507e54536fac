// Loading the Parvel content plug-in on Windows: nothing to start.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
