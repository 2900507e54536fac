/*
 * Finds and changes values in a profile text held in memory, without touching the file itself.
 * Locate walks the text line by line and gives offsets into it; FindValue turns them into a
 * pointer into the caller's text, and SetValue copies the text around them into a new string.
 * Nothing is kept between calls, so a found value lasts only as long as the text it points into.
 * ParseInt, EncodeRecord and DecodeRecord convert the value alone.
 */
#include "common/profile_text.h"

#include <cstring>

namespace profile {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `a` is a stretch of the text without a terminator, `b` a terminated name. Both must end
// together: "Mode" against "Mod" stops at k = 3, short of the length 4, so they differ.
bool SameName(const char* a, size_t length, const char* b) {
  size_t k = 0;
  for (; k < length && b[k] != 0; ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return k == length && b[k] == 0;
}

// One line of the text: [begin, end) without its line end; `next` is where
// the following line starts.
struct Line {
  size_t begin, end, next;
};

// While `at` is below `length`, `next` lies beyond `at`, so a caller's loop moves on. For
// "a=1\r\n" read at 0, `end` is 3 and `next` is 5.
Line LineAt(const char* text, size_t length, size_t at) {
  Line line{at, at, at};
  while (line.end < length && text[line.end] != '\n') ++line.end;
  line.next = line.end < length ? line.end + 1 : length;
  if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
  return line;
}

// Trims blanks from both ends of [begin, end).
void Trim(const char* text, size_t& begin, size_t& end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
}

// A section header's name, or false when the line is none.
bool SectionName(const char* text, const Line& line, size_t& begin, size_t& end) {
  begin = line.begin;
  end = line.end;
  Trim(text, begin, end);
  if (end - begin < 2 || text[begin] != '[') return false;
  // The first "]" closes the name and what follows it is ignored: "[ Main ] x" gives "Main".
  const char* close = static_cast<const char*>(memchr(text + begin, ']', end - begin));
  if (close == nullptr) return false;
  end = static_cast<size_t>(close - text);
  ++begin;
  Trim(text, begin, end);
  return true;
}

// A key line's name and value, or false when the line has no "=".
bool KeyAndValue(const char* text, const Line& line, size_t& keyBegin, size_t& keyEnd, size_t& valueBegin,
                 size_t& valueEnd) {
  // The first "=" splits the line, so a value may hold more of them: "a = b=c" gives "a" and
  // "b=c".
  const char* equals = static_cast<const char*>(memchr(text + line.begin, '=', line.end - line.begin));
  if (equals == nullptr) return false;
  keyBegin = line.begin;
  keyEnd = static_cast<size_t>(equals - text);
  valueBegin = keyEnd + 1;
  valueEnd = line.end;
  Trim(text, keyBegin, keyEnd);
  Trim(text, valueBegin, valueEnd);
  return true;
}

// Where `key` of `section` lies: the section's header line was found
// (`inSection`), the key's line (`keyLine`), and where a new key would go
// (after the section's last non-blank line).
struct Place {
  bool inSection = false;
  bool found = false;
  Line keyLine{};
  size_t valueBegin = 0, valueEnd = 0;
  size_t insertAt = 0;
};

Place Locate(const char* text, size_t length, const char* section, const char* key) {
  Place place;
  bool inside = false;
  for (size_t at = 0; at < length;) {
    Line line = LineAt(text, length, at);
    at = line.next;
    size_t begin, end, valueBegin, valueEnd;
    if (SectionName(text, line, begin, end)) {
      if (inside) break;  // only the first section of that name counts
      inside = SameName(text + begin, end - begin, section);
      if (inside) {
        place.inSection = true;
        place.insertAt = line.next;
      }
      continue;
    }
    if (!inside) continue;
    size_t lineBegin = line.begin, lineEnd = line.end;
    Trim(text, lineBegin, lineEnd);
    // Blank lines leave insertAt alone, comment lines move it. In "[A]\nx=1\n\n[B]\n" it goes from
    // 4 to 8, so a new key of A lands before the blank line that parts the sections.
    if (lineEnd > lineBegin) place.insertAt = line.next;
    if ((lineEnd > lineBegin && text[lineBegin] == ';') || !KeyAndValue(text, line, begin, end, valueBegin, valueEnd)) continue;
    if (SameName(text + begin, end - begin, key)) {
      place.found = true;
      place.keyLine = line;
      place.valueBegin = valueBegin;
      place.valueEnd = valueEnd;
      return place;
    }
  }
  return place;
}

const char* LineEndOf(const char* text, size_t length) {
  const char* newline = static_cast<const char*>(memchr(text, '\n', length));
  return newline != nullptr && newline > text && newline[-1] == '\r' ? "\r\n" : "\n";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

bool FindValue(const char* text, size_t length, const char* section, const char* key, const char** value,
               size_t* valueLength) {
  Place place = Locate(text, length, section, key);
  if (!place.found) return false;
  size_t begin = place.valueBegin, end = place.valueEnd;
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (end - begin >= 2 && text[begin] == '"' && text[end - 1] == '"') {
    ++begin;
    --end;
  }
  *value = text + begin;
  *valueLength = end - begin;
  return true;
}

// The inputs must not point into `out`, which is cleared before they are read. A replaced line is
// rebuilt from `key` and `value`, so its old spelling and spacing go. After a failed append the
// later ones are skipped, and `out` is then incomplete.
Status SetValue(const char* text, size_t length, const char* section, const char* key, const char* value,
                String& out) {
  out.Clear();
  const char* lineEnd = LineEndOf(text, length);
  Place place = Locate(text, length, section, key);
  Status result;
  if (place.found) {
    result = out.Append(text, place.keyLine.begin);
  } else if (place.inSection) {
    result = out.Append(text, place.insertAt);
    // A section that ends without a line end gets one before the new key.
    if (result.ok() && place.insertAt > 0 && text[place.insertAt - 1] != '\n') result = out.Append(lineEnd);
  } else {
    result = out.Append(text, length);
    if (result.ok() && length > 0 && text[length - 1] != '\n') result = out.Append(lineEnd);
    if (result.ok()) result = out.AppendChar('[');
    if (result.ok()) result = out.Append(section);
    if (result.ok()) result = out.AppendChar(']');
    if (result.ok()) result = out.Append(lineEnd);
  }
  if (result.ok()) result = out.Append(key);
  if (result.ok()) result = out.AppendChar('=');
  if (result.ok()) result = out.Append(value);
  if (result.ok()) result = out.Append(lineEnd);
  if (result.ok() && place.found) result = out.Append(text + place.keyLine.next, length - place.keyLine.next);
  else if (result.ok() && place.inSection) result = out.Append(text + place.insertAt, length - place.insertAt);
  return result;
}

// The number is built modulo 2^32 and then taken as signed: "4294967295" gives -1, "-0x10" gives
// -16.
int ParseInt(const char* value, size_t length) {
  size_t at = 0;
  while (at < length && IsBlank(value[at])) ++at;
  bool negative = false;
  if (at < length && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
  uint32_t base = 10;
  if (length - at >= 2 && value[at] == '0' && Lower(value[at + 1]) == 'x') {
    base = 16;
    at += 2;
  }
  uint32_t number = 0;
  for (; at < length; ++at) {
    int digit = HexValue(value[at]);
    // HexValue also accepts letters, so the base decides where a number ends: "12ab" gives 12 in
    // decimal.
    if (digit < 0 || uint32_t(digit) >= base) break;
    number = number * base + uint32_t(digit);
  }
  return static_cast<int>(negative ? 0u - number : number);
}

Status EncodeRecord(const void* data, uint32_t size, String& out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out.Clear();
  // Two digits for each byte and two for the sum, counted in 64 bits so that a large `size` does
  // not wrap.
  Status result = out.Reserve(uint64_t{size} * 2 + 2);
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t sum = 0;
  for (uint32_t k = 0; k < size && result.ok(); ++k) {
    sum = static_cast<uint8_t>(sum + bytes[k]);
    result = out.AppendChar(kDigits[bytes[k] >> 4]);
    if (result.ok()) result = out.AppendChar(kDigits[bytes[k] & 15]);
  }
  // Only the low 8 bits of the sum are kept: the bytes 01 and FF add up to hexadecimal 100, so the
  // record reads "01FF00".
  if (result.ok()) result = out.AppendChar(kDigits[sum >> 4]);
  if (result.ok()) result = out.AppendChar(kDigits[sum & 15]);
  return result;
}

// Bytes are stored before the sum can be checked, so a false result may leave `out` partly or
// wholly overwritten.
bool DecodeRecord(const char* value, size_t length, void* out, uint32_t size) {
  if (length != (size_t{size} + 1) * 2) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  uint8_t sum = 0;
  for (size_t k = 0; k <= size; ++k) {
    int high = HexValue(value[2 * k]), low = HexValue(value[2 * k + 1]);
    if (high < 0 || low < 0) return false;
    uint8_t byte = static_cast<uint8_t>(high << 4 | low);
    // The last pair is the stored sum; it is compared but not written, as `out` holds only `size`
    // bytes.
    if (k == size) return byte == sum;
    bytes[k] = byte;
    sum = static_cast<uint8_t>(sum + byte);
  }
  return false;
}

}  // namespace profile
