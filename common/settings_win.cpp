/*
 * Keeps settings in a Windows profile (INI) file through the ANSI or the UTF-16 family of system
 * calls. StartUp has to succeed first: it builds the file's path in path_ and sets known_, which
 * the reads and writes check before they touch the system. Without a path, reads give an empty
 * text, the caller's default or false, and writes give a failed Status. Text brings section and
 * key to the class's character type, and the overloaded wrappers then pick the matching system
 * function.
 */
#include <windows.h>

#include <cstring>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/legacy_texts.h"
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
  // Widens into a fixed buffer of 64 units, so 63 characters fit beside the terminator: at n = 63
  // the test 64 >= 64 calls FatalError. WriteText sends its value through here too, so the limit
  // holds for wide values as well as for keys.
  explicit Text(const char* text) {
    size_t n = 0;
    for (; text[n] != 0; ++n) {
      if (n + 1 >= kUnits) FatalError(legacy_text::kSettingsKeyTooLong);
      // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended: 0xE9
      // becomes 0x00E9, not 0xFFE9.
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
// Both types are 16-bit units on Windows, so only the pointer type changes; that type selects the
// W overloads below.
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

DWORD ProfileText(const char* section, const char* key, char* out, DWORD size, const char* path) {
  // With the empty default, a missing key reads the same as a key with an empty value.
  return GetPrivateProfileStringA(section, key, "", out, size, path);
}
DWORD ProfileText(const wchar_t* section, const wchar_t* key, char16_t* out, DWORD size, const wchar_t* path) {
  return GetPrivateProfileStringW(section, key, L"", reinterpret_cast<wchar_t*>(out), size, path);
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
  // Reset first, so that a repeated start that fails does not leave the earlier path in use.
  known_ = false;
  folderLength_ = 0;
  DWORD n = ModuleFileName(static_cast<HMODULE>(module), path_, kSettingsPathSize);
  if (n != 0 && PlaceBesideModule(path_, n, fileName, longestName, folderLength_)) {
    known_ = true;
    return true;
  }
  // The buffer now holds the plug-in's own path; it must never be written to.
  memset(path_, 0, sizeof path_);
  // The box appears only when the module's path was read but could not be turned into the settings
  // path; with n == 0 the failure is silent.
  if (n != 0) ShowErrorBox(kPathTooLong, nullptr);
  return false;
}

template <typename Ch>
uint32_t ProfileSettings<Ch>::ReadText(const char* key, Ch* out, uint32_t size) {
  // Terminated before the path check, so the caller has a valid empty text even when nothing is
  // read.
  if (size > 0) out[0] = 0;
  if (!known_ || size == 0) return 0;
  // The Text temporaries live until the end of this full expression: their pointers hold for the
  // call but must not be stored.
  return ProfileText(Text<Ch>(section_).get(), Text<Ch>(key).get(), out, size, SystemPath(path_));
}

template <typename Ch>
int ProfileSettings<Ch>::ReadIntOr(const char* key, int missing) {
  if (!known_) return missing;
  // The system returns a UINT; the cast restores a negative default, so -1 comes back as
  // 4294967295 and becomes -1 again.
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
Status ProfileSettings<Ch>::WriteRecordBytes(const char* key, const void* data, uint32_t size) {
  if (!known_) return NoSettingsPath();
  if (!WriteProfileStruct(Text<Ch>(section_).get(), Text<Ch>(key).get(), data, size, SystemPath(path_)))
    return Status::OsError(GetLastError(), kSettingsSaveFailed);
  return Status::Success();
}

// The member templates are defined only here, so other sources link against these two
// instantiations.
template class ProfileSettings<char>;
template class ProfileSettings<char16_t>;
