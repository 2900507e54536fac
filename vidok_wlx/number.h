// Five-byte numbers (layout.h) written as the 48K ROM's PRINT writes them:
// at most eight significant digits, "0.5" but ".05", "1E+10", "1.2345679E+8".
//
// The ROM scales numbers below 1 and from 2^27 on by powers of ten with its
// own 32-bit multiply and divide, and rounds the digits it then reads; the
// printing here repeats that arithmetic step for step (the same products,
// quotients, rounding bits and digit buffer), so that the text is the ROM's
// wherever a scaled product lands near a rounding boundary.
//
// A small integer whose sign byte is neither 00 nor FF (which the ROM never
// writes) is read by its bit 7.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace vidok {

constexpr uint32_t kNumberSize = 5;
// The longest text AppendNumber writes: "-1.2345678E-39".
constexpr uint32_t kMaxNumberText = 14;

// Appends the number at `five` (5 bytes) as PRINT writes it.
Status AppendNumber(String& out, const uint8_t* five);

// Writes the text into `text` (at least kMaxNumberText + 1 bytes, NUL-ended);
// returns its length.
uint32_t FormatNumber(const uint8_t* five, char* text);

// The value of a five-byte number.
double NumberValue(const uint8_t* five);

}  // namespace vidok
