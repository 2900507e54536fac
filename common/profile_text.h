// The text of a profile (INI) file, read and changed as the system's
// private-profile functions do it on Windows, so that a settings file moves
// between the Windows and the Linux builds unchanged: sections "[Name]", lines
// "key=value", names compared without regard to ASCII case, and records in the
// structure form (each byte as two hexadecimal digits, then the low byte of
// their sum).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace profile {

// The value of `key` in `section` of `text` (`length` bytes): its first
// character and length, without the spaces around it and without the double
// quotes that enclose a whole value. False when the key is missing.
bool FindValue(const char* text, size_t length, const char* section, const char* key, const char** value,
               size_t* valueLength);

// `text` with `key` of `section` set to `value`, into `out`: the key's line
// replaced, else a line added after the section's last key, else the section
// added at the end. The file's line ends are kept ("\n" for a new file).
Status SetValue(const char* text, size_t length, const char* section, const char* key, const char* value,
                String& out);

// A value read as a number: optional spaces and sign, then decimal digits, or
// "0x" and hexadecimal digits, up to the first other character; 0 when there
// are none.
int ParseInt(const char* value, size_t length);

// A record in the structure form, and back: true only when the value holds
// exactly `size` bytes and their sum.
Status EncodeRecord(const void* data, uint32_t size, String& out);
bool DecodeRecord(const char* value, size_t length, void* out, uint32_t size);

}  // namespace profile
