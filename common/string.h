// A growable text on the guarded heap: bytes (ANSI) or UTF-16 units.
// An all-zero object is a valid empty string, so a String member of a
// zero-filled record needs no constructor; it is initialised on first use.
#pragma once
#include <cstdint>

#include "common/status.h"

template <typename Ch>
class BasicString {
 public:
  static constexpr uint32_t kMaxLength = 2147483642u;  // 0x7FFFFFFA
  static constexpr uint8_t kInitialised = 0x8F;

  BasicString() = default;
  BasicString(const BasicString&) = delete;
  BasicString& operator=(const BasicString&) = delete;
  ~BasicString();

  Status Reserve(uint64_t count);
  Status Append(const Ch* text);
  Status Append(const Ch* text, uint64_t count);
  Status AppendChar(Ch c);
  // Appends a path component with exactly one separator in between (the one
  // PathSeparatorFor gives for this path).
  Status AppendPath(const Ch* component);
  // Remove `count` characters at `position`; bad arguments fail with a message.
  Status Remove(uint64_t position, uint64_t count);

  Ch At(uint32_t index);
  void RemoveLast();
  void Clear();

  uint32_t Length();
  uint32_t Capacity();
  // The text NUL-terminated (a NUL is written at the length first); valid until
  // the next change.
  const Ch* CStr();
  // The characters, not terminated; null for a string that never grew.
  const Ch* Data();

 private:
  void EnsureInitialised();

  Ch* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t length_ = 0;
  uint8_t state_ = 0;
};

using String = BasicString<char>;
using WString = BasicString<char16_t>;

// Whether a character of either width separates the components of a path.
template <typename Ch>
constexpr bool IsPathSeparator(Ch c) {
  return c == Ch('\\') || c == Ch('/');
}

// The separator to put between the components of a path that begins with
// `first`: a path from the root of a POSIX file system ("/home/...") takes "/",
// any other ("C:\\...", "\\\\server\\...", a relative one) takes "\\".
template <typename Ch>
constexpr Ch PathSeparatorFor(Ch first) {
  return first == Ch('/') ? Ch('/') : Ch('\\');
}

// Length of a NUL-terminated text of either width.
template <typename Ch>
uint64_t TextLength(const Ch* text) {
  uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The digits of numbers, for every text the plug-ins write: names, messages,
// settings values, file names.
constexpr uint32_t kMaxDecimalDigits = 20;  // of a 64-bit value
constexpr char kHexDigits[] = "0123456789ABCDEF";

// How many decimal digits `value` has (1 for 0).
uint32_t DecimalDigits(uint64_t value);

// Writes the lowest `digits` digits of `value` in `base` (2 to 16, upper-case
// letters) at `out`, zero-padded on the left; no terminator.
template <typename Ch>
void WriteDigits(Ch* out, uint64_t value, uint32_t digits, uint32_t base) {
  for (uint32_t k = digits; k-- > 0; value /= base) out[k] = Ch(kHexDigits[value % base]);
}

// Writes `value` in decimal at `out`, which has room for kMaxDecimalDigits
// characters; no terminator. Returns the digits written.
template <typename Ch>
uint32_t WriteDecimal(Ch* out, uint64_t value) {
  uint32_t digits = DecimalDigits(value);
  WriteDigits(out, value, digits, 10);
  return digits;
}

// Appends `value` in decimal.
template <typename Ch>
Status AppendDecimal(BasicString<Ch>& out, uint64_t value) {
  Ch digits[kMaxDecimalDigits];
  return out.Append(digits, WriteDecimal(digits, value));
}
