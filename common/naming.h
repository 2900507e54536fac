// The host-name form of BS-DOS entries: a file's 10-character name, its type and
// its six tape-style parameters written into one Windows-safe file name, and the
// parse back, so that an entry copied out of an image and back in keeps its fields.
//
//   <escaped name>[ [deleted]].<type><gap spaces><parameters after the pattern>
//   e.g. GAME.3 + 31 spaces + "012C 0064 00C8 012C FF 00"
//
// Entries are 32-byte FileEntry records (common/naming_entry.h), passed as bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

// Characters that cannot appear in a Windows file name: " < > | \ / ? * : and
// the bytes 0x00..0x1F.
struct EscapeSet {
  static bool Contains(uint8_t c);
};

// Widths of the printable characters 0x20..0x7E in 1/66 of a space, an estimate of
// a variable-width panel font. Any other character counts as a space (66).
extern const uint8_t CharWidths[95];
uint32_t CharWidth(uint8_t c);

// Placeholder codes of a compiled pattern, in their fixed order.
enum PatternCode : uint8_t {
  kPatternLen = 1,
  kPatternStart = 2,
  kPatternVars = 3,
  kPatternBody = 4,
  kPatternFlag = 5,
  kPatternAttr = 6,
};

constexpr size_t kPatternTextSize = 200;      // a pattern text has at most 199 characters
constexpr size_t kCompiledPatternSize = 200;  // compiled: at most 199 bytes and a NUL

// The naming record, stored whole under the settings key "FileNamingMode" by the
// Parvel and Gostra plug-ins, so its bytes are fixed:
//   0      tag              always 6; a stored record with another tag is ignored
//   1      decimal          non-zero: parameters in decimal, else hexadecimal
//   2-3    zero
//   4-7    gapMode          u32 LE: 1 aligned extensions, 2 variable-width font,
//                           3 fixed-width font; other values act as 1
//   8-207  compiledPattern  NUL-terminated; recomputed from the pattern text at load
struct FileNamingMode {
  static constexpr uint8_t kTag = 6;
  uint8_t tag;
  uint8_t decimal;
  uint8_t zero[2];
  uint32_t gapMode;
  char compiledPattern[kCompiledPatternSize];
};
static_assert(sizeof(FileNamingMode) == 208, "FileNamingMode is stored as 208 bytes");
static_assert(offsetof(FileNamingMode, gapMode) == 4 && offsetof(FileNamingMode, compiledPattern) == 8,
              "FileNamingMode layout");
// The record is written to the settings file as it lies in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "FileNamingMode.gapMode is little-endian");

// Compiles a pattern text: each placeholder "<len>" "<start>" "<vars>" "<body>"
// "<flag>" "<attr>" exactly once and in this order, with literal characters in
// 0x20..0x7E (neither "." nor in EscapeSet) around them. `text` is read up to its
// NUL but never past kPatternTextSize bytes. On failure `out` is the empty string.
bool CompilePattern(const char* text, char (&out)[kCompiledPatternSize]);
bool CompilePattern(const char* text, size_t length, char (&out)[kCompiledPatternSize]);

// Appends `value` with exactly `digits` digits, zero-padded: decimal, or
// upper-case hexadecimal. More than 14 digits is an internal error
// ("Error s091" decimal, "Error s092" hexadecimal).
Status AppendNumber(String& out, uint64_t value, uint32_t digits, bool decimal);

// Appends one name part: trailing spaces dropped (with `trimAll` every trailing
// byte up to 0x20), "#", bytes of EscapeSet and bytes from 0x7F on written as "#"
// and two upper-case hex digits. With `trimAll` trailing dots of the whole string
// become #2E. A part that Windows would open as a device (IsWindowsDeviceName)
// gets its first three characters escaped.
Status AppendEscapedName(String& out, const uint8_t* bytes, size_t count, bool trimAll);

// Whether a name part (trailing spaces already dropped) is one that Windows opens
// as a device: its text before the first dot, without the spaces that end it,
// is CON, PRN, AUX, NUL, COM1..9 or LPT1..9 in any letter case ("NUL.BAK" too).
bool IsWindowsDeviceName(const uint8_t* bytes, size_t count);

// Appends a directory's name (the 26-byte dirName) as AppendEscapedName with
// `trimAll` does. A blank name is written "#20", the escape of a space, so that
// it is never shown as an empty name and still parses back to the blank name.
Status AppendDirHostName(String& out, const uint8_t* dirName);

// Appends the host name of a file entry (32 bytes), without a duplicate suffix.
Status AppendFileHostName(String& out, const uint8_t* entry, const FileNamingMode& naming);

// Decodes `length` characters of a host name into a `size`-byte, space-padded
// field: "#HH" (upper-case hex) is that byte, other printable characters are
// themselves, anything else is "?"; longer text is cut. A NUL is fatal ("Error 932").
void DecodeName(const char* text, size_t length, uint8_t* out, size_t size);

// A directory's host name into its 26-byte dirName; with `plainView` a leading
// " NNN " number prefix is skipped.
void ParseDirHostName(const char* text, size_t length, uint8_t* out, bool plainView);

// A file's host name into `entry` (32 bytes, holding the caller's defaults):
// fileName always; fileType and the six parameters only when the type and all six
// numbers are found, and then the result is true. A name in the form of
// `naming`'s compiled pattern (either base) is read by that pattern, so literal
// digits beside a number never change it; any other name by its last six
// numbers of the right widths, as names made under another pattern end.
bool ParseFileHostName(const char* text, size_t length, uint8_t* entry, const FileNamingMode& naming);
