// The wide packing and deleting entry points of the 8-bit packer plug-ins on
// Linux. Double Commander hands its 8-bit PackFiles the image's own path as
// SrcPath (and as SubPath when there is one), so files copied in could never be
// found; its PackFilesW and DeleteFilesW get the right paths. These turn the
// host's UTF-16 into the UTF-8 that the 8-bit entry points take and call them,
// so that each plug-in's work stays in one place.
#include "common/error_display.h"
#include "common/host_exports.h"
#include "common/string.h"
#include "common/utf.h"
#include "common/wcx.h"

extern "C" {
int WCX_API PackFiles(char* packedFile, char* subPath, char* srcPath, char* addList, int flags);
int WCX_API DeleteFiles(char* packedFile, char* deleteList);
}

namespace {

// The host's text in UTF-8; a null text stays null.
class Utf8Argument {
 public:
  Status Take(const HostWideChar* text) {
    if (text == nullptr) return Status();
    present_ = true;
    return AppendUtf8(text_, reinterpret_cast<const char16_t*>(text));
  }
  Status TakeList(const HostWideChar* list) {
    present_ = true;
    return AppendUtf8List(text_, reinterpret_cast<const char16_t*>(list));
  }
  // The 8-bit entry points take their texts as writable pointers.
  char* Get() { return present_ ? const_cast<char*>(text_.CStr()) : nullptr; }

 private:
  String text_;
  bool present_ = false;
};

// Converting fails only when memory runs out; the host learns it as the 8-bit
// entry point would tell it.
int ConversionFailed(Status status) {
  ShowError(status, nullptr);
  return ToHostCode(status);
}

}  // namespace

extern "C" {

int WCX_API PackFilesW(HostWideChar* packedFile, HostWideChar* subPath, HostWideChar* srcPath,
                       HostWideChar* addList, int flags) {
  Utf8Argument image, sub, source, list;
  Status converted = image.Take(packedFile);
  if (converted.ok()) converted = sub.Take(subPath);
  if (converted.ok()) converted = source.Take(srcPath);
  if (converted.ok() && addList != nullptr) converted = list.TakeList(addList);
  if (converted.failed()) return ConversionFailed(converted);
  return PackFiles(image.Get(), sub.Get(), source.Get(), list.Get(), flags);
}

int WCX_API DeleteFilesW(HostWideChar* packedFile, HostWideChar* deleteList) {
  Utf8Argument image, list;
  Status converted = image.Take(packedFile);
  if (converted.ok() && deleteList != nullptr) converted = list.TakeList(deleteList);
  if (converted.failed()) return ConversionFailed(converted);
  return DeleteFiles(image.Get(), list.Get());
}

}  // extern "C"

#include PLUGIN_POSIX_EXPORT_CHECKS
