#include "vidok_wlx/number.h"

#include <cmath>
#include <cstring>

namespace vidok {
namespace {

// A value as the ROM's calculator holds it: a small integer (exponent byte 0)
// or a float with a 32-bit mantissa whose leading 1 is explicit here.
struct Value {
  bool small = true;
  int32_t integer = 0;     // small: -65536..65535
  int32_t exponent = 0;    // float: 1..255
  uint32_t mantissa = 0;   // float: bit 31 set
  bool negative = false;   // float
};

Value Small(int32_t v) {
  Value value;
  value.integer = v;
  return value;
}

Value Decode(const uint8_t* five) {
  Value value;
  if (five[0] == 0) {
    int32_t magnitude = five[2] | (five[3] << 8);
    value.integer = (five[1] & 0x80) != 0 ? magnitude - 65536 : magnitude;
    return value;
  }
  value.small = false;
  value.exponent = five[0];
  value.mantissa = (uint32_t{five[1]} << 24 | uint32_t{five[2]} << 16 | uint32_t{five[3]} << 8 | five[4]) | 0x80000000u;
  value.negative = (five[1] & 0x80) != 0;
  return value;
}

bool IsZero(const Value& v) { return v.small && v.integer == 0; }

// A small integer in float form, as the ROM re-stacks one before float
// arithmetic: exact, since every small integer has at most 17 bits.
Value AsFloat(const Value& v) {
  if (!v.small || v.integer == 0) return v;
  Value f;
  f.small = false;
  f.negative = v.integer < 0;
  uint32_t magnitude = static_cast<uint32_t>(v.integer < 0 ? -v.integer : v.integer);
  int32_t shift = 0;
  while ((magnitude << shift & 0x80000000u) == 0) ++shift;
  f.mantissa = magnitude << shift;
  f.exponent = 0x80 + 32 - shift;
  return f;
}

// The ROM's normalising and rounding of a 32-bit product or quotient: one left
// shift when the top bit is clear (taking the next bit from `extra`), then a
// carry added when the following bit is set. The ranges that printing meets
// never leave 1..255; a result beyond them is clamped rather than reported.
Value Normalise(uint32_t mantissa, uint8_t extra, int32_t exponent, bool negative) {
  if ((mantissa & 0x80000000u) == 0) {
    mantissa = mantissa << 1 | extra >> 7;
    extra = static_cast<uint8_t>(extra << 1 | extra >> 7);
    --exponent;
  }
  if ((extra & 0x80) != 0 && ++mantissa == 0) {
    mantissa = 0x80000000u;
    ++exponent;
  }
  if (exponent < 1) return Small(0);
  Value v;
  v.small = false;
  v.exponent = exponent > 255 ? 255 : exponent;
  v.mantissa = mantissa;
  v.negative = negative;
  return v;
}

// multiply: small integers stay small while the product fits 16 bits; else
// the full 64-bit product of the mantissas, its top 32 bits kept.
Value Multiply(const Value& a, const Value& b) {
  if (a.small && b.small) {
    int64_t product = int64_t{a.integer} * b.integer;
    if (product >= -65535 && product <= 65535) return Small(static_cast<int32_t>(product));
  }
  Value x = AsFloat(a), y = AsFloat(b);
  if (IsZero(x) || IsZero(y)) return Small(0);
  uint64_t product = uint64_t{x.mantissa} * y.mantissa;
  return Normalise(static_cast<uint32_t>(product >> 32), static_cast<uint8_t>(product >> 24),
                   x.exponent + y.exponent - 128, x.negative != y.negative);
}

// division: 32 quotient bits by restoring division, a 33rd after one more
// doubling of the remainder and a 34th from the remainder as it stands (the
// ROM skips that doubling), the two extra bits serving normalising and rounding.
Value Divide(const Value& a, const Value& b) {
  Value x = AsFloat(a), y = AsFloat(b);
  if (IsZero(x) || IsZero(y)) return Small(0);
  uint64_t remainder = x.mantissa, divisor = y.mantissa;
  auto step = [&]() {
    if (remainder < divisor) return 0u;
    remainder -= divisor;
    return 1u;
  };
  uint32_t quotient = step();
  for (int k = 2; k <= 32; ++k) {
    remainder <<= 1;
    quotient = quotient << 1 | step();
  }
  remainder <<= 1;
  uint32_t bit33 = step();
  uint32_t bit34 = step();
  uint8_t extra = static_cast<uint8_t>(bit33 << 7 | bit34 << 6 | (quotient >> 26));
  return Normalise(quotient, extra, x.exponent - y.exponent + 129, x.negative != y.negative);
}

// int of a positive value: a small integer below 65536, else the float with
// its fraction bits cleared.
Value Truncate(const Value& v) {
  if (v.small) return v;
  if (v.exponent < 0x81) return Small(0);
  if (v.exponent < 0x91) return Small(static_cast<int32_t>(v.mantissa >> (32 - (v.exponent - 0x80))));
  if (v.exponent >= 0xA0) return v;
  Value t = v;
  t.mantissa &= ~((uint32_t{1} << (0xA0 - v.exponent)) - 1);
  return t;
}

// x - int x of a positive value: its fraction bits, exact.
Value Fraction(const Value& v) {
  if (v.small || v.exponent >= 0xA0) return Small(0);
  if (v.exponent <= 0x80) return v;
  uint32_t bits = v.mantissa & ((uint32_t{1} << (0xA0 - v.exponent)) - 1);
  if (bits == 0) return Small(0);
  int32_t shift = 0;
  while ((bits << shift & 0x80000000u) == 0) ++shift;
  Value f;
  f.small = false;
  f.mantissa = bits << shift;
  f.exponent = v.exponent - shift;
  return f;
}

double ToDouble(const Value& v) {
  if (v.small) return v.integer;
  double magnitude = std::ldexp(static_cast<double>(v.mantissa), v.exponent - 128 - 32);
  return v.negative ? -magnitude : magnitude;
}

// LOG(2^A): int (A * log10 2) with the ROM's constant and multiply, as its
// magnitude (the caller knows the sign).
int32_t DigitsOfPowerOfTwo(int32_t a) {
  Value log2;
  log2.small = false;
  log2.exponent = 0x7F;
  log2.mantissa = 0x9A209A85u;
  double product = ToDouble(Multiply(Small(a), log2));
  double whole = std::floor(product);  // int rounds down, also below zero
  return static_cast<int32_t>(whole < 0 ? -whole : whole);
}

// E-TO-FP: x * 10^n (n < 0 divides), through 10, 100, 10^4, ... squared in turn.
Value ScaleByTen(Value x, int32_t n) {
  bool divide = n < 0;
  uint32_t bits = static_cast<uint32_t>(divide ? -n : n);
  Value factor = Small(10);
  while (bits != 0) {
    if ((bits & 1) != 0) x = divide ? Divide(x, factor) : Multiply(x, factor);
    bits >>= 1;
    if (bits != 0) factor = Multiply(factor, factor);
  }
  return x;
}

// The fraction as a 32-bit binary fraction: its mantissa shifted into place,
// the last bit shifted out rounding it.
uint32_t FixedFraction(const Value& f) {
  if (f.small) return 0;
  uint32_t shift = static_cast<uint32_t>(0x80 - f.exponent);
  if (shift == 0) return f.mantissa;
  if (shift >= 33) return 0;
  uint64_t shifted = uint64_t{f.mantissa} >> (shift - 1);
  uint32_t result = static_cast<uint32_t>(shifted >> 1);
  if ((shifted & 1) != 0) ++result;
  return result;
}

// The ROM's digit buffer: up to nine digits, how many are kept and where the
// decimal point goes (digits before it; negative: zeros after it first).
struct Digits {
  uint8_t digit[10] = {};
  int32_t count = 0;
  int32_t lead = 0;
};

void IntegerDigits(uint32_t value, Digits& d) {
  char text[12];
  int n = 0;
  do {
    text[n++] = static_cast<char>(value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0 && d.count < 10) {
    d.digit[d.count++] = static_cast<uint8_t>(text[--n]);
    ++d.lead;
  }
}

void FractionDigits(uint32_t fraction, Digits& d, bool& roundUp) {
  while (d.count < 8) {
    uint64_t times10 = uint64_t{fraction} * 10;
    d.digit[d.count++] = static_cast<uint8_t>(times10 >> 32);
    fraction = static_cast<uint32_t>(times10);
  }
  roundUp = (fraction & 0x80000000u) != 0;
}

// PF-ROUND: the carry added from the last kept digit back, trailing zeros
// dropped; a carry out of the first digit makes the number 1 and one more
// digit before the point.
void Round(Digits& d, bool carry) {
  int32_t kept = d.count;
  for (; kept > 0; --kept) {
    uint8_t value = static_cast<uint8_t>(d.digit[kept - 1] + (carry ? 1 : 0));
    d.digit[kept - 1] = value;
    if (value == 0) {
      carry = false;
      continue;
    }
    if (value < 10) break;
    carry = true;
  }
  if (kept == 0) {
    d.digit[0] = 1;
    kept = 1;
    ++d.lead;
  }
  d.count = kept;
}

// The digits of a positive, non-zero value.
Digits MakeDigits(Value x) {
  Digits d;
  for (int pass = 0; pass < 4; ++pass) {  // a large number is scaled once, then read
    Value whole = Truncate(x);
    Value fraction = Fraction(x);
    bool roundUp = false;
    if (!whole.small) {
      int32_t bits = whole.exponent - 0x80;
      if (bits >= 28) {
        int32_t n = DigitsOfPowerOfTwo(bits) - 7;
        d.lead += n;
        x = ScaleByTen(whole, -n);
        continue;
      }
      IntegerDigits(whole.mantissa >> (32 - bits), d);
    } else if (whole.integer != 0) {
      IntegerDigits(static_cast<uint32_t>(whole.integer), d);
    } else {
      int32_t n = DigitsOfPowerOfTwo(fraction.exponent - 0x7E);
      d.lead -= n;
      Value scaled = ScaleByTen(fraction, n);
      Value first = Truncate(scaled);
      d.digit[0] = static_cast<uint8_t>(first.integer);
      d.count = first.integer != 0 ? 1 : 0;
      d.lead += d.count;
      FractionDigits(FixedFraction(Fraction(scaled)), d, roundUp);
      Round(d, roundUp);
      return d;
    }
    if (d.count >= 9) {
      d.count = 8;
      Round(d, d.digit[8] >= 5);
      return d;
    }
    FractionDigits(FixedFraction(fraction), d, roundUp);
    Round(d, roundUp);
    return d;
  }
  return d;
}

uint32_t WriteDigits(const Digits& d, int32_t lead, char* out) {
  uint32_t n = 0;
  int32_t next = 0;
  if (lead > 0) {
    for (int32_t k = 0; k < lead; ++k) out[n++] = static_cast<char>('0' + (next < d.count ? d.digit[next++] : 0));
    if (next >= d.count) return n;
    out[n++] = '.';
  } else {
    out[n++] = '.';
    for (int32_t k = 0; k < -lead; ++k) out[n++] = '0';
  }
  while (next < d.count) out[n++] = static_cast<char>('0' + d.digit[next++]);
  return n;
}

}  // namespace

uint32_t FormatNumber(const uint8_t* five, char* text) {
  Value x = Decode(five);
  uint32_t n = 0;
  if (IsZero(x)) {
    text[n++] = '0';
    text[n] = 0;
    return n;
  }
  bool negative = x.small ? x.integer < 0 : x.negative;
  if (negative) {
    text[n++] = '-';
    if (x.small)
      x = AsFloat(Small(-x.integer));  // 65536 has no small form
    else
      x.negative = false;
  }
  Digits d = MakeDigits(x);
  if (d.lead >= -4 && d.lead <= 8) {
    if (d.lead == 0) text[n++] = '0';
    n += WriteDigits(d, d.lead, text + n);
  } else {
    n += WriteDigits(d, 1, text + n);
    int32_t exponent = d.lead - 1;
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = -exponent;
    if (exponent >= 10) text[n++] = static_cast<char>('0' + exponent / 10);
    text[n++] = static_cast<char>('0' + exponent % 10);
  }
  text[n] = 0;
  return n;
}

Status AppendNumber(String& out, const uint8_t* five) {
  char text[kMaxNumberText + 1];
  uint32_t length = FormatNumber(five, text);
  return out.Append(text, length);
}

double NumberValue(const uint8_t* five) { return ToDouble(Decode(five)); }

}  // namespace vidok
