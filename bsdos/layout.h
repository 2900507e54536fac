// The BS-DOS disk image (.mbd) on disk: every record the plug-ins read or write,
// described once. All numbers are little-endian; sector n starts at byte n * 1024.
//
// Image: a multiple of 1024 bytes, 1024 to 2,097,152 (at most 2048 sectors).
// Sector 0 is the BootSector; it is never allocated to files or directories.
#pragma once
#include <cstdint>

#include "common/bytes.h"
#include "common/naming_entry.h"

namespace bsdos {

constexpr uint32_t kSectorSize = 1024;
constexpr uint32_t kMaxImageSize = 2097152;
constexpr uint32_t kMaxSectors = kMaxImageSize / kSectorSize;  // 2048
constexpr uint16_t kSectorMask = 0x3FFF;                        // 14-bit sector numbers

// BootSector (sector 0). Other bytes are carried along unchanged.
//   offset  width  field
//   0x00    4      not interpreted (new images: 18 7E 80 02)
//   0x04    u16    trackCount         tracks per side
//   0x06    u16    sectorsPerTrack
//   0x08    u16    sideCount          (trackCount * sectorsPerTrack * sideCount: the
//                                      disk sector count, may be below the image's)
//   0x0A    u16    not interpreted (new images: 1)
//   0x0C    u16    dirTableSector     sector holding the DirTable
//   0x0E    u16    fatSectorCount     FAT length in sectors, 1..4 (= fatByteCount / 1024)
//   0x10    u16    fatByteCount       FAT length in bytes: 1024, 2048, 3072 or 4096
//   0x12    u16    fatCopy1Sectors[0] FAT part 1, copy 1
//   0x14    u16    fatCopy2Sectors[0] FAT part 1, copy 2
//   0x16    u8     not interpreted; real images carry any value here
//   0x17    u8     not interpreted (new images: 0xFF)
//   0x18    u16    not interpreted (new images: 30)
//   0x1A..0x1F u8  fatCopy1Sectors[1], fatCopy2Sectors[1], fatCopy1Sectors[2],
//                  fatCopy2Sectors[2], fatCopy1Sectors[3], fatCopy2Sectors[3]
//   0x20    6      not interpreted (new images: 00 01 01 00 00 00)
//   0x26    10     diskName
//   0x40    31     diskId
//   0x5F    u8     diskIdCheck        XOR of the 31 diskId bytes
struct BootSector {
  static constexpr uint32_t kTrackCount = 0x04;
  static constexpr uint32_t kSectorsPerTrack = 0x06;
  static constexpr uint32_t kSideCount = 0x08;
  static constexpr uint32_t kDirTableSector = 0x0C;
  static constexpr uint32_t kFatSectorCount = 0x0E;
  static constexpr uint32_t kFatByteCount = 0x10;
  static constexpr uint32_t kFatCopy1Part0 = 0x12;
  static constexpr uint32_t kFatCopy2Part0 = 0x14;
  static constexpr uint32_t kDiskName = 0x26;
  static constexpr uint32_t kDiskNameLength = 10;
  static constexpr uint32_t kDiskId = 0x40;
  static constexpr uint32_t kDiskIdLength = 31;
  static constexpr uint32_t kDiskIdCheck = 0x5F;

  // Parts 1..3 of each copy are single bytes (so those parts lie in sectors
  // 0..255): copy 1 at 0x1A, 0x1C, 0x1E and copy 2 at 0x1B, 0x1D, 0x1F. The
  // bytes of parts that a shorter FAT does not have are left over from other
  // layouts and mean nothing.
  static constexpr uint32_t FatCopy1PartOffset(uint32_t part) { return part == 0 ? kFatCopy1Part0 : 0x18 + 2 * part; }
  static constexpr uint32_t FatCopy2PartOffset(uint32_t part) { return part == 0 ? kFatCopy2Part0 : 0x19 + 2 * part; }
  static uint32_t FatCopy1Sector(const uint8_t* boot, uint32_t part) {
    return part == 0 ? GetU16(boot + kFatCopy1Part0) : boot[FatCopy1PartOffset(part)];
  }
  static uint32_t FatCopy2Sector(const uint8_t* boot, uint32_t part) {
    return part == 0 ? GetU16(boot + kFatCopy2Part0) : boot[FatCopy2PartOffset(part)];
  }
  static uint32_t DirTableSector(const uint8_t* boot) { return GetU16(boot + kDirTableSector); }
  static uint64_t DiskSectors(const uint8_t* boot) {
    return uint64_t{GetU16(boot + kTrackCount)} * GetU16(boot + kSectorsPerTrack) *
           GetU16(boot + kSideCount);
  }
};

// Fat: 1 to 4 parts of 1024 bytes (one per 512 sectors of disk, as BS-DOS
// formats it), kept twice. Read as u16 entries, 512 per part, entry i (from 1)
// is the FatEntry of sector i; a FAT of n parts describes sectors 0..512n-1 and
// no others. In place of entry 0:
//   byte 0  fatWriteCounter  +1 (mod 256) on every write-back
//   byte 1  fatChecksum      8-bit sum of FAT bytes 2..fatByteCount-1
// BS-DOS takes a disk's logical size from the first entry 0xFFFF, every later
// entry being 0xFFFF too (the end mark); a disk that fills its FAT therefore
// gives up its last entry.
struct Fat {
  static constexpr uint32_t kBytes = 4096;  // the longest FAT
  static constexpr uint32_t kParts = 4;
  static constexpr uint32_t kPartBytes = kBytes / kParts;
  static constexpr uint32_t kEntries = 2048;
  static constexpr uint32_t kEntriesPerPart = kPartBytes / 2;
  static constexpr uint32_t kWriteCounter = 0;
  static constexpr uint32_t kChecksum = 1;
  static constexpr uint32_t kSummedFrom = 2;

