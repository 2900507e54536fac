#include "common/settings.h"

#include "common/fatal.h"
#include "common/legacy_texts.h"
#include "common/string.h"

const char kSettingsSaveFailed[] = "Error saving settings.";

bool Settings::ReadBool(const char* key, bool current) {
  int value = ReadInt(key);
  return value < 0 ? current : value != 0;
}

Status Settings::WriteRecord(const char* key, const void* data, uint64_t size) {
  if (size > 0xFFFFFFFFu) FatalError(legacy_text::kRecordTooLarge);
  return WriteRecordBytes(key, data, static_cast<uint32_t>(size));
}

template <typename Ch>
bool PlaceBesideModule(Ch* path, uint32_t n, const char* fileName, uint32_t longestName,
                       uint32_t& folderLength) {
  if (uint64_t{n} + longestName >= kSettingsPathSize) return false;
  uint32_t folder = n;
  while (folder > 0 && !IsPathSeparator(path[folder - 1])) --folder;
  uint32_t at = folder;
  // The length check above keeps the name inside the buffer when it is no longer
  // than longestName; a longer one is cut rather than written past the end.
  for (; *fileName != 0 && at + 1 < kSettingsPathSize; ++fileName) path[at++] = Ch(*fileName);
  path[at] = 0;
  folderLength = folder;
  return true;
}

template bool PlaceBesideModule<char>(char*, uint32_t, const char*, uint32_t, uint32_t&);
template bool PlaceBesideModule<char16_t>(char16_t*, uint32_t, const char*, uint32_t, uint32_t&);
