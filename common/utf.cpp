/*
 * Converts text one code point at a time between UTF-16 and UTF-8. Each direction decodes a unit
 * or sequence, puts U+FFFD where it rejects one, and appends the result. The first failed append
 * ends the conversion and is returned, with the text appended earlier left in place.
 */
#include "common/utf.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate, which the caller ensures. U+20AC takes
// three bytes: E2 82 AC.
Status AppendCodePoint(String& out, uint32_t c) {
  char bytes[4];
  int count;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    count = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    count = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    count = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    count = 4;
  }
  return out.Append(bytes, count);
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The code point of the sequence at `text`, and its length in `used`; the
// replacement for a sequence that is invalid, overlong or a surrogate.
uint32_t DecodeUtf8(const uint8_t* text, int& used) {
  uint8_t lead = text[0];
  used = 1;
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0) return kReplacement;
  uint32_t c = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    // The terminating zero is no continuation byte, so a cut-off sequence stops here before
    // reading past the text. With `used` still 1, decoding resumes at the next byte: E2 82 41
    // gives U+FFFD twice, then "A".
    if (!IsContinuation(text[k])) return kReplacement;
    c = (c << 6) | (text[k] & 0x3F);
  }
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 AF decodes to 0x2F, below the three-byte minimum of 0x800, and is refused as overlong.
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  used = length;
  return c;
}

}  // namespace

Status AppendUtf8(String& out, const char16_t* text) {
  Status result;
  for (; *text != 0 && result.ok(); ++text) {
    uint32_t c = *text;
    // Reading text[1] stays within the text, since the current unit is not the terminator. D83D
    // DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    result = AppendCodePoint(out, c);
  }
  return result;
}

Status AppendUtf16(WString& out, const char* text) {
  Status result;
  const auto* at = reinterpret_cast<const uint8_t*>(text);
  while (*at != 0 && result.ok()) {
    int used = 1;
    uint32_t c = DecodeUtf8(at, used);
    at += used;
    if (c >= 0x10000) {
      c -= 0x10000;
      result = out.AppendChar(static_cast<char16_t>(0xD800 + (c >> 10)));
      if (result.ok()) result = out.AppendChar(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      result = out.AppendChar(static_cast<char16_t>(c));
    }
  }
  return result;
}

Status AppendUtf8List(String& out, const char16_t* list) {
  Status result;
  while (*list != 0 && result.ok()) {
    result = AppendUtf8(out, list);
    if (result.ok()) result = out.AppendChar(0);
    list += TextLength(list) + 1;
  }
  // This extra zero is the empty text that ends the list: "a" and "b" become a 0 b 0 0, and an
  // empty list a single zero.
  if (result.ok()) result = out.AppendChar(0);
  return result;
}
