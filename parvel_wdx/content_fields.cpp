#include "parvel_wdx/content_fields.h"

#include <cstring>

#include "bsdos/volume.h"
#include "common/string.h"
#include "common/wdx.h"

namespace parvel {
namespace {

struct FieldDescription {
  const char* name;
  int type;
};

const FieldDescription kFields[kFieldCount] = {
    {"Image sectors", ft_numeric_32},    {"Disk sectors", ft_numeric_64},
    {"Used sectors", ft_numeric_32},     {"Free sectors", ft_numeric_32},
    {"Occupied sectors", ft_numeric_32}, {"Used bytes", ft_numeric_64},
    {"Free bytes", ft_numeric_64},       {"Format", ft_string},
};

enum Field { kImageSectors, kDiskSectors, kUsedSectors, kFreeSectors, kOccupiedSectors,
             kUsedBytes, kFreeBytes, kFormat };

// Copies `text` into a buffer of `room` bytes, cut to fit with its terminator.
void CopyCut(char* to, const char* text, int room) {
  if (room <= 0) return;
  size_t length = strlen(text);
  if (length > static_cast<size_t>(room - 1)) length = static_cast<size_t>(room - 1);
  memcpy(to, text, length);
  to[length] = 0;
}

int Put32(void* value, uint32_t number) {
  int32_t field = static_cast<int32_t>(number);
  memcpy(value, &field, sizeof field);
  return ft_numeric_32;
}

int Put64(void* value, uint64_t number) {
  int64_t field = static_cast<int64_t>(number);
  memcpy(value, &field, sizeof field);
  return ft_numeric_64;
}

// Sector 0, the boot sector, counts as used without a FAT entry; entries
// 0xFFF0..0xFFFF are neither used nor free, and neither are sectors the FAT
// has no entry for.
struct SectorCounts {
  uint32_t used = 1;
  uint32_t free = 0;
  uint32_t occupied = 1;  // 1 + the highest sector in use
};

SectorCounts CountSectors(const bsdos::Volume& volume) {
  SectorCounts counts;
  for (uint32_t sector = 1; sector < bsdos::FatEntryCount(volume); ++sector) {
    uint16_t entry = bsdos::FatEntryOf(volume, sector);
    if (bsdos::FatEntry::IsFree(entry)) {
      ++counts.free;
    } else if (!bsdos::FatEntry::IsReserved(entry)) {
      ++counts.used;
      counts.occupied = sector + 1;
    }
  }
  return counts;
}

char* AppendText(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

// "82*11*2", with " (2.0Mb)" for a 2 MiB image whose disk is smaller or
// larger, and " (?)" for any other image whose size is not the disk's.
int PutFormat(void* value, int maxlen, const uint8_t* boot, uint64_t size) {
  auto* text = static_cast<char*>(value);
  if (maxlen > 0) text[0] = 0;
  if (maxlen < kFormatMinBuffer) return ft_nosuchfield;
  char* at = text + WriteDecimal(text, GetU16(boot + bsdos::BootSector::kTrackCount));
  *at++ = '*';
  at += WriteDecimal(at, GetU16(boot + bsdos::BootSector::kSectorsPerTrack));
  *at++ = '*';
  at += WriteDecimal(at, GetU16(boot + bsdos::BootSector::kSideCount));
  if (size != bsdos::BootSector::DiskSectors(boot) * bsdos::kSectorSize)
    at = AppendText(at, size == bsdos::kMaxImageSize ? " (2.0Mb)" : " (?)");
  *at = 0;
  return ft_string;
}

}  // namespace

int ContentDetectString(char* detectString, int maxlen) {
  static const char kDetect[] = "EXT=\"MBD\"";
  if (maxlen > 0) detectString[0] = 0;
  if (maxlen >= static_cast<int>(sizeof kDetect)) memcpy(detectString, kDetect, sizeof kDetect);
  return 0;
}

int ContentSupportedField(int index, char* fieldName, char* units, int maxlen) {
  if (maxlen > 0) units[0] = 0;
  if (index < 0 || index >= kFieldCount) return ft_nomorefields;
  CopyCut(fieldName, kFields[index].name, maxlen);
  return kFields[index].type;
}

int ContentFieldValue(const uint8_t* bytes, uint64_t size, int index, void* value, int maxlen) {
  if (size > kMaxImageFileSize) return ft_fileerror;
  if (index == kImageSectors) {
    if (size < bsdos::kSectorSize || size % bsdos::kSectorSize != 0) return ft_nosuchfield;
    return Put32(value, static_cast<uint32_t>(size / bsdos::kSectorSize));
  }
  // Only read here: the volume is never written through. FAT part 1 of copy 2
  // is the 16-bit word at 0x14, as the packer plug-in reads it; byte 0x16 lies
  // outside it (converters leave values there on images that are sound).
  bsdos::Volume volume;
  if (bsdos::openVolume(volume, const_cast<uint8_t*>(bytes), size, false).failed())
    return ft_nosuchfield;
  switch (index) {
    case kDiskSectors: return Put64(value, bsdos::BootSector::DiskSectors(bytes));
    case kUsedSectors: return Put32(value, CountSectors(volume).used);
    case kFreeSectors: return Put32(value, CountSectors(volume).free);
    case kOccupiedSectors: return Put32(value, CountSectors(volume).occupied);
    case kUsedBytes: return Put64(value, uint64_t{CountSectors(volume).used} * bsdos::kSectorSize);
    case kFreeBytes: return Put64(value, uint64_t{CountSectors(volume).free} * bsdos::kSectorSize);
    case kFormat: return PutFormat(value, maxlen, bytes, size);
    default: return ft_nosuchfield;
  }
}

}  // namespace parvel
