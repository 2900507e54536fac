// The variables area below a listing.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/vidok_fixture.h"
#include "vidok_wlx/variables.h"

namespace {

using namespace vidok_fixture;

// The 100 is where the area is taken to begin in its file. Damage is reported from there: a bad
// byte six bytes into the area appears as byte 106. A damaged area still has to return ok.
std::string Variables(const Bytes& area) {
  String out;
  EXPECT_TRUE(vidok::AppendVariables(out, area.data(), uint32_t(area.size()), 100).ok());
  return Str(out);
}

// Covers 0 to 65535 only, as the sign byte stays 0. The value has its low byte first: 300 gives 0,
// 0, 44, 1, 0.
Bytes Small(int v) { return {0, 0, uint8_t(v), uint8_t(v >> 8), 0}; }

TEST(VidokVariables, EachKind) {
  Bytes longString(70, 'x');
  // Index 64 is the first character of the second row, since long strings are split after 64
  // stored characters. The escape \a there takes two characters of text but counts as one, so the
  // row still ends at 70.
  longString[64] = 0x90;  // a UDG, as in listings
  struct Case {
    const char* what;
    // The top three bits of the first byte give the kind and the low five the letter: 0x82 is a
    // number array with letter 2, b. An array's length counts what follows it: for b(2,3) one byte
    // for the number of dimensions, four for their sizes and 30 for six numbers, 35 in all. In
    // character arrays the last dimension is the length of each string.
    Bytes area;
    const char* shown;
  } cases[] = {
      {"number", Cat({{0x61}, Small(5)}), "# a = 5\n"},
      {"float", {0x7A, 0x80, 0x40, 0, 0, 0}, "# z = 0.75\n"},
      {"long name", Cat({{0xB4, 'o', 't', 'a', 'l' | 0x80}, Small(12)}), "# total = 12\n"},
      {"string", {0x41, 3, 0, 'h', 'i', 0x7F}, "# a$ = \"hi\\*\"\n"},
      {"long string", Cat({{0x53, 70, 0}, longString}),
       "# s$(1 TO 64) = \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n"
       "# s$(65 TO 70) = \"\\axxxxx\"\n"},
      {"number array", Cat({{0x82, 35, 0, 2, 2, 0, 3, 0}, Small(1), Small(2), Small(3), Small(4), Small(5), Small(6)}),
       "# DIM b(2,3)\n#   b(1,1 TO 3) = 1, 2, 3\n#   b(2,1 TO 3) = 4, 5, 6\n"},
      {"one element", Cat({{0x83, 8, 0, 1, 1, 0}, Small(9)}), "# DIM c(1)\n#   c(1) = 9\n"},
      {"character array", {0xC3, 11, 0, 2, 2, 0, 3, 0, 'a', 'b', 'c', 'd', 'e', 'f'},
       "# DIM c$(2,3)\n#   c$(1) = \"abc\"\n#   c$(2) = \"def\"\n"},
      {"character row", {0xC4, 6, 0, 1, 3, 0, 'x', 'y', 'z'}, "# DIM d$(3)\n#   d$ = \"xyz\"\n"},
      {"four subscripts before the last", {0xC5, 13, 0, 5, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 'p', 'q'},
       "# DIM e$(1,1,1,2,1)\n#   e$(1,1,1,1) = \"p\"\n#   e$(1,1,1,2) = \"q\"\n"},
      {"five: rows by number", {0xC5, 15, 0, 6, 1, 0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 'p', 'q'},
       "# DIM e$(1,1,1,1,2,1)\n#   e$(row 1) = \"p\"\n#   e$(row 2) = \"q\"\n"},
      {"FOR variable", Cat({{0xE9}, Small(1), Small(10), Small(1), {20, 0, 2}}),
       "# FOR i = 1 TO 10 STEP 1: loops to line 20 statement 2\n"},
      {"end mark", Cat({{0x61}, Small(1), {0x80, 0x61}}), "# a = 1\n"},
      {"string cut short", {0x41, 9, 0, 'h'}, "# Damaged: a string cut short at byte 100\n"},
      {"no variable", Cat({{0x61}, Small(1), {0x05}}), "# a = 1\n# Damaged: a byte that starts no variable at byte 106\n"},
      {"name without end", {0xA1, 'b', 'c'}, "# Damaged: a name without end at byte 100\n"},
      {"array larger than its length", {0x82, 5, 0, 2, 9, 0, 9, 0}, "# Damaged: array elements cut short at byte 100\n"},
  };
  // The heading is expected even when the first variable is already damaged.
  for (const Case& c : cases) EXPECT_EQ(Variables(c.area), std::string("# Variables:\n") + c.shown) << c.what;
}

// Stricter than the listing, which may stop at a fault and report it: here the area has to be used
// up to its last byte.
TEST(VidokVariables, ReadToTheEnd) {
  Bytes a = Cat({{0x61}, Small(1)});
  EXPECT_TRUE(vidok::ReadsAsVariables(a.data(), uint32_t(a.size())));
  Bytes marked = Cat({a, {0x80}});
  EXPECT_TRUE(vidok::ReadsAsVariables(marked.data(), uint32_t(marked.size())));
  // A byte behind the end mark makes the area fail, although the listing above stops quietly at
  // the same mark.
  Bytes afterMark = Cat({marked, {0x61}});
  EXPECT_FALSE(vidok::ReadsAsVariables(afterMark.data(), uint32_t(afterMark.size())));
  // The number loses its fifth byte, which is 0 and would not change the value, yet the variable
  // counts as incomplete.
  Bytes cut(a.begin(), a.end() - 1);
  EXPECT_FALSE(vidok::ReadsAsVariables(cut.data(), uint32_t(cut.size())));
}

}  // namespace
