// Five-byte numbers written as the 48K ROM's PRINT writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vidok_wlx/number.h"

namespace {

struct Five {
  uint8_t b[5];
};

// A float's five bytes, its mantissa rounded to 32 bits (the sign in bit 31).
Five FromDouble(double value) {
  Five f{};
  if (value == 0) return f;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // 0.5 <= m < 1
  uint64_t bits = static_cast<uint64_t>(std::llround(std::ldexp(mantissa, 32)));
  if (bits == (uint64_t{1} << 32)) {
    bits >>= 1;
    ++exponent;
  }
  f.b[0] = static_cast<uint8_t>(exponent + 128);
  f.b[1] = static_cast<uint8_t>(((bits >> 24) & 0x7F) | (value < 0 ? 0x80 : 0));
  f.b[2] = static_cast<uint8_t>(bits >> 16);
  f.b[3] = static_cast<uint8_t>(bits >> 8);
  f.b[4] = static_cast<uint8_t>(bits);
  return f;
}

std::string Printed(Five f) {
  char text[vidok::kMaxNumberText + 1];
  uint32_t length = vidok::FormatNumber(f.b, text);
  EXPECT_EQ(length, std::string(text).size());
  return text;
}

TEST(VidokNumber, SmallIntegers) {
  struct Case {
    Five bytes;
    const char* text;
  } cases[] = {
      {{{0, 0, 0, 0, 0}}, "0"},
      {{{0, 0, 1, 0, 0}}, "1"},
      {{{0, 0, 0x39, 0x30, 0}}, "12345"},
      {{{0, 0, 0xFF, 0xFF, 0}}, "65535"},
      {{{0, 0xFF, 0xFF, 0xFF, 0}}, "-1"},
      {{{0, 0xFF, 0x00, 0x80, 0}}, "-32768"},
      {{{0, 0xFF, 0x01, 0x00, 0}}, "-65535"},
      {{{0, 0xFF, 0x00, 0x00, 0}}, "-65536"},
      {{{0, 0x80, 0xFF, 0xFF, 0}}, "-1"},  // a sign byte the ROM never writes: its bit 7 counts
  };
  for (const Case& c : cases) EXPECT_EQ(Printed(c.bytes), c.text) << c.text;
}

// What the ROM prints for values typed in or computed, from its own digit
// rules: eight significant digits, E-format from nine digits before the point
// or five zeros after it, "0." only where the scaled value's first digit is
// not zero.
TEST(VidokNumber, FloatsAsTheRomPrintsThem) {
  struct Case {
    Five bytes;
    const char* text;
  } cases[] = {
      {FromDouble(0.5), "0.5"},
      {{{0x7F, 0x7F, 0xFF, 0xFF, 0xFF}}, "0.5"},  // 0.5 as the ROM reads ".5" from a program line
      {FromDouble(0.25), "0.25"},
      {FromDouble(0.1), "0.1"},
      {FromDouble(0.0625), ".0625"},
      {FromDouble(0.001), ".001"},
      {FromDouble(0.00001), ".00001"},
      {FromDouble(0.000001), "1E-6"},
      {FromDouble(1.5), "1.5"},
      {FromDouble(-2.75), "-2.75"},
      {{{0x7F, 0x2A, 0xAA, 0xAA, 0xAA}}, "0.33333333"},  // 1/3 from the ROM's division
      {{{0x80, 0x2A, 0xAA, 0xAA, 0xAA}}, "0.66666667"},  // 2/3
      {{{0x82, 0x49, 0x0F, 0xDA, 0xA2}}, "3.1415927"},   // PI
      {FromDouble(65536), "65536"},
      {FromDouble(-65536), "-65536"},
      {FromDouble(12345678), "12345678"},
      {FromDouble(123456789), "1.2345679E+8"},
      {FromDouble(999999999), "1E+9"},
      {FromDouble(100000001), "1E+8"},
      {FromDouble(100000009), "1.0000001E+8"},
      {FromDouble(1e10), "1E+10"},
      {FromDouble(-1e10), "-1E+10"},
      {FromDouble(4294967296.0), "4.2949673E+9"},
      {FromDouble(1234.5678), "1234.5678"},
      {{{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}}, "1.7014118E+38"},  // the largest number
      {{{0x01, 0x00, 0x00, 0x00, 0x00}}, "2.9387359E-39"},  // the smallest
  };
  for (const Case& c : cases) EXPECT_EQ(Printed(c.bytes), c.text) << c.text;
}

TEST(VidokNumber, ValueOfBothForms) {
  EXPECT_EQ(vidok::NumberValue(Five{{0, 0xFF, 0xFE, 0xFF, 0}}.b), -2);
  EXPECT_EQ(vidok::NumberValue(FromDouble(-0.75).b), -0.75);
  EXPECT_EQ(vidok::NumberValue(FromDouble(1e10).b), 1e10);
}

}  // namespace
