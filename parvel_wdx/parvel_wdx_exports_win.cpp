// The Parvel content plug-in's entry points: each call opens and maps one
// image, computes one column value and closes the file again.
#include <windows.h>

#include "common/file_handle.h"
#include "common/host_exports.h"
#include "common/wdx.h"
#include "parvel_wdx/content_fields.h"

namespace {

HINSTANCE gModule = nullptr;

// The longest ANSI name taken, in UTF-16 units with its terminator.
constexpr int kMaxAnsiNameUnits = 300;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

int WDX_API ContentGetDetectString(char* detectString, int maxlen) {
  return parvel::contentDetectString(detectString, maxlen);
}

int WDX_API ContentGetSupportedField(int fieldIndex, char* fieldName, char* units, int maxlen) {
  return parvel::contentSupportedField(fieldIndex, fieldName, units, maxlen);
}

int WDX_API ContentGetValueW(WCHAR* fileName, int fieldIndex, int, void* fieldValue, int maxlen,
                             int) {
  fileHandle image;
  // Files above the limit are closed again before they are mapped.
  Status opened = image.Open(reinterpret_cast<const char16_t*>(fileName), false, kOpenExisting,
                             false, true, parvel::kMaxImageFileSize, Status::Plain(), false);
  if (opened.failed()) return ft_fileerror;
  int result = parvel::contentFieldValue(image.View(), image.Size(), fieldIndex, fieldValue, maxlen);
  (void)image.Close(true);
  return result;
}

int WDX_API ContentGetValue(char* fileName, int fieldIndex, int unitIndex, void* fieldValue,
                            int maxlen, int flags) {
  WCHAR wide[kMaxAnsiNameUnits];
  int units = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
  if (units == 0 || units > kMaxAnsiNameUnits) return ft_fileerror;
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, kMaxAnsiNameUnits) == 0)
    return ft_fileerror;
  return ContentGetValueW(wide, fieldIndex, unitIndex, fieldValue, maxlen, flags);
}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
