// BASIC programs for the viewer's tests, byte by byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/string.h"

namespace vidok_fixture {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A number as a program line holds it: its digits, 0x0E, the small-integer form.
inline Bytes Int(int value) {
  Bytes b = Text(std::to_string(value));
  b.insert(b.end(), {0x0E, 0, 0, uint8_t(value), uint8_t(value >> 8), 0});
  return b;
}

// A whole line: number (big-endian), length, text, ENTER.
inline Bytes Line(int number, const Bytes& text) {
  uint32_t length = uint32_t(text.size()) + 1;
  Bytes b = {uint8_t(number >> 8), uint8_t(number), uint8_t(length), uint8_t(length >> 8)};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0x0D);
  return b;
}

inline std::string Str(String& s) { return std::string(s.Data() == nullptr ? "" : s.Data(), s.Length()); }

}  // namespace vidok_fixture
