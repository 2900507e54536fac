// The 32-byte BS-DOS directory entry (FileEntry), whose name and tape-style
// fields the host names carry, and the width of a directory's name. They are
// the part of the disk format that the support library's host names are made
// of, and the tape plug-in builds such entries too, so they are described here
// once; bsdos/layout.h describes the rest of the disk around them.
#pragma once
#include <cstdint>

namespace bsdos {

// Every record of a directory's chain (the DirHeader and each FileEntry).
constexpr uint32_t kRecordSize = 32;
// The dirName field of a DirHeader: printable ASCII padded with spaces.
constexpr uint32_t kDirNameLength = 26;

// FileEntry (32 bytes); bytes 0x05..0x15 have the shape of a tape header.
//   0x00  u8   status       live when (status & 0xCF) == 0x80; bits 4, 5 are
//                           attributes; deleted: bit 7 clear; new files 0xB0
//   0x01  u32  dateTime     as in the DirHeader
//   0x05  u8   fileType     new files 3
//   0x06  10   fileName     padded with spaces
//   0x10  u16  len          "<len>"; new files: low 16 bits of the data length
//   0x12  u16  start        "<start>"; new files 0x8000
//   0x14  u16  vars         "<vars>"; new files 0x8000
//   0x16  u16  body         "<body>"; new files 0
//   0x18  u32  dataLength   0: no data chain; otherwise as recorded (the length
//                           reported and extracted is the chain's)
//   0x1C  u8   flag         "<flag>"; new files 0xFF
//   0x1D  u8   attr         "<attr>"; new files 0
//   0x1E  u16  firstSector  bits 0..13, meaningful when dataLength != 0
struct FileEntry {
  static constexpr uint32_t kStatus = 0x00;
  static constexpr uint32_t kDateTime = 0x01;
  static constexpr uint32_t kFileType = 0x05;
  static constexpr uint32_t kFileName = 0x06;
  static constexpr uint32_t kFileNameLength = 10;
  static constexpr uint32_t kLen = 0x10;
  static constexpr uint32_t kStart = 0x12;
  static constexpr uint32_t kVars = 0x14;
  static constexpr uint32_t kBody = 0x16;
  static constexpr uint32_t kDataLength = 0x18;
  static constexpr uint32_t kFlag = 0x1C;
  static constexpr uint32_t kAttr = 0x1D;
  static constexpr uint32_t kFirstSector = 0x1E;
  static constexpr uint8_t kLiveMask = 0xCF;
  static constexpr uint8_t kLiveValue = 0x80;
  static constexpr uint8_t kDeletedClear = 0x80;  // the bit that deleting clears
  static constexpr uint8_t kNewFileStatus = 0xB0;
  static bool IsLive(const uint8_t* entry) { return (entry[kStatus] & kLiveMask) == kLiveValue; }
  static bool IsFreeSlot(const uint8_t* entry) {
    for (uint32_t i = 0; i < kRecordSize; ++i)
      if (entry[i] != 0) return false;
    return true;
  }
};

}  // namespace bsdos
