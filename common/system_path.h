// A path in the form the system's file functions take: UTF-16 on Windows (with
// the "\\?\" prefix once it is too long for the plain form), UTF-8 elsewhere.
// Made from the plug-ins' own text: 8-bit (the ANSI code page on Windows, UTF-8
// elsewhere) or UTF-16.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

#if defined(_WIN32)
using PathChar = char16_t;
#else
using PathChar = char;
#endif

class SystemPath {
 public:
  SystemPath() = default;
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // Replaces the path; 15 when the text has no form the system takes.
  Status Assign(const char* path);
  Status Assign(const char16_t* path);
  // Appends ASCII text to the last component (a suffix of a file name).
  Status Append(const char* ascii);
  // The path for the system; valid until the next change.
  const PathChar* CStr() { return system_.CStr(); }
  // The length of the path as given, in its units (UTF-16 on Windows, bytes
  // of UTF-8 elsewhere).
  uint32_t Length() { return plain_.Length(); }

 private:
  Status Finish();

  BasicString<PathChar> plain_;   // as given
  BasicString<PathChar> system_;  // as the system takes it
};
