// The parts of the settings file that every platform shares.
#include <cstring>

#include "common/profile_settings.h"
#include "common/string.h"

template <typename Ch>
bool ProfileSettings<Ch>::BesideModule(const char* name, Ch* out, size_t size) const {
  size_t nameLength = strlen(name);
  // The sum counts the terminator: a folder of 10 characters and a name of 5 need a size of 16.
  if (!known_ || folderLength_ + nameLength + 1 > size) {
    if (size > 0) out[0] = 0;
    return false;
  }
  memcpy(out, path_, folderLength_ * sizeof(Ch));
  // Runs to k == nameLength so that the terminator is copied too. Without the step through
  // unsigned char, a byte above 127 could be sign-extended into a 16-bit unit.
  for (size_t k = 0; k <= nameLength; ++k) out[folderLength_ + k] = Ch(static_cast<unsigned char>(name[k]));
  return true;
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteUInt(const char* key, uint32_t value) {
  char digits[kMaxDecimalDigits + 1] = {};
  WriteDecimal(digits, value);
  return WriteText(key, digits);
}

template <typename Ch>
Status ProfileSettings<Ch>::WriteBool(const char* key, bool value) {
  return WriteText(key, value ? "1" : "0");
}

// The bodies are in this source file, so both widths are instantiated here for other files to link
// against.
template bool ProfileSettings<char>::BesideModule(const char*, char*, size_t) const;
template bool ProfileSettings<char16_t>::BesideModule(const char*, char16_t*, size_t) const;
template Status ProfileSettings<char>::WriteUInt(const char*, uint32_t);
template Status ProfileSettings<char16_t>::WriteUInt(const char*, uint32_t);
template Status ProfileSettings<char>::WriteBool(const char*, bool);
template Status ProfileSettings<char16_t>::WriteBool(const char*, bool);