  // The number of parts that a boot sector's fatSectorCount and fatByteCount
  // give, or 0 when they disagree or lie outside 1..4.
  static uint32_t PartsOf(const uint8_t* boot) {
    uint32_t sectors = GetU16(boot + BootSector::kFatSectorCount);
    uint32_t bytes = GetU16(boot + BootSector::kFatByteCount);
    if (sectors < 1 || sectors > kParts || bytes != sectors * kPartBytes) return 0;
    return sectors;
  }
  // The parts the boot sector names for the FAT, all four when it names no
  // valid length: for checks that must not depend on a length not yet checked.
  static uint32_t PartsNamed(const uint8_t* boot) {
    uint32_t parts = PartsOf(boot);
    return parts != 0 ? parts : kParts;
  }
  // The checksum of a FAT `byteCount` bytes long.
  static uint8_t Checksum(const uint8_t* fat, uint32_t byteCount) {
    uint32_t sum = 0;
    for (uint32_t i = kSummedFrom; i < byteCount; ++i) sum += fat[i];
    return static_cast<uint8_t>(sum);
  }
};

// FatEntry (16 bits):
//   0x0000..0x7FFF  free (bit 15 clear; a deleted chain keeps its links below it)
//   0xC000..0xFFEF  in use, chain continues; bits 0..13 = next sector
//   0x8000..0xBFFF  in use, last sector; bits 0..13 = bytes used in it (1..1024,
//                   0x8400 a full sector; above 1024 the chain of a live file is invalid)
//   0xFFF0..0xFFFF  in use, not part of any chain (reserved, beyond the disk);
//                   neither free nor a chain member
struct FatEntry {
  static constexpr uint16_t kInUse = 0x8000;     // bit 15
  static constexpr uint16_t kContinues = 0x4000; // bit 14
  static constexpr uint16_t kReservedFrom = 0xFFF0;
  static constexpr uint16_t kReserved = 0xFFFF;
  static constexpr uint16_t kFullLastSector = 0x8400;
  static bool IsFree(uint16_t e) { return (e & kInUse) == 0; }
  static bool IsReserved(uint16_t e) { return e >= kReservedFrom; }
  static bool IsChainMember(uint16_t e) { return !IsFree(e) && !IsReserved(e); }
  static bool IsLast(uint16_t e) { return (e & kContinues) == 0; }
  static uint16_t Link(uint16_t e) { return e & kSectorMask; }  // next sector or byte count
};

// DirTable (sector dirTableSector): 256 DirDescriptor records, record d for
// directory number d.
struct DirTable {
  static constexpr uint32_t kDirectories = 256;
};

// DirDescriptor (4 bytes):
//   0  u8   0x80 when the directory exists, else 0
//   1  u8   nameCheck: XOR of bytes 6..15 of the directory's DirHeader
//   2  u16  bit 15 set when the directory exists; bits 0..13 first sector
// In a valid image bit 7 of byte 0 equals bit 15 of the word in every record.
struct DirDescriptor {
  static constexpr uint32_t kSize = 4;
  static constexpr uint32_t kCount = DirTable::kDirectories;
  static constexpr uint32_t kExists = 0;
  static constexpr uint32_t kNameCheck = 1;
  static constexpr uint32_t kFirstSector = 2;
  static constexpr uint8_t kExistsMark = 0x80;
  static constexpr uint16_t kExistsBit = 0x8000;
  // A directory exists when byte 0 is exactly 0x80 and bit 15 of the word is set.
  static bool Exists(const uint8_t* d) {
    return d[kExists] == kExistsMark && (GetU16(d + kFirstSector) & kExistsBit) != 0;
  }
  static bool BitsAgree(const uint8_t* d) {
    return ((d[kExists] & 0x80) != 0) == ((GetU16(d + kFirstSector) & kExistsBit) != 0);
  }
  static uint16_t FirstSector(const uint8_t* d) { return GetU16(d + kFirstSector) & kSectorMask; }
  // The record of directory `d` in the bytes of the table's sector.
  static const uint8_t* In(const uint8_t* table, uint32_t d) { return table + d * kSize; }
};

// A directory's chain, read as whole sectors: the 32-byte DirHeader, then
// 32-byte FileEntry records (31 in the first sector, 32 in each further one).
// An all-zero slot is free. No record crosses a sector boundary. kRecordSize
// and the FileEntry record are described in common/naming_entry.h, next to the
// host names that are made of them.

// DirHeader (32 bytes):
//   0  u8   0x80
//   1  u32  dateTime   MS-DOS time (low 16 bits) and date (high 16 bits)
//   5  u8   parentDir  parent's number; its own number for a top-level directory
//   6  26   dirName    printable ASCII padded with spaces
struct DirHeader {
  static constexpr uint32_t kMark = 0;
  static constexpr uint8_t kMarkValue = 0x80;
  static constexpr uint32_t kDateTime = 1;
  static constexpr uint32_t kParentDir = 5;
  static constexpr uint32_t kDirName = 6;
  static constexpr uint32_t kDirNameLength = bsdos::kDirNameLength;
  static constexpr uint32_t kNameCheckLength = 10;  // bytes 6..15 feed nameCheck
};

// dateTime of a FileEntry or DirHeader: MS-DOS date << 16 | time
// (common/dos_time.h).

}  // namespace bsdos
