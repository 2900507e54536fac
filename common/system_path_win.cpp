/*
 * Builds the UTF-16 path that Windows file functions take. Both Assign forms and Append change
 * only plain_, then call Finish, which derives system_ from it afresh and decides whether the
 * long-path prefix is needed.
 */
#include <windows.h>

#include "common/heap.h"
#include "common/system_path.h"

namespace {

bool StartsWith(const char16_t* text, const char* prefix) {
  // A text shorter than the prefix is handled too: its terminator differs from the prefix
  // character and ends the loop.
  for (; *prefix != 0; ++text, ++prefix)
    if (*text != static_cast<char16_t>(*prefix)) return false;
  return true;
}

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

Status SystemPath::Assign(const char* path) {
  plain_.Clear();
  // With -1 as the length, the count includes the terminator, which is why count - 1 units are
  // appended below.
  int count = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (count <= 0) return Status::Code(E_EOPEN);
  auto* wide = static_cast<char16_t*>(Allocate(sizeof(char16_t) * static_cast<size_t>(count)));
  if (wide == nullptr) return Status::OutOfMemory();
  MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<wchar_t*>(wide), count);
  Status result = plain_.Append(wide, static_cast<uint64_t>(count - 1));
  Free(wide);
  return result.ok() ? Finish() : result;
}

Status SystemPath::Assign(const char16_t* path) {
  plain_.Clear();
  Status result = plain_.Append(path);
  return result.ok() ? Finish() : result;
}

Status SystemPath::Append(const char* ascii) {
  Status result;
  for (; *ascii != 0 && result.ok(); ++ascii) result = plain_.AppendChar(static_cast<char16_t>(*ascii));
  // The whole form is rebuilt because a suffix can cross the limit: 255 characters plus ".temp"
  // make 260, which is MAX_PATH and needs the prefix.
  return result.ok() ? Finish() : result;
}

// A path of MAX_PATH characters or more is made absolute and given the "\\?\"
// prefix, under which the system takes long paths.
Status SystemPath::Finish() {
  system_.Clear();
  uint32_t length = plain_.Length();
  const char16_t* plain = plain_.CStr();
  if (length < MAX_PATH || StartsWith(plain, "\\\\?\\")) return system_.Append(plain, length);
  // With no buffer the call returns the size including the terminator; the second call returns the
  // length without it, so written >= needed means the result did not fit.
  DWORD needed = GetFullPathNameW(Wide(plain), 0, nullptr, nullptr);
  if (needed == 0) return Status::Code(E_EOPEN);
  auto* full = static_cast<char16_t*>(Allocate(sizeof(char16_t) * needed));
  if (full == nullptr) return Status::OutOfMemory();
  DWORD written = GetFullPathNameW(Wide(plain), needed, reinterpret_cast<wchar_t*>(full), nullptr);
  Status result;
  if (written == 0 || written >= needed) {
    result = Status::Code(E_EOPEN);
  } else if (StartsWith(full, "\\\\?\\") || StartsWith(full, "\\\\.\\")) {
    // Tested before the plain "\\" case, which these device forms would match as well.
    result = system_.Append(full, written);
  } else if (StartsWith(full, "\\\\")) {  // \\server\share\... becomes \\?\UNC\server\share\...
    result = system_.Append(u"\\\\?\\UNC");
    // Skips one of the two leading backslashes, since "UNC" is followed by a single one.
    if (result.ok()) result = system_.Append(full + 1, written - 1);
  } else {
    result = system_.Append(u"\\\\?\\");
    if (result.ok()) result = system_.Append(full, written);
  }
  Free(full);
  return result;
}
