// The tape image (.tap) and the formats that travel with its entries.
//
// Tape image: no file header, a plain sequence of blocks to the end of the file.
//   block offset  width   field
//   0             u16     L: bytes that follow (at least 1)
//   2             u8      flag
//   3             L - 2   payload (none when L = 1)
//   L + 1         u8      checksum: XOR of flag and payload (all L bytes XOR to 0)
// A block with L = 19 and flag 0x00 is a header block; every other is a data block.
//
// TapeHeader (the 17 payload bytes of a header block):
//   0   u8   blockType    0 program, 1 number array, 2 character array, 3 code
//   1   10   blockName    padded with spaces
//   11  u16  blockLength  payload length of the data block that belongs to it
//   13  u16  param1       program: autostart line (>= 16384: none); code: start
//   15  u16  param2       program: length without variables; code: 0x8000 (ours)
//
// HobetaHeader (17 bytes; a hobeta file is this header, the payload, and zero
// bytes up to a multiple of 256):
//   0   8    name
//   8   u8   type character ('B' program, 'C' code, others as they come)
//   9   u16  start   (first TR-DOS parameter)
//   11  u16  length  (second TR-DOS parameter)
//   13  u16  padded payload length: byte 13 is 0, byte 14 the 256-byte sectors
//   15  u16  checksum: (sum of bytes 0..14) * 257 + 105, modulo 65536
//
// Autostart trailer (4 bytes): 0x80, 0xAA, the autostart line (u16). A program's
// payload is followed by it in the TR-DOS view.
#pragma once
#include <cstdint>

namespace tape {

constexpr uint32_t kLengthWordSize = 2;
constexpr uint32_t kHeaderBlockLength = 19;  // L of a header block
constexpr uint32_t kHeaderBlockSize = 21;    // with its length word
constexpr uint8_t kHeaderFlag = 0x00;
constexpr uint8_t kDataFlag = 0xFF;
constexpr uint32_t kMaxPayload = 65533;

struct TapeHeader {
  static constexpr uint32_t kSize = 17;
  static constexpr uint32_t kBlockType = 0;
  static constexpr uint32_t kBlockName = 1;
  static constexpr uint32_t kBlockNameLength = 10;
  static constexpr uint32_t kBlockLength = 11;
  static constexpr uint32_t kParam1 = 13;
  static constexpr uint32_t kParam2 = 15;
  static constexpr uint8_t kProgram = 0;
  static constexpr uint8_t kCode = 3;
  static constexpr uint16_t kNoAutostart = 16384;  // param1 at or above: none
};

struct HobetaHeader {
  static constexpr uint32_t kSize = 17;
  static constexpr uint32_t kName = 0;
  static constexpr uint32_t kNameLength = 8;
  static constexpr uint32_t kType = 8;
  static constexpr uint32_t kStart = 9;
  static constexpr uint32_t kLength = 11;
  static constexpr uint32_t kPaddedLength = 13;
  static constexpr uint32_t kChecksum = 15;
  static constexpr uint32_t kMaxPayload = 65280;  // 255 sectors
};

constexpr uint32_t kTrailerSize = 4;
constexpr uint8_t kTrailerMark0 = 0x80;
constexpr uint8_t kTrailerMark1 = 0xAA;

// The parameter time stamp: a FILETIME that carries a header's two parameters
// (v = low word | high word << 16) through the creation time of an extracted
// file: 1981-06-02 00:00:00 UTC + 10 ms + v * 20 ms. The headerless marker
// (1984-02-21 04:55:48 UTC) lies beyond every stamp.
constexpr uint64_t kStampBase = 120047616000000000ull;
constexpr uint64_t kStampOffset = 100000;  // 10 ms
constexpr uint64_t kStampStep = 200000;    // 20 ms
constexpr uint64_t kHeaderlessMarker = 120906609480000000ull;

uint64_t encodeStamp(uint32_t v);

enum class StampKind { Nothing, Pair, Headerless };
struct DecodedStamp {
  StampKind kind = StampKind::Nothing;
  uint32_t pair = 0;  // for Pair
};
DecodedStamp decodeStamp(uint64_t fileTime);

// The checksum of a hobeta header over its first 15 bytes.
uint16_t hobetaChecksum(const uint8_t* first15);

// The blocks that packing writes: a header block (the length 19, the flag 0x00,
// the 17 header bytes, their checksum) and a data block (the length P + 2, the
// flag 0xFF, the payload, its checksum).
void buildHeaderBlock(const uint8_t* header17, uint8_t* out21);
// `out` holds dataBlockSize(P) bytes; P is at most kMaxPayload.
void buildDataBlock(const uint8_t* payload, uint32_t length, uint8_t* out);
constexpr uint32_t dataBlockSize(uint32_t payloadLength) { return payloadLength + 4; }

// Whether the length words of an image end exactly at its end (an empty image
// is sound). Accepts a length word of 0, which the parser refuses.
bool checkStructure(const uint8_t* bytes, uint64_t size);

}  // namespace tape
