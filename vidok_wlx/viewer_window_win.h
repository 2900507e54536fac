// The viewer's window class, registered while the DLL is loaded.
#pragma once
#include <windows.h>

namespace vidok {

void RegisterViewerClass(HINSTANCE module);
void UnregisterViewerClass();

}  // namespace vidok
