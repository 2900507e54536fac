// The tape image (.tap) and the autostart trailer of its programs. The hobeta
// header and the parameter time stamp that travel with extracted entries are
// in common/trdos_file.h.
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
// Autostart trailer (4 bytes): 0x80, 0xAA, the autostart line (u16). A program's
// payload is followed by it in the TR-DOS view.
#pragma once
#include <cstdint>

#include "common/trdos_file.h"

namespace gostra {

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

constexpr uint32_t kTrailerSize = 4;
constexpr uint8_t kTrailerMark0 = 0x80;
constexpr uint8_t kTrailerMark1 = 0xAA;

// The blocks that packing writes: a header block (the length 19, the flag 0x00,
// the 17 header bytes, their checksum) and a data block (the length P + 2, the
// flag 0xFF, the payload, its checksum).
void BuildHeaderBlock(const uint8_t* header17, uint8_t* out21);
// `out` holds DataBlockSize(P) bytes; P is at most kMaxPayload.
void BuildDataBlock(const uint8_t* payload, uint32_t length, uint8_t* out);
constexpr uint32_t DataBlockSize(uint32_t payloadLength) { return payloadLength + 4; }

// Whether the length words of an image end exactly at its end (an empty image
// is sound). Accepts a length word of 0, which the parser refuses.
bool checkStructure(const uint8_t* bytes, uint64_t size);

}  // namespace gostra
