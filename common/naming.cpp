#include "common/naming.h"

#include <cstring>
#include <initializer_list>

#include "common/bytes.h"
#include "common/fatal.h"
#include "common/legacy_texts.h"
#include "common/naming_entry.h"

using bsdos::FileEntry;

const uint8_t CharWidths[95] = {
    66,  69,  88,  137, 137, 220, 165, 47,  82,  82,  96,  144, 69,  82,  69,  69,   // 0x20
    137, 137, 137, 137, 137, 137, 137, 137, 137, 137, 69,  69,  144, 144, 144, 137,  // 0x30
    251, 165, 165, 178, 178, 165, 151, 192, 178, 69,  124, 165, 137, 206, 178, 192,  // 0x40
    165, 192, 178, 165, 151, 178, 165, 233, 165, 165, 151, 69,  69,  69,  116, 136,  // 0x50
    82,  137, 137, 124, 137, 137, 69,  137, 137, 56,  56,  124, 56,  206, 137, 137,  // 0x60
    137, 137, 82,  124, 69,  137, 124, 178, 124, 124, 124, 83,  64,  83,  144,       // 0x70
};

namespace {

constexpr uint32_t kSpaceWidth = 66;
constexpr uint32_t kMaxNumberDigits = 14;
const char kDeletedMarker[] = " [deleted]";

struct Placeholder {
  const char* text;
  uint8_t length;
  uint8_t offset;  // of the field in the FileEntry
  uint8_t width;   // bytes
};
constexpr Placeholder kPlaceholders[6] = {
    {"<len>", 5, FileEntry::kLen, 2},   {"<start>", 7, FileEntry::kStart, 2},
    {"<vars>", 6, FileEntry::kVars, 2}, {"<body>", 6, FileEntry::kBody, 2},
    {"<flag>", 6, FileEntry::kFlag, 1}, {"<attr>", 6, FileEntry::kAttr, 1},
};

// Decimal needs twice the byte width plus one digits, hexadecimal twice the width.
uint32_t DigitCount(const Placeholder& p, bool decimal) { return decimal ? p.width * 2 + 1 : p.width * 2; }

uint32_t FieldValue(const uint8_t* entry, const Placeholder& p) {
  return p.width == 2 ? GetU16(entry + p.offset) : entry[p.offset];
}

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool IsDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }
int UpperHexValue(uint8_t c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// A name that Windows opens as a device, so that an entry so named would be
// "extracted" into the device and lost. Windows looks only at the text before
// the first dot, without the spaces that end it: "NUL", "nul.txt", "COM1 .B"
// and "con.x.y" are all devices.
bool IsDeviceName(const uint8_t* bytes, size_t count) {
  static const char* const kThreeLetter[] = {"con", "prn", "aux", "nul"};
  static const char* const kNumbered[] = {"com", "lpt"};
  size_t base = 0;
  while (base < count && bytes[base] != '.') ++base;
  while (base > 0 && bytes[base - 1] == ' ') --base;
  auto startsWith = [bytes](const char* name) {
    for (int k = 0; k < 3; ++k)
      if (FoldCase(bytes[k]) != static_cast<uint8_t>(name[k])) return false;
    return true;
  };
  if (base == 3) {
    for (const char* name : kThreeLetter)
      if (startsWith(name)) return true;
  } else if (base == 4 && bytes[3] >= '1' && bytes[3] <= '9') {
    for (const char* name : kNumbered)
      if (startsWith(name)) return true;
  }
  return false;
}

Status AppendEscape(String& out, uint8_t c) {
  const char escape[3] = {'#', kHexDigits[c >> 4], kHexDigits[c & 15]};
  return out.Append(escape, 3);
}

size_t BoundedLength(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

enum class Scan { Found, NotFound, GiveUp };

// Looks for the six numbers of one base in text[from, end), from the end
// backwards: the last number first, each one ending at or before the start of
// the number found after it. A character outside 0x20..0x7E ends the whole parse.
Scan ScanParameters(const char* text, size_t from, size_t end, bool decimal, uint8_t* entry) {
  size_t limit = end;
  int next = 5;  // the placeholder looked for: attr first
  for (size_t m = end; m-- > from;) {
    if (next >= 0) {
      const Placeholder& p = kPlaceholders[next];
      uint32_t digits = DigitCount(p, decimal);
      if (m + digits <= limit) {
        uint32_t value = 0;
        bool all = true;
        for (uint32_t k = 0; k < digits && all; ++k) {
          uint8_t c = static_cast<uint8_t>(text[m + k]);
          int v = decimal ? (IsDecimalDigit(c) ? c - '0' : -1) : UpperHexValue(c);
          if (v < 0) all = false;
          value = value * (decimal ? 10 : 16) + static_cast<uint32_t>(v);
        }
        uint32_t largest = p.width == 2 ? 0xFFFF : 0xFF;
        if (all && value <= largest) {
          if (p.width == 2)
            PutU16(entry + p.offset, static_cast<uint16_t>(value));
          else
            entry[p.offset] = static_cast<uint8_t>(value);
          limit = m;
          --next;
          continue;
        }
      }
    }
    if (!IsPrintable(static_cast<uint8_t>(text[m]))) return Scan::GiveUp;
  }
  return next < 0 ? Scan::Found : Scan::NotFound;
}

// Where the parameters of a file's host name begin: after its last dot, a type
// of 0..255 in decimal digits and at least one space.
struct TypedTail {
  size_t dot = 0;
  size_t parameters = 0;
  uint8_t type = 0;
};

bool SplitTypedTail(const char* text, size_t end, TypedTail* out) {
  size_t dot = end;
  for (size_t k = end; k-- > 0;) {
    if (text[k] == '.') {
      dot = k;
      break;
    }
  }
  if (dot + 1 >= end) return false;  // no dot, or nothing after it
  size_t at = dot + 1;
  uint32_t type = 0;
  size_t typeDigits = 0;
  while (at < end && IsDecimalDigit(text[at]) && type <= 255) {
    type = type * 10 + static_cast<uint32_t>(text[at] - '0');
    ++typeDigits;
    ++at;
  }
  if (typeDigits == 0 || type > 255 || at >= end || text[at] != ' ') return false;
  while (at < end && text[at] == ' ') ++at;
  out->dot = dot;
  out->parameters = at;
  out->type = static_cast<uint8_t>(type);
  return true;
}

// Reads text[from, end) as the compiled pattern writes the parameters in one
// base: each literal character itself, each placeholder exactly its digit
// count. Every number has a fixed width, so there is one reading only, however
// the literal text mixes with the digits. Spaces that end the pattern may be
// missing, as Windows drops them from file names.
bool MatchBase(const char* text, size_t from, size_t end, const char* pattern, size_t patternLength,
               bool decimal, uint8_t* entry) {
  size_t at = from;
  for (size_t k = 0; k < patternLength; ++k) {
    uint8_t code = static_cast<uint8_t>(pattern[k]);
    if (code < kPatternLen || code > kPatternAttr) {
      if (at >= end || static_cast<uint8_t>(text[at]) != code) return false;
      ++at;
      continue;
    }
    const Placeholder& p = kPlaceholders[code - 1];
    uint32_t digits = DigitCount(p, decimal);
    if (end - at < digits) return false;
    uint32_t value = 0;
    for (uint32_t d = 0; d < digits; ++d) {
      uint8_t c = static_cast<uint8_t>(text[at + d]);
      int v = decimal ? (IsDecimalDigit(c) ? c - '0' : -1) : UpperHexValue(c);
      if (v < 0) return false;
      value = value * (decimal ? 10 : 16) + static_cast<uint32_t>(v);
    }
    if (value > (p.width == 2 ? 0xFFFFu : 0xFFu)) return false;
    if (p.width == 2)
      PutU16(entry + p.offset, static_cast<uint16_t>(value));
    else
      entry[p.offset] = static_cast<uint8_t>(value);
    at += digits;
  }
  return at == end;
}

bool MatchPattern(const char* text, size_t from, size_t end, const FileNamingMode& naming, uint8_t* entry) {
  const char* pattern = naming.compiledPattern;
  size_t patternLength = BoundedLength(pattern, kCompiledPatternSize);
  while (patternLength > 0 && pattern[0] == ' ') {  // the gap stands for the leading spaces
    ++pattern;
    --patternLength;
  }
  while (patternLength > 0 && pattern[patternLength - 1] == ' ') --patternLength;
  while (end > from && text[end - 1] == ' ') --end;
  if (patternLength == 0) return false;
  return MatchBase(text, from, end, pattern, patternLength, true, entry) ||
         MatchBase(text, from, end, pattern, patternLength, false, entry);
}

}  // namespace

bool EscapeSet::Contains(uint8_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '<': case '>': case '|': case '\\': case '/': case '?': case '*': case ':':
      return true;
    default:
      return false;
  }
}

