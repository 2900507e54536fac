/*
 * Writes single tape blocks in TAP form, length word first and XOR checksum last, and checks that
 * the length words of an image chain to its exact end.
 */
#include "gostra_wcx/tape_format.h"

#include "common/bytes.h"

namespace gostra {

void BuildHeaderBlock(const uint8_t* header17, uint8_t* out21) {
  PutU16(out21, kHeaderBlockLength);
  out21[2] = kHeaderFlag;
  uint8_t sum = kHeaderFlag;
  for (uint32_t k = 0; k < TapeHeader::kSize; ++k) {
    out21[3 + k] = header17[k];
    sum ^= header17[k];
  }
  out21[kHeaderBlockSize - 1] = sum;
}

void BuildDataBlock(const uint8_t* payload, uint32_t length, uint8_t* out) {
  PutU16(out, static_cast<uint16_t>(length + 2));
  out[2] = kDataFlag;
  uint8_t sum = kDataFlag;
  for (uint32_t k = 0; k < length; ++k) {
    out[3 + k] = payload[k];
    sum ^= payload[k];
  }
  out[3 + length] = sum;
}

bool checkStructure(const uint8_t* bytes, uint64_t size) {
  uint64_t offset = 0;
  while (offset < size) {
    // A single byte left at the end cannot hold a length word, so GetU16 never reads outside the
    // image.
    if (offset + kLengthWordSize > size) return false;
    offset += GetU16(bytes + offset) + kLengthWordSize;
    if (offset > size) return false;
  }
  return offset == size;
}

}  // namespace gostra
