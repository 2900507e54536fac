// The Parvel content plug-in's entry points: each call opens and maps one
// image, computes one column value and closes the file again.
#include "common/file_handle.h"
#include "common/host_exports.h"
#include "common/system_path.h"
#include "common/wdx.h"
#include "parvel_wdx/content_fields.h"

namespace {

// The longest 8-bit name taken, in the units of the system's form of it.
constexpr uint32_t kMaxAnsiNameLength = 299;

template <typename Ch>
int ValueOfFile(const Ch* fileName, int fieldIndex, void* fieldValue, int maxlen) {
  fileHandle image;
  // Files above the limit are closed again before they are mapped.
  Status opened = image.Open(
      fileName, FileOptions::Reading().With(FileFlag::Mapped).AtMost(parvel::kMaxImageFileSize, Status::Plain()));
  if (opened.failed()) return ft_fileerror;
  int result = parvel::ContentFieldValue(image.View(), image.Size(), fieldIndex, fieldValue, maxlen);
  (void)image.Close(true);
  return result;
}

}  // namespace

extern "C" {

int WDX_API ContentGetDetectString(char* detectString, int maxlen) {
  return parvel::ContentDetectString(detectString, maxlen);
}

int WDX_API ContentGetSupportedField(int fieldIndex, char* fieldName, char* units, int maxlen) {
  return parvel::ContentSupportedField(fieldIndex, fieldName, units, maxlen);
}

int WDX_API ContentGetValueW(HostWideChar* fileName, int fieldIndex, int, void* fieldValue, int maxlen, int) {
  return ValueOfFile(reinterpret_cast<const char16_t*>(fileName), fieldIndex, fieldValue, maxlen);
}

int WDX_API ContentGetValue(char* fileName, int fieldIndex, int, void* fieldValue, int maxlen, int) {
  SystemPath path;
  if (path.Assign(fileName).failed() || path.Length() > kMaxAnsiNameLength) return ft_fileerror;
  return ValueOfFile(path.CStr(), fieldIndex, fieldValue, maxlen);
}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