bool IsWindowsDeviceName(const uint8_t* bytes, size_t count) { return IsDeviceName(bytes, count); }

uint32_t CharWidth(uint8_t c) { return IsPrintable(c) ? CharWidths[c - 0x20] : kSpaceWidth; }

bool CompilePattern(const char* text, char (&out)[kCompiledPatternSize]) {
  return CompilePattern(text, BoundedLength(text, kPatternTextSize), out);
}

bool CompilePattern(const char* text, size_t length, char (&out)[kCompiledPatternSize]) {
  out[0] = 0;
  if (length == 0 || length >= kPatternTextSize) return false;
  size_t written = 0;
  size_t next = 0;
  for (size_t i = 0; i < length;) {
    if (next < 6) {
      const Placeholder& p = kPlaceholders[next];
      if (length - i >= p.length && memcmp(text + i, p.text, p.length) == 0) {
        out[written++] = static_cast<char>(next + 1);
        i += p.length;
        ++next;
        continue;
      }
    }
    uint8_t c = static_cast<uint8_t>(text[i]);
    // "<" of a placeholder out of order lands here and fails, as it should.
    if (!IsPrintable(c) || c == '.' || EscapeSet::Contains(c)) {
      out[0] = 0;
      return false;
    }
    out[written++] = static_cast<char>(c);
    ++i;
  }
  if (next != 6) {
    out[0] = 0;
    return false;
  }
  // written <= length <= 199; the rest is cleared so that a compiled record is
  // the same bytes whatever the buffer held before.
  memset(out + written, 0, kCompiledPatternSize - written);
  return true;
}

