/*
 * Checksums a hobeta header and converts parameter pairs to and from file times; decodeStamp
 * accepts as pairs only values encodeStamp can produce.
 */
#include "common/trdos_file.h"

namespace trdos {

uint16_t hobetaChecksum(const uint8_t* first15) {
  uint32_t sum = 0;
  for (int i = 0; i < 15; ++i) sum += first15[i];
  return static_cast<uint16_t>(sum * 257 + 105);
}

uint64_t encodeStamp(uint32_t v) { return kStampBase + kStampOffset + kStampStep * v; }

DecodedStamp decodeStamp(uint64_t fileTime) {
  DecodedStamp decoded;
  if (fileTime == kHeaderlessMarker) {
    decoded.kind = StampKind::Headerless;
    return decoded;
  }
  uint64_t n = fileTime - kStampBase;  // modulo 2^64: times before the base wrap far away
  // Pairs sit at odd multiples of 10 ms: v = 3 gives n = 700000, quotient 7, and 700000 / 200000 =
  // 3.
  if (n % kStampOffset != 0 || (n / kStampOffset) % 2 == 0 || n / kStampStep > 0xFFFFFFFFull)
    return decoded;
  decoded.kind = StampKind::Pair;
  decoded.pair = static_cast<uint32_t>(n / kStampStep);
  return decoded;
}

}  // namespace trdos
