// Arbitrary bytes as a BS-DOS image: opened as a volume, every chain of the FAT
// walked strictly and leniently from every sector and read, every directory
// opened and its entries measured and read, every column value computed, and
// the FAT written back. Each input is tried twice: as it is, and shaped into a
// whole number of sectors (the count taken from its first two bytes) with the
// FAT checksum made right, so that the walks behind the checksum get explored.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bsdos/volume.h"
#include "common/wdx.h"
#include "parvel_wdx/content_fields.h"

using namespace parvel;

namespace {

using namespace bsdos;

// Keeps one input's work bounded: pathological images may hold millions of
// entry slots and chains of 2047 sectors.
constexpr uint32_t kMaxEntriesMeasured = 4096;
constexpr uint32_t kMaxBytesRead = 8u << 20;

void Check(bool condition) {
  if (!condition) abort();
}

void Columns(const std::vector<uint8_t>& image) {
  for (int maxlen : {27, 28, 0}) {
    for (int field = -1; field <= parvel::kFieldCount; ++field) {
      // Exactly the buffer the host would offer, so that ASan sees any overrun.
      std::vector<uint8_t> value(static_cast<size_t>(maxlen > 8 ? maxlen : 8));
      int result = parvel::ContentFieldValue(image.data(), image.size(), field, value.data(), maxlen);
      Check(result == ft_nosuchfield || result == ft_numeric_32 || result == ft_numeric_64 ||
            result == ft_string);
      if (result == ft_string) Check(memchr(value.data(), 0, static_cast<size_t>(maxlen)) != nullptr);
      if (result == ft_numeric_32 && field >= 2) {
        // Counted over the FAT's entries: at most 512 per part the boot sector names.
        int32_t n;
        memcpy(&n, value.data(), 4);
        Check(n >= 0 && n <= static_cast<int32_t>(Fat::PartsOf(image.data()) * Fat::kEntriesPerPart));
      }
    }
  }
}

// Reads at most `limit` bytes in pieces of changing size, so that pieces
// start and end anywhere in a sector.
uint32_t ReadAll(ChainReader& reader, uint32_t limit) {
  static uint8_t buffer[3000];
  uint32_t total = 0;
  while (total < limit) {
    uint32_t piece = sizeof buffer - total % 997;
    if (piece > limit - total) piece = limit - total;
    uint32_t got = readChain(reader, buffer, piece);
    Check(got <= piece);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void Chains(const Volume& volume, uint32_t& budget) {
  // A chain stays inside the sectors that both the image and the FAT have.
  uint32_t limit = AddressableSectors(volume);
  uint32_t imageBytes = limit * kSectorSize;
  for (uint32_t first = 0; first <= volume.sectorCount + 1; ++first) {
    for (bool whole : {false, true}) {
      ChainReader reader;
      if (measureStrict(reader, volume, first, whole).ok()) {
        Check(reader.length <= imageBytes && first != 0 && first < limit);
        uint32_t wanted = budget < 2100 ? budget : 2100;
        uint32_t read = ReadAll(reader, wanted);
        Check(read == (reader.length < wanted ? reader.length : wanted));
        budget -= read;
      }
    }
    ChainReader lenient;
    Check(measureLenient(lenient, volume, first).ok());
    Check(lenient.length <= imageBytes);
    uint32_t read = ReadAll(lenient, budget);
    Check(read == (lenient.length < budget ? lenient.length : budget));
    budget -= read;
  }
  ChainReader far;
  Check(measureStrict(far, volume, kSectorMask, false).failed());
}

void Directories(const Volume& volume, uint32_t& budget) {
  uint32_t measured = 0;
  for (uint32_t d = 0; d < DirTable::kDirectories; ++d) {
    for (bool deleted : {false, true}) {
      ChainReader reader;
      if (openDirectory(reader, volume, d, deleted).failed()) continue;
      Check(reader.position == kRecordSize && reader.length % kSectorSize == 0);
      while (const uint8_t* entry = NextDirEntry(reader)) {
        Check(entry >= volume.image && entry + kRecordSize <= volume.image + volume.imageSize);
        uint32_t date = entryDateTime(entry);
        Check((date & 0x1F) <= 29 && ((date >> 5) & 0x3F) <= 59 && ((date >> 11) & 0x1F) <= 23);
        Check(((date >> 16) & 0x1F) >= 1 && ((date >> 21) & 0xF) >= 1 && ((date >> 21) & 0xF) <= 12);
        if (++measured > kMaxEntriesMeasured) return;
        int32_t length = FileEntryLength(volume, entry);
        Check(length >= -1 && length <= static_cast<int32_t>(volume.imageSize));
        ChainReader data;
        if (OpenFileData(data, volume, entry).ok()) {
          Check(static_cast<int32_t>(data.length) == length);
          budget -= ReadAll(data, budget);
        }
      }
    }
  }
}

// When the FAT's sectors (the parts it has, in both copies) cannot overwrite
// one another or the boot sector, a written-back FAT must open again, one
// write later, and the image's other sectors must be as they were.
void WriteBack(std::vector<uint8_t>& image, Volume& volume) {
  const uint32_t parts = volume.fatSectorCount;
  Check(parts >= 1 && parts <= Fat::kParts && volume.fatByteCount == parts * Fat::kPartBytes);
  auto sectorOf = [&](uint32_t a) { return a < parts ? volume.fatCopy1Sectors[a] : volume.fatCopy2Sectors[a - parts]; };
  bool separate = true;
  for (uint32_t a = 0; a < 2 * parts; ++a) {
    if (sectorOf(a) == 0) separate = false;
    for (uint32_t b = a + 1; b < 2 * parts; ++b)
      if (sectorOf(a) == sectorOf(b) && b != a + parts) separate = false;
  }
  const std::vector<uint8_t> before = image;
  uint8_t counter = volume.fat[Fat::kWriteCounter];
  writeBackFat(volume);
  if (!separate) return;
  Volume again;
  Check(openVolume(again, image.data(), image.size(), false).ok());
  Check(again.fat[Fat::kWriteCounter] == static_cast<uint8_t>(counter + 1));
  Check(memcmp(again.fat, volume.fat, Fat::kBytes) == 0);
  for (uint32_t sector = 0; sector < volume.sectorCount; ++sector) {
    bool written = false;
    for (uint32_t a = 0; a < 2 * parts; ++a) written = written || sectorOf(a) == sector;
    if (!written)
      Check(memcmp(&image[size_t{sector} * kSectorSize], &before[size_t{sector} * kSectorSize], kSectorSize) == 0);
  }
}

void Exercise(std::vector<uint8_t>& image) {
  Columns(image);
  for (bool checkTable : {true, false}) {
    Volume volume;
    if (openVolume(volume, image.data(), image.size(), checkTable).failed()) continue;
    Check(volume.sectorCount * kSectorSize == image.size());
    uint32_t budget = kMaxBytesRead;
    Chains(volume, budget);
    Directories(volume, budget);
    if (!checkTable) WriteBack(image, volume);
  }
}

// Makes fatChecksum agree with FAT copy 1 where the boot sector allows; parts
// that share a sector with part 1 may need a second round.
void FixChecksum(std::vector<uint8_t>& image) {
  uint32_t sectors = static_cast<uint32_t>(image.size() / kSectorSize);
  const uint8_t* boot = image.data();
  for (int round = 0; round < 3; ++round) {
    uint32_t parts = Fat::PartsNamed(boot);
    uint8_t fat[Fat::kBytes];
    for (uint32_t part = 0; part < parts; ++part) {
      uint32_t sector = BootSector::FatCopy1Sector(boot, part);
      if (sector >= sectors) return;
      memcpy(fat + part * Fat::kPartBytes, &image[size_t{sector} * kSectorSize], Fat::kPartBytes);
    }
    image[size_t{BootSector::FatCopy1Sector(boot, 0)} * kSectorSize + Fat::kChecksum] =
        Fat::Checksum(fat, parts * Fat::kPartBytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> raw(data, data + size);
  Exercise(raw);
  if (size < 2) return 0;
  uint32_t sectors = 1 + (GetU16(data) % kMaxSectors);
  std::vector<uint8_t> shaped(size_t{sectors} * kSectorSize, 0);
  memcpy(shaped.data(), data + 2, size - 2 < shaped.size() ? size - 2 : shaped.size());
  FixChecksum(shaped);
  Exercise(shaped);
  return 0;
}