Status AppendNumber(String& out, uint64_t value, uint32_t digits, bool decimal) {
  if (digits > kMaxNumberDigits) return Status::Message(decimal ? legacy_text::kDecimalTooWide : legacy_text::kHexTooWide);
  char text[kMaxNumberDigits];
  WriteDigits(text, value, digits, decimal ? 10 : 16);
  return out.Append(text, digits);
}

Status AppendEscapedName(String& out, const uint8_t* bytes, size_t count, bool trimAll) {
  while (count > 0 && (trimAll ? bytes[count - 1] <= 0x20 : bytes[count - 1] == ' ')) --count;
  size_t escapeFirst = IsDeviceName(bytes, count) ? 3 : 0;
  for (size_t k = 0; k < count; ++k) {
    uint8_t c = bytes[k];
    bool escape = k < escapeFirst || EscapeSet::Contains(c) || c >= 0x7F || c == '#';
    Status appended = escape ? AppendEscape(out, c) : out.AppendChar(static_cast<char>(c));
    if (appended.failed()) return appended;
  }
  if (!trimAll) return Status::Success();
  // A Windows name cannot end in a dot: dots at the end of the whole string are escaped.
  uint32_t dots = 0;
  while (out.Length() > 0 && out.At(out.Length() - 1) == '.') {
    out.RemoveLast();
    ++dots;
  }
  for (; dots > 0; --dots) {
    Status appended = AppendEscape(out, '.');
    if (appended.failed()) return appended;
  }
  return Status::Success();
}

Status AppendDirHostName(String& out, const uint8_t* dirName) {
  uint32_t before = out.Length();
  Status appended = AppendEscapedName(out, dirName, bsdos::kDirNameLength, true);
  if (appended.failed() || out.Length() != before) return appended;
  return AppendEscape(out, ' ');
}

