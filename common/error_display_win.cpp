/*
 * Shows failures and notices in modal message boxes. ShowError picks the texts from the status
 * flags and passes them to a wide or a narrow error box; both find their owner through
 * OwnerOrHost, which falls back to a search of the process's top-level windows. A box blocks until
 * it is closed, so two texts appear one after the other.
 */
#include <windows.h>

#include "common/error_display.h"
#include "common/plugin_identity.h"

namespace {

HWND OwnerOrHost(WindowHandle owner) { return owner != nullptr ? owner : FindHostWindow(); }

BOOL CALLBACK TakeHostWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // TRUE goes on to the next window; the FALSE below ends the search, so the first match is kept.
  if (process != GetCurrentProcessId()) return TRUE;
  if (GetWindow(window, GW_OWNER) != nullptr || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void ShowWideBox(const wchar_t* text, WindowHandle owner) {
  wchar_t caption[64];
  // A caption longer than 63 units plus its terminator makes the conversion return 0, and the box
  // then gets an empty caption.
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, kErrorCaption, -1, caption, 64) == 0)
    caption[0] = 0;
  MessageBoxW(OwnerOrHost(owner), text, caption, MB_ICONERROR);
}

// The system's text for an OS error; no box when the system has none.
void ShowOsError(uint32_t error, WindowHandle owner) {
#if COMMON_TEXT_WIDE
  if (error == kOsErrorNotEnoughMemory) return ShowWideBox(L"Not enough memory", owner);
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address in `text`, hence the cast; inserts are
  // ignored because no arguments are given.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  if (length == 0 || text == nullptr) return;
  ShowWideBox(text, owner);
#else
  if (error == kOsErrorNotEnoughMemory) return ShowErrorBox("Not enough memory", owner);
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  if (length == 0 || text == nullptr) return;
  ShowErrorBox(text, owner);
#endif
  // The box has returned by now, so nothing still reads the system's buffer.
  LocalFree(text);
}

}  // namespace

WindowHandle FindHostWindow() {
  HWND found = nullptr;
  EnumWindows(TakeHostWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void ShowErrorBox(const char* text, WindowHandle owner) {
  MessageBoxA(OwnerOrHost(owner), text, kErrorCaption, MB_ICONERROR);
}

void ShowInfoBox(const char* text, const char* caption) {
  MessageBoxA(FindHostWindow(), text, caption, MB_ICONINFORMATION);
}

void ShowError(Status status, WindowHandle owner) {
  if (!(status.flags & StatusFailed) || !(status.flags & StatusShow)) return;
  if (status.flags & StatusOsError) ShowOsError(status.osError, owner);
  // A status with only an OS error ends here, after that error's own box.
  if (status.message == nullptr) return;
  if (status.flags & StatusWide)
    ShowWideBox(reinterpret_cast<const wchar_t*>(status.wideText()), owner);
  else
    ShowErrorBox(status.text(), owner);
}
