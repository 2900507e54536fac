// The settings file of a plug-in: one profile (INI) file next to the plug-in's own
// file, one section named after the plug-in, typed values. Records are kept in the
// profile functions' structure form (hexadecimal with a checksum), so a damaged or
// foreign value reads as missing.
//
// Settings is the typed access that a plug-in's load and save routines use; the
// Windows implementation on the private-profile functions is ProfileSettings
// (common/profile_settings.h).
#pragma once
#include <cstdint>

#include "common/status.h"

constexpr uint32_t kSettingsPathSize = 261;  // MAX_PATH and one

extern const char kSettingsSaveFailed[];  // "Error saving settings."

class Settings {
 public:
  // The stored integer; -1 when the key is missing. Callers take only their valid
  // range, so a negative stored number counts as missing too.
  int ReadInt(const char* key) { return ReadIntOr(key, -1); }
  // The stored integer, or `missing` when the key is absent.
  virtual int ReadIntOr(const char* key, int missing) = 0;
  // A stored number >= 0 (non-zero is true); anything else keeps `current`.
  bool ReadBool(const char* key, bool current);
  // True only when a record of exactly `size` bytes with a matching checksum is
  // stored; on false `buffer` may hold anything and is not to be used.
  virtual bool ReadRecord(const char* key, void* buffer, uint32_t size) = 0;

  // Each write fails with the OS error and kSettingsSaveFailed.
  virtual Status WriteUInt(const char* key, uint32_t value) = 0;
  virtual Status WriteBool(const char* key, bool value) = 0;
  // A record of 2^32 bytes or more is an internal error ("CFG_SS01").
  Status WriteRecord(const char* key, const void* data, uint64_t size);

 protected:
  constexpr Settings() = default;
  ~Settings() = default;
  virtual Status WriteRecordBytes(const char* key, const void* data, uint32_t size) = 0;
};

// Start-up's rule for the settings path. `path` holds the n characters of the
// plug-in's own path. False when n + longestName >= 261 (longestName: the longest
// name the plug-in puts into its folder). Otherwise everything after the last "\"
// or "/" (the whole path when there is none) becomes `fileName`, and
// `folderLength` is the length of what was kept.
template <typename Ch>
bool PlaceBesideModule(Ch* path, uint32_t n, const char* fileName, uint32_t longestName,
                       uint32_t& folderLength);
