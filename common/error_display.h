// Showing failures to the user in message boxes over the host's window.
#pragma once
#include "common/status.h"

struct HWND__;
using WindowHandle = HWND__*;

// Shows a failed Status that has StatusShow set: the system's text for its OS
// error first ("Not enough memory" for error 8), then its message. `owner` null
// means the host's main window, looked up again for each box.
void ShowError(Status status, WindowHandle owner);

// The first visible, unowned top-level window of this process, or null.
WindowHandle FindHostWindow();

// One error box with the plug-in's caption over `owner` (or the host window).
void ShowErrorBox(const char* text, WindowHandle owner);

// One information box captioned `caption` over the host window; where the host
// shows no boxes, the text goes to the standard output.
void ShowInfoBox(const char* text, const char* caption);
