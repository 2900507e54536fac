// Message boxes through the host's own (handed over in ExtensionInitialize);
// a host that gave none gets the text on the standard error stream instead.
#include <cstdio>
#include <cstring>

#include "common/error_display.h"
#include "common/host_services.h"
#include "common/plugin_identity.h"
#include "common/string.h"
#include "common/utf.h"

namespace {

void ShowText(const char* text) {
  if (host_services::ShowBox(text, kErrorCaption, kHostBoxOk | kHostBoxIconError)) return;
  fprintf(stderr, "[%s] %s\n", kErrorCaption, text);
  fflush(stderr);
}

// The system's text for an OS error (errno values; 8 is the library's own
// "not enough memory").
void ShowOsError(uint32_t error) {
  if (error == kOsErrorNotEnoughMemory) return ShowText("Not enough memory");
  char buffer[256];
  // The GNU form returns the text, which need not be in the buffer.
  const char* text = strerror_r(static_cast<int>(error), buffer, sizeof buffer);
  if (text != nullptr && text[0] != 0) ShowText(text);
}

}  // namespace

// There are no windows of the host to look up here.
WindowHandle FindHostWindow() { return nullptr; }

void ShowErrorBox(const char* text, WindowHandle) { ShowText(text); }

void ShowInfoBox(const char* text, const char* caption) {
  if (host_services::ShowBox(text, caption, kHostBoxOk | kHostBoxIconInformation)) return;
  fprintf(stdout, "[%s] %s\n", caption, text);
  fflush(stdout);
}

void ShowError(Status status, WindowHandle) {
  if (!(status.flags & StatusFailed) || !(status.flags & StatusShow)) return;
  if (status.flags & StatusOsError) ShowOsError(status.osError);
  if (status.message == nullptr) return;
  if (!(status.flags & StatusWide)) return ShowText(status.text());
  String utf8;
  if (AppendUtf8(utf8, status.wideText()).ok()) ShowText(utf8.CStr());
}
