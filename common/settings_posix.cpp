// Settings in a profile file read and written by the library itself (the
// system has no profile functions here), in the same form as on Windows. The
// file lies in the host's configuration folder when the host gave one, else
// beside the plug-in's library.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/file_handle.h"
#include "common/host_services.h"
#include "common/profile_settings.h"
#include "common/profile_text.h"
#include "common/temp_file.h"
#include "common/utf.h"

namespace {

const char kPathTooLong[] = "Path of plugin DLL is too long.";
constexpr uint64_t kLargestSettingsFile = 1 << 20;

// What every write gives while no settings path is known: nothing is written.
Status NoSettingsPath() { return Status::OsError(ENAMETOOLONG, kSettingsSaveFailed); }

// The path as UTF-8 for the file functions.
Status Utf8Path(const char* path, String& out) { return out.Append(path); }
Status Utf8Path(const char16_t* path, String& out) { return AppendUtf8(out, path); }

// UTF-8 text into the path buffer of either width; the units written, or
// kSettingsPathSize when it does not fit.
uint32_t StorePath(const char* text, char (&out)[kSettingsPathSize]) {
  size_t length = strlen(text);
  if (length >= kSettingsPathSize) return kSettingsPathSize;
  memcpy(out, text, length + 1);
  return static_cast<uint32_t>(length);
}
uint32_t StorePath(const char* text, char16_t (&out)[kSettingsPathSize]) {
  WString wide;
  if (AppendUtf16(wide, text).failed() || wide.Length() >= kSettingsPathSize) return kSettingsPathSize;
  memcpy(out, wide.CStr(), (size_t{wide.Length()} + 1) * sizeof(char16_t));
  return wide.Length();
}

// The folder the settings go to, with a last component for PlaceBesideModule
// to replace: "<host's folder>/x", else the library's own path.
Status SettingsPlace(void* module, String& out) {
  const char* folder = host_services::ConfigFolder();
  if (folder != nullptr) {
    Status made = out.Append(folder);
    if (made.ok() && out.Length() > 0 && out.At(out.Length() - 1) != '/') made = out.AppendChar('/');
    if (made.ok()) made = out.AppendChar('x');
    return made;
  }
  Dl_info info;
  if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) return Status::Code(E_EOPEN);
  return out.Append(info.dli_fname);
}

// The whole file, or an empty text when it does not exist.
bool ReadWhole(const char* path, String& text) {
  text.Clear();
  fileHandle file;
  FileOptions options = FileOptions::Reading().With(FileFlag::Sequential).AtMost(kLargestSettingsFile, Status::Plain());
  if (file.Open(path, options).failed())
    return file.LastError() == ENOENT;
  uint64_t size = file.Size();
  bool read = text.Reserve(size + 1).ok() && text.Append("", 0).ok();
  char buffer[4096];
  for (uint64_t left = size; read && left != 0;) {
    uint64_t piece = left < sizeof buffer ? left : sizeof buffer;
    read = file.Read(buffer, piece) && text.Append(buffer, piece).ok();
    left -= piece;
  }
  (void)file.Close(true);
  return read;
}

// Writes `text` as the whole file: into a new file beside it that then takes
// its place, so that a failed write leaves the settings as they were.
Status WriteWhole(const char* path, String& text) {
  TempFile copy;
  if (copy.Create(path).failed()) return Status::OsError(copy.LastError(), kSettingsSaveFailed);
  if (!copy.File().Write(text.CStr(), text.Length()))
    return Status::OsError(copy.File().LastError(), kSettingsSaveFailed);
  return copy.Keep(kSettingsSaveFailed);
}

}  // namespace

template <typename Ch>
bool ProfileSettings<Ch>::StartUp(void* module, const char* fileName, uint32_t longestName) {
  known_ = false;
  folderLength_ = 0;
  memset(path_, 0, sizeof path_);
  String place;
  if (SettingsPlace(module, place).failed()) return false;
  uint32_t n = StorePath(place.CStr(), path_);
  if (n < kSettingsPathSize && PlaceBesideModule(path_, n, fileName, longestName, folderLength_)) {
    known_ = true;
    return true;
  }
  memset(path_, 0, sizeof path_);
  ShowErrorBox(kPathTooLong, nullptr);
  return false;
}

template <typename Ch>
uint32_t ProfileSettings<Ch>::ReadText(const char* key, Ch* out, uint32_t size) {
  if (size > 0) out[0] = 0;
  String path, text;
  const char* value = nullptr;
  size_t length = 0;
  if (!known_ || size == 0 || Utf8Path(path_, path).failed() || !ReadWhole(path.CStr(), text) ||
      !profile::FindValue(text.CStr(), text.Length(), section_, key, &value, &length))
    return 0;
  // The stored text in the caller's width, cut to fit.
  BasicString<Ch> converted;
  String utf8;
  if (utf8.Append(value, length).failed()) return 0;
  if constexpr (sizeof(Ch) == 1) {
    if (converted.Append(utf8.CStr(), utf8.Length()).failed()) return 0;
  } else {
    if (AppendUtf16(converted, utf8.CStr()).failed()) return 0;
  }
  uint32_t units = converted.Length() < size - 1 ? converted.Length() : size - 1;
  memcpy(out, converted.CStr(), units * sizeof(Ch));
  out[units] = 0;
  return units;
}

template <typename Ch>
int ProfileSettings<Ch>::ReadIntOr(const char* key, int missing) {
  String path, text;
  const char* value = nullptr;
  size_t length = 0;
  if (!known_ || Utf8Path(path_, path).failed() || !ReadWhole(path.CStr(), text) ||
      !profile::FindValue(text.CStr(), text.Length(), section_, key, &value, &length) || length == 0)
    return missing;
  return profile::ParseInt(value, length);
}

template <typename Ch>
bool ProfileSettings<Ch>::ReadRecord(const char* key, void* buffer, uint32_t size) {
  String path, text;
  const char* value = nullptr;
  size_t length = 0;
  return known_ && Utf8Path(path_, path).ok() && ReadWhole(path.CStr(), text) &&
         profile::FindValue(text.CStr(), text.Length(), section_, key, &value, &length) &&
         profile::DecodeRecord(value, length, buffer, size);
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteText(const char* key, const char* value) {
  if (!known_) return NoSettingsPath();
  String path, text, changed;
  Status result = Utf8Path(path_, path);
  if (result.ok() && !ReadWhole(path.CStr(), text)) result = Status::OsError(EIO, kSettingsSaveFailed);
  if (result.ok()) result = profile::SetValue(text.CStr(), text.Length(), section_, key, value, changed);
  if (result.ok()) result = WriteWhole(path.CStr(), changed);
  return result;
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteRecordBytes(const char* key, const void* data, uint32_t size) {
  if (!known_) return NoSettingsPath();
  String encoded;
  Status result = profile::EncodeRecord(data, size, encoded);
  return result.ok() ? WriteText(key, encoded.CStr()) : result;
}

template class ProfileSettings<char>;
template class ProfileSettings<char16_t>;
