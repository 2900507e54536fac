// The listing of a BASIC program: the autostart line above it, one text line
// per program line (basic_text.h), the variables below it (variables.h).
// Every line that is not program text begins with "#", which zmakebas skips,
// so the listing saved as text goes back through zmakebas into the program.
// Lines end with "\n". The text is at most a constant times the bytes long
// and is made in one pass over them.
//
//   # Autostart: line 10
//     10 PRINT "Hello"
//     20 GO TO 10
//   # Variables:
//   # a = 5
//
// A damaged program shows the lines that can be read and then one note
// ("# Damaged: line 40 claims 300 bytes, 12 remain") where it stops.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace vidok {

// `programLength` when only the bytes say where the lines end: they end where
// a line number would begin with 0x40 or more.
constexpr uint32_t kLinesUntilVariables = 0xFFFFFFFFu;
// `autostart` of a program that starts at no line (or that is not known).
constexpr int32_t kNoAutostart = -1;

// Appends the listing of the program in bytes[0, length): its lines in the
// first `programLength` bytes (or kLinesUntilVariables), its variables after
// them.
Status AppendListing(String& out, const uint8_t* bytes, uint32_t length, uint32_t programLength, int32_t autostart);

// How far the lines of bytes[0, length) reach, for telling a program by its
// bytes: whole lines walked until the end, a first byte of 0x40 or more, or
// damage.
struct LineScan {
  uint32_t lines = 0;
  uint32_t end = 0;         // where the last whole line ends
  bool damaged = false;     // stopped at a line cut short or without ENTER
  bool ordered = true;      // line numbers rise
  uint32_t largestNumber = 0;
  bool statementsFirst = true;  // every line's text starts with a statement
                                // keyword (after spaces and control codes)
};
LineScan ScanLines(const uint8_t* bytes, uint32_t length);

}  // namespace vidok
