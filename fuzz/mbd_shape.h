// Fuzz input shaped into a BS-DOS image that gets past the opening checks, so
// that what lies behind them is explored: a whole number of sectors (the count
// taken from the first two bytes, the image from the rest), the existence bits
// of every descriptor made to agree, and the FAT checksum made right over the
// length the boot sector gives (one to four sectors).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "bsdos/layout.h"

namespace fuzzing {

using namespace bsdos;

// The existence bits of every descriptor made to agree, then the checksum of
// FAT copy 1 made right (twice over, as the table may share a FAT sector).
inline void Shape(std::vector<uint8_t>& image) {
  uint32_t sectors = static_cast<uint32_t>(image.size() / kSectorSize);
  uint8_t* boot = image.data();
  for (int round = 0; round < 3; ++round) {
    uint32_t table = GetU16(boot + BootSector::kDirTableSector);
    if (table < sectors) {
      for (uint32_t d = 0; d < DirTable::kDirectories; ++d) {
        uint8_t* descriptor = &image[size_t{table} * kSectorSize + d * DirDescriptor::kSize];
        uint16_t word = GetU16(descriptor + DirDescriptor::kFirstSector) & 0x7FFF;
        if (descriptor[DirDescriptor::kExists] & 0x80) word |= DirDescriptor::kExistsBit;
        PutU16(descriptor + DirDescriptor::kFirstSector, word);
      }
    }
    // Over the FAT's own length, whichever of the four it is.
    uint32_t parts = Fat::PartsNamed(boot);
    uint8_t fat[Fat::kBytes];
    bool inside = true;
    for (uint32_t part = 0; part < parts && inside; ++part) {
      uint32_t sector = BootSector::FatCopy1Sector(boot, part);
      inside = sector < sectors;
      if (inside) memcpy(fat + part * Fat::kPartBytes, &image[size_t{sector} * kSectorSize], Fat::kPartBytes);
    }
    if (!inside) return;
    image[size_t{BootSector::FatCopy1Sector(boot, 0)} * kSectorSize + Fat::kChecksum] =
        Fat::Checksum(fat, parts * Fat::kPartBytes);
  }
}


// Two bytes of sector count, then the image's bytes (cut or zero-padded).
inline std::vector<uint8_t> ShapedImage(const uint8_t* data, size_t size) {
  if (size < 2) return {};
  uint32_t sectors = 1 + (GetU16(data) % kMaxSectors);
  std::vector<uint8_t> shaped(size_t{sectors} * kSectorSize, 0);
  memcpy(shaped.data(), data + 2, size - 2 < shaped.size() ? size - 2 : shaped.size());
  Shape(shaped);
  return shaped;
}

}  // namespace fuzzing
