// The TZX tape image (format revision 1.20): the blocks of a tape with their
// timings, of which the Gostra plug-in lists the ones that carry a tape block
// as a TAP file holds it (flag, data, checksum) and walks past all others.
//
// File: a header, then blocks to the end of the file.
//   offset  width  field
//   0       8      "ZXTape!" and 0x1A
//   8       u8     major version
//   9       u8     minor version
// Block: an ID byte, then a body whose length follows from its first bytes
// (BodyRule below); an ID without a rule is not part of the format.
//
// The bodies that carry a tape block (little-endian fields):
//   0x10 standard speed data   0 u16 pause after it (ms)   2 u16 N   4 data[N]
//   0x11 turbo speed data      0..12 pulse timings and count   13 u16 pause   15 u24 N   18 data[N]
//   0x14 pure data             0..4 bit timings, used bits   5 u16 pause   7 u24 N   10 data[N]
#pragma once
#include <cstdint>

namespace gostra::tzx {

constexpr uint32_t kSignatureSize = 8;  // "ZXTape!" and 0x1A
constexpr uint32_t kFileHeaderSize = 10;
constexpr uint8_t kMajorVersion = 1;
constexpr uint8_t kMinorVersion = 20;

enum BlockId : uint8_t {
  kStandardSpeedData = 0x10,
  kTurboSpeedData = 0x11,
  kPureTone = 0x12,
  kPulseSequence = 0x13,
  kPureData = 0x14,
  kDirectRecording = 0x15,
  kC64RomData = 0x16,    // deprecated
  kC64TurboData = 0x17,  // deprecated
  kCswRecording = 0x18,
  kGeneralizedData = 0x19,
  kPause = 0x20,
  kGroupStart = 0x21,
  kGroupEnd = 0x22,
  kJump = 0x23,
  kLoopStart = 0x24,
  kLoopEnd = 0x25,
  kCallSequence = 0x26,
  kReturnFromSequence = 0x27,
  kSelect = 0x28,
  kStopIf48K = 0x2A,
  kSignalLevel = 0x2B,
  kTextDescription = 0x30,
  kMessage = 0x31,
  kArchiveInfo = 0x32,
  kHardwareType = 0x33,
  kEmulationInfo = 0x34,  // deprecated
  kCustomInfo = 0x35,
  kSnapshot = 0x40,       // deprecated
  kGlue = 0x5A,
};

// The body length of a block: `fixed` bytes, plus `factor` times the
// little-endian number of `width` bytes at `at` (which lies inside the fixed
// part; no such number when `width` is 0). For the blocks that carry a tape
// block the number is its length N and the tape block starts at `fixed`.
struct BodyRule {
  uint8_t fixed = 0;
  uint8_t at = 0;
  uint8_t width = 0;
  uint8_t factor = 0;
};
// The rule of `id`; false for an ID the format does not define. The blocks
// that the format revision 1.20 deprecates are defined: older tapes hold them.
bool FindBodyRule(uint8_t id, BodyRule* rule);

// Blocks 0x10, 0x11 and 0x14.
bool CarriesTapeBlock(uint8_t id);
// Blocks that name other blocks by their distance (jump, loop start and end,
// call sequence, select): removing a block changes where they lead.
bool DependsOnPositions(uint8_t id);

// Whether `bytes` begin with the signature (the version may be cut off).
bool HasSignature(const uint8_t* bytes, uint64_t size);

// The block at `offset` (which is below `size`): its whole size, ID included,
// and the length of the tape block it carries (0 when it carries none). False
// for an ID the format does not define, and for a block that runs past `size`.
struct BlockExtent {
  uint8_t id = 0;
  uint64_t size = 0;
  uint32_t dataStart = 0;   // carrying blocks: the tape block's offset in the block
  uint32_t dataLength = 0;  // carrying blocks: N
};
bool ReadBlock(const uint8_t* bytes, uint64_t size, uint64_t offset, BlockExtent* block);

// Whether a TZX image is whole: the header, then blocks that end exactly at
// its end.
bool checkStructure(const uint8_t* bytes, uint64_t size);

// What packing writes: the header of a new tape (version 1.20), and the ID and
// pause (1,000 ms) that, put before the length word of a tape block as a TAP
// file holds it, make it a standard-speed data block.
constexpr uint16_t kWrittenPause = 1000;
constexpr uint32_t kStandardPrefixSize = 3;
void BuildFileHeader(uint8_t* out10);
void BuildStandardPrefix(uint8_t* out3);

}  // namespace gostra::tzx
