#include "gostra_wcx/tape_format.h"

#include "common/bytes.h"

namespace tape {

uint64_t encodeStamp(uint32_t v) { return kStampBase + kStampOffset + kStampStep * v; }

DecodedStamp decodeStamp(uint64_t fileTime) {
  DecodedStamp decoded;
  if (fileTime == kHeaderlessMarker) {
    decoded.kind = StampKind::Headerless;
    return decoded;
  }
  uint64_t n = fileTime - kStampBase;  // modulo 2^64: times before the base wrap far away
  if (n % kStampOffset != 0 || (n / kStampOffset) % 2 == 0 || n / kStampStep > 0xFFFFFFFFull)
    return decoded;
  decoded.kind = StampKind::Pair;
  decoded.pair = static_cast<uint32_t>(n / kStampStep);
  return decoded;
}

uint16_t hobetaChecksum(const uint8_t* first15) {
  uint32_t sum = 0;
  for (int i = 0; i < 15; ++i) sum += first15[i];
  return static_cast<uint16_t>(sum * 257 + 105);
}

void buildHeaderBlock(const uint8_t* header17, uint8_t* out21) {
  PutU16(out21, kHeaderBlockLength);
  out21[2] = kHeaderFlag;
  uint8_t sum = kHeaderFlag;
  for (uint32_t k = 0; k < TapeHeader::kSize; ++k) {
    out21[3 + k] = header17[k];
    sum ^= header17[k];
  }
  out21[kHeaderBlockSize - 1] = sum;
}

void buildDataBlock(const uint8_t* payload, uint32_t length, uint8_t* out) {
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
    if (offset + kLengthWordSize > size) return false;
    offset += GetU16(bytes + offset) + kLengthWordSize;
    if (offset > size) return false;
  }
  return offset == size;
}

}  // namespace tape