Status AppendFileHostName(String& out, const uint8_t* entry, const FileNamingMode& naming) {
  uint32_t start = out.Length();
  Status result = AppendEscapedName(out, entry + FileEntry::kFileName, FileEntry::kFileNameLength, false);
  if (result.ok() && !FileEntry::IsLive(entry)) result = out.Append(kDeletedMarker);
  if (result.ok()) result = out.AppendChar('.');
  uint8_t type = entry[FileEntry::kFileType];
  if (result.ok()) result = AppendNumber(out, type, type >= 100 ? 3 : type >= 10 ? 2 : 1, true);
  if (result.failed()) return result;

  const char* pattern = naming.compiledPattern;
  size_t patternLength = BoundedLength(pattern, kCompiledPatternSize);
  int64_t leading = 0;
  while (leading < static_cast<int64_t>(patternLength) && pattern[leading] == ' ') ++leading;
  int64_t appended = out.Length() - start;
  int64_t gap;
  if (naming.gapMode == 2) {
    const char* text = out.Data() + start;
    int64_t width = 0;
    for (int64_t k = 0; k < appended; ++k) width += CharWidth(static_cast<uint8_t>(text[k]));
    int64_t room = (leading + 2) * kSpaceWidth - width;
    gap = ((room > 0 ? room : 0) + kSpaceWidth / 2) / kSpaceWidth + 1;
  } else if (naming.gapMode == 3) {
    gap = leading + 3 - appended;
    if (gap < 1) gap = 1;
  } else {
    gap = leading + 1;
  }
  for (int64_t k = 0; k < gap && result.ok(); ++k) result = out.AppendChar(' ');

  bool decimal = naming.decimal != 0;
  for (size_t k = static_cast<size_t>(leading); k < patternLength && result.ok(); ++k) {
    uint8_t code = static_cast<uint8_t>(pattern[k]);
    if (code >= kPatternLen && code <= kPatternAttr) {
      const Placeholder& p = kPlaceholders[code - 1];
      result = AppendNumber(out, FieldValue(entry, p), DigitCount(p, decimal), decimal);
    } else {
      result = out.AppendChar(static_cast<char>(code));
    }
  }
  return result;
}

void DecodeName(const char* text, size_t length, uint8_t* out, size_t size) {
  size_t produced = 0;
  for (size_t i = 0; i < length && produced < size;) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 0) FatalError(legacy_text::kNulInName);
    if (c == '#' && length - i >= 3) {
      int high = UpperHexValue(static_cast<uint8_t>(text[i + 1]));
      int low = UpperHexValue(static_cast<uint8_t>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        out[produced++] = static_cast<uint8_t>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    out[produced++] = IsPrintable(c) ? c : '?';
    ++i;
  }
  if (produced < size) memset(out + produced, ' ', size - produced);
}

void ParseDirHostName(const char* text, size_t length, uint8_t* out, bool plainView) {
  if (plainView && length >= 5 && text[0] == ' ' && IsDecimalDigit(text[1]) &&
      IsDecimalDigit(text[2]) && IsDecimalDigit(text[3]) && text[4] == ' ') {
    text += 5;
    length -= 5;
  }
  DecodeName(text, length, out, bsdos::kDirNameLength);
}

bool ParseFileHostName(const char* text, size_t length, uint8_t* entry, const FileNamingMode& naming) {
  uint8_t* name = entry + FileEntry::kFileName;
  constexpr size_t kNameLength = FileEntry::kFileNameLength;

  // A duplicate suffix "[n]" is not part of the name, unless the pattern
  // itself ends so: the name is read with and without it.
  size_t end = length;
  if (end > 0 && text[end - 1] == ']') {
    size_t digitsFrom = end - 1;
    while (digitsFrom > 0 && IsDecimalDigit(text[digitsFrom - 1])) --digitsFrom;
    if (digitsFrom < end - 1 && digitsFrom > 0 && text[digitsFrom - 1] == '[') end = digitsFrom - 1;
  }

  uint8_t copy[bsdos::kRecordSize];
  TypedTail tail;
  for (size_t candidate : {end, length}) {
    memcpy(copy, entry, sizeof copy);
    if (SplitTypedTail(text, candidate, &tail) && MatchPattern(text, tail.parameters, candidate, naming, copy)) {
      copy[FileEntry::kFileType] = tail.type;
      memcpy(entry, copy, sizeof copy);
      DecodeName(text, tail.dot, name, kNameLength);
      return true;
    }
    if (candidate == length) break;
  }

  // A name not in the form of the pattern (made under the other pattern, or
  // renamed by hand): six numbers of the right widths at its end.
  memcpy(copy, entry, sizeof copy);
  bool found = SplitTypedTail(text, end, &tail);
  if (found) {
    copy[FileEntry::kFileType] = tail.type;
    Scan scan = ScanParameters(text, tail.parameters, end, true, copy);
    if (scan == Scan::NotFound) scan = ScanParameters(text, tail.parameters, end, false, copy);
    found = scan == Scan::Found;
  }
  if (!found) {
    DecodeName(text, end, name, kNameLength);
    return false;
  }
  memcpy(entry, copy, sizeof copy);
  DecodeName(text, tail.dot, name, kNameLength);
  return true;
}
