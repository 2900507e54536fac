// Settings on the system's private-profile functions: the ANSI forms for the
// 8-bit plug-ins (ProfileSettings<char>), the wide forms for the UTF-16 one
// (ProfileSettings<char16_t>). Section, keys and file names are ASCII.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/settings.h"

template <typename Ch>
class ProfileSettings final : public Settings {
 public:
  constexpr explicit ProfileSettings(const char* section) : section_(section) {}
  ProfileSettings(const ProfileSettings&) = delete;
  ProfileSettings& operator=(const ProfileSettings&) = delete;

  // Start-up: fixes the settings path to the folder of `module`'s file followed by
  // `fileName`. When that folder with the longest name the plug-in appends to it
  // (`longestName` characters) would not fit, shows "Path of plugin DLL is too
  // long." and returns false; no path is known then, and every write fails
  // without touching any file.
  bool StartUp(void* module, const char* fileName, uint32_t longestName);

  bool Known() const { return known_; }
  // The settings file's path; empty while none is known.
  const Ch* Path() const { return path_; }
  // The plug-in's folder followed by `name` into `out`; false (and `out` empty)
  // while no path is known or when it does not fit in `size` characters.
  bool BesideModule(const char* name, Ch* out, size_t size) const;

  // The stored text of `key` into `out` (`size` units with the terminator),
  // cut to fit; returns the units read, 0 when the key is missing or no path
  // is known.
  uint32_t ReadText(const char* key, Ch* out, uint32_t size);
  int ReadIntOr(const char* key, int missing) override;
  bool ReadRecord(const char* key, void* buffer, uint32_t size) override;
  Status WriteUInt(const char* key, uint32_t value) override;
  Status WriteBool(const char* key, bool value) override;

 protected:
  Status WriteRecordBytes(const char* key, const void* data, uint32_t size) override;

 private:
  Status WriteText(const char* key, const char* text);

  const char* section_;
  Ch path_[kSettingsPathSize] = {};
  uint32_t folderLength_ = 0;
  bool known_ = false;
};
