// What the viewer reads, described once: a BASIC program with its variables as
// SAVE writes them, the five-byte number, and the screen. Multi-byte fields are
// little-endian unless said otherwise.
//
// BASIC program: lines one after another, then the variables area.
//   line offset  width   field
//   0            u16 BE  line number: 0..9999 as typed, up to 16383 when poked;
//                        a first byte of 0x40 or more is no line (a variable)
//   2            u16     length: the bytes that follow, text and the closing 0x0D
//   4            length  text: characters 0x20..0x7F, block graphics 0x80..0x8F,
//                        UDGs 0x90..0xA4, keyword tokens 0xA5..0xFF, control
//                        codes below 0x20 (INK 0x10 .. OVER 0x15 take one operand
//                        byte, AT 0x16 and TAB 0x17 two); every number written
//                        in the text is followed by 0x0E and its five-byte form,
//                        which listings leave out; the last byte is 0x0D
//
// Five-byte number:
//   small integer  00, sign (00 or FF), low, high, 00: low + 256 * high, less
//                  65536 when the sign is FF (so 00 FF 00 00 00 is -65536)
//   floating       exponent e (1..255), then four mantissa bytes, most
//                  significant first; bit 31 is the sign, in place of the
//                  leading 1 that is implied: +-0.1mmm...(binary) * 2^(e - 128)
//
// Variables area: the variables one after another, each starting with a byte
// whose top three bits give its kind and whose low five its letter (1 = a):
//   010 (0x40)  string            letter, u16 length, the characters
//   011 (0x60)  number            letter, five-byte value
//   101 (0xA0)  number, long name first letter, the further characters of the
//                                 name (bit 7 set on the last one), five-byte value
//   100 (0x80)  number array      letter, u16 length of what follows, u8 number
//                                 of dimensions n, n u16 sizes, five bytes per
//                                 element (the last subscript varies fastest)
//   110 (0xC0)  character array   as the number array, one byte per element
//   111 (0xE0)  FOR variable      letter, value, limit, step (five bytes each),
//                                 u16 line to loop to, u8 statement in it
// In memory a byte 0x80 ends the area. SAVE does not write it; a TR-DOS file
// keeps it as the first byte of its autostart trailer.
//
// Screen (6912 bytes): the bitmap, 6144 bytes, then 768 attribute bytes.
//   The byte of pixel row y (0..191) and column byte x (0..31) lies at
//   ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | x, the
//   leftmost pixel in bit 7: the screen's thirds, then the pixel row within a
//   character row, then the character row.
//   The attribute of character cell (y / 8, x) lies at 6144 + (y / 8) * 32 + x:
//   bits 0-2 INK, 3-5 PAPER, 6 BRIGHT, 7 FLASH.
#pragma once
#include <cstdint>

namespace vidok {

struct BasicLine {
  static constexpr uint32_t kNumber = 0;  // big-endian
  static constexpr uint32_t kLength = 2;
  static constexpr uint32_t kText = 4;
  static constexpr uint32_t kHeaderSize = 4;
  static constexpr uint8_t kFirstNonLineByte = 0x40;
  static constexpr uint8_t kEnter = 0x0D;
  static constexpr uint8_t kNumberMark = 0x0E;
  static constexpr uint32_t kNumberSize = 5;  // after the mark
};

constexpr uint8_t kFirstToken = 0xA5;
constexpr uint8_t kTokenRem = 0xEA;
constexpr uint8_t kFirstBlockGraphic = 0x80;
constexpr uint8_t kFirstUdg = 0x90;
constexpr uint8_t kLastUdg = 0xA4;
constexpr uint8_t kCopyright = 0x7F;
// Control codes INK..OVER take one operand byte, AT and TAB two.
constexpr uint8_t kFirstColourCode = 0x10;
constexpr uint8_t kAtCode = 0x16;
constexpr uint8_t kTabCode = 0x17;

struct Variable {
  static constexpr uint8_t kKindMask = 0xE0;
  static constexpr uint8_t kLetterMask = 0x1F;
  static constexpr uint8_t kString = 0x40;
  static constexpr uint8_t kNumber = 0x60;
  static constexpr uint8_t kLongNumber = 0xA0;
  static constexpr uint8_t kNumberArray = 0x80;
  static constexpr uint8_t kCharArray = 0xC0;
  static constexpr uint8_t kForLoop = 0xE0;
  static constexpr uint8_t kEndMark = 0x80;
  static constexpr uint8_t kLastOfName = 0x80;  // bit 7 on a long name's last character
  static constexpr uint32_t kForSize = 1 + 15 + 3;
};

struct Screen {
  static constexpr uint32_t kWidth = 256;
  static constexpr uint32_t kHeight = 192;
  static constexpr uint32_t kBitmapSize = 6144;
  static constexpr uint32_t kAttributesSize = 768;
  static constexpr uint32_t kSize = kBitmapSize + kAttributesSize;  // 6912
  static constexpr uint16_t kAddress = 16384;                       // where a screen is loaded
  static constexpr uint32_t BitmapOffset(uint32_t y, uint32_t xByte) {
    return ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | xByte;
  }
  static constexpr uint32_t AttributeOffset(uint32_t y, uint32_t xByte) {
    return kBitmapSize + (y / 8) * 32 + xByte;
  }
};

}  // namespace vidok
