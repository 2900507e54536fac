// How a TR-DOS file carries the two parameters of its tape header outside a
// tape: in a hobeta file's header, or in the creation time of a file extracted
// under its TR-DOS name (the parameter time stamp). Gostra writes and reads
// both; the viewer reads them to tell what a file holds.
//
// HobetaHeader (17 bytes; a hobeta file is this header, the payload, and zero
// bytes up to a multiple of 256):
//   0   8    name
//   8   u8   type character ('B' program, 'C' code, others as they come)
//   9   u16  start   (first TR-DOS parameter)
//   11  u16  length  (second TR-DOS parameter)
//   13  u16  padded payload length: byte 13 is 0, byte 14 the 256-byte sectors
//   15  u16  checksum: (sum of bytes 0..14) * 257 + 105, modulo 65536
#pragma once
#include <cstdint>

namespace trdos {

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

// The checksum of a hobeta header over its first 15 bytes.
uint16_t hobetaChecksum(const uint8_t* first15);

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

}  // namespace trdos
