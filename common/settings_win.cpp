#include <windows.h>

#include <cstring>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/profile_settings.h"

namespace {

constexpr DWORD kErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
const char kPathTooLong[] = "Path of plugin DLL is too long.";

// An ASCII text (section, key, value) in the width of the profile functions.
template <typename Ch>
class Text;

template <>
class Text<char> {
 public:
  explicit Text(const char* text) : text_(text) {}
  const char* get() const { return text_; }

 private:
  const char* text_;
};

template <>
class Text<char16_t> {
 public:
  explicit Text(const char* text) {
    size_t n = 0;
    for (; text[n] != 0; ++n) {
      if (n + 1 >= kUnits) FatalError("CFG_KEY");
      wide_[n] = static_cast<unsigned char>(text[n]);
    }
    wide_[n] = 0;
  }
  const wchar_t* get() const { return wide_; }

 private:
  static constexpr size_t kUnits = 64;
  wchar_t wide_[kUnits];
};

const char* SystemPath(const char* path) { return path; }
const wchar_t* SystemPath(const char16_t* path) { return reinterpret_cast<const wchar_t*>(path); }

DWORD ModuleFileName(HMODULE module, char* out, DWORD size) { return GetModuleFileNameA(module, out, size); }
DWORD ModuleFileName(HMODULE module, char16_t* out, DWORD size) {
  return GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(out), size);
}

UINT ProfileInt(const char* section, const char* key, INT missing, const char* path) {
  return GetPrivateProfileIntA(section, key, missing, path);
}
UINT ProfileInt(const wchar_t* section, const wchar_t* key, INT missing, const wchar_t* path) {
  return GetPrivateProfileIntW(section, key, missing, path);
}

BOOL ProfileStruct(const char* section, const char* key, void* buffer, UINT size, const char* path) {
  return GetPrivateProfileStructA(section, key, buffer, size, path);
}
BOOL ProfileStruct(const wchar_t* section, const wchar_t* key, void* buffer, UINT size, const wchar_t* path) {
  return GetPrivateProfileStructW(section, key, buffer, size, path);
}

BOOL WriteProfileText(const char* section, const char* key, const char* text, const char* path) {
  return WritePrivateProfileStringA(section, key, text, path);
}
BOOL WriteProfileText(const wchar_t* section, const wchar_t* key, const wchar_t* text, const wchar_t* path) {
  return WritePrivateProfileStringW(section, key, text, path);
}

BOOL WriteProfileStruct(const char* section, const char* key, const void* data, UINT size, const char* path) {
  return WritePrivateProfileStructA(section, key, const_cast<void*>(data), size, path);
}
BOOL WriteProfileStruct(const wchar_t* section, const wchar_t* key, const void* data, UINT size,
                        const wchar_t* path) {
  return WritePrivateProfileStructW(section, key, const_cast<void*>(data), size, path);
}

// What every write gives while no settings path is known: nothing is written.
Status NoSettingsPath() { return Status::OsError(kErrorFilenameTooLong, kSettingsSaveFailed); }

}  // namespace

template <typename Ch>
bool ProfileSettings<Ch>::StartUp(void* module, const char* fileName, uint32_t longestName) {
  known_ = false;
  folderLength_ = 0;
  DWORD n = ModuleFileName(static_cast<HMODULE>(module), path_, kSettingsPathSize);
  if (n != 0 && PlaceBesideModule(path_, n, fileName, longestName, folderLength_)) {
    known_ = true;
    return true;
  }
  // The buffer now holds the plug-in's own path; it must never be written to.
  memset(path_, 0, sizeof path_);
  if (n != 0) ShowErrorBox(kPathTooLong, nullptr);
  return false;
}

template <typename Ch>
bool ProfileSettings<Ch>::BesideModule(const char* name, Ch* out, size_t size) const {
  size_t nameLength = strlen(name);
  if (!known_ || folderLength_ + nameLength + 1 > size) {
    if (size > 0) out[0] = 0;
    return false;
  }
  memcpy(out, path_, folderLength_ * sizeof(Ch));
  for (size_t k = 0; k <= nameLength; ++k) out[folderLength_ + k] = Ch(static_cast<unsigned char>(name[k]));
  return true;
}

template <typename Ch>
int ProfileSettings<Ch>::ReadIntOr(const char* key, int missing) {
  if (!known_) return missing;
  return static_cast<int>(
      ProfileInt(Text<Ch>(section_).get(), Text<Ch>(key).get(), missing, SystemPath(path_)));
}

template <typename Ch>
bool ProfileSettings<Ch>::ReadRecord(const char* key, void* buffer, uint32_t size) {
  if (!known_) return false;
  return ProfileStruct(Text<Ch>(section_).get(), Text<Ch>(key).get(), buffer, size, SystemPath(path_)) != FALSE;
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteText(const char* key, const char* text) {
  if (!known_) return NoSettingsPath();
  if (!WriteProfileText(Text<Ch>(section_).get(), Text<Ch>(key).get(), Text<Ch>(text).get(), SystemPath(path_)))
    return Status::OsError(GetLastError(), kSettingsSaveFailed);
  return Status::Success();
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteUInt(const char* key, uint32_t value) {
  char digits[11];
  size_t at = sizeof digits - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return WriteText(key, digits + at);
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteBool(const char* key, bool value) {
  return WriteText(key, value ? "1" : "0");
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteRecordBytes(const char* key, const void* data, uint32_t size) {
  if (!known_) return NoSettingsPath();
  if (!WriteProfileStruct(Text<Ch>(section_).get(), Text<Ch>(key).get(), data, size, SystemPath(path_)))
    return Status::OsError(GetLastError(), kSettingsSaveFailed);
  return Status::Success();
}

template class ProfileSettings<char>;
template class ProfileSettings<char16_t>;
