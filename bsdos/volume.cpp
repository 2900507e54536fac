/*
 * Opens a BS-DOS image held in memory, keeps a working copy of its FAT and reads sector chains
 * through ChainReader. openVolume has to succeed first, because it fills the FAT and the sector
 * counts on which the range checks rest. Reading then has two phases: measureStrict or
 * measureLenient walks the FAT to find a chain's length and sets the reader to its start, and the
 * read functions move through the data while Advance follows the links. openDirectory and
 * OpenFileData pick the walk that suits the record. FAT changes stay in the working copy until
 * writeBackFat stores them in the image.
 */
#include "bsdos/volume.h"

#include <cstring>

#include "bsdos/view.h"
#include "common/dos_time.h"
#include "common/fatal.h"
#include "common/heap.h"

namespace bsdos {
namespace {

// Sectors already walked in one chain: a loop is found the moment a sector
// comes round again.
class SectorSet {
 public:
  // One bit per sector: sector 10 is bit 2 of byte 1.
  bool Contains(uint32_t sector) const { return (bits_[Index(sector)] >> (sector % 8)) & 1; }
  void Add(uint32_t sector) { bits_[Index(sector)] |= static_cast<uint8_t>(1u << (sector % 8)); }

 private:
  static uint32_t Index(uint32_t sector) {
    // The measuring walks compare a sector with AddressableSectors before they ask, so a bad image
    // is refused there and does not end in this fatal error.
    if (sector >= kMaxSectors) FatalError("Index out of BitArray");
    return sector / 8;
  }
  uint8_t bits_[kMaxSectors / 8] = {};
};

// Does no range check: the caller must already know that the sector lies in the image.
const uint8_t* SectorAt(const Volume& volume, uint32_t sector) {
  return volume.image + size_t{sector} * kSectorSize;
}

// Leaves includeDeleted as it was, which is why openDirectory sets that field after measuring.
void StartAt(ChainReader& reader, const Volume& volume, uint32_t firstSector, uint32_t length,
             bool lenient) {
  reader.volume = &volume;
  reader.length = length;
  reader.lenient = lenient;
  reader.position = 0;
  reader.currentSector = static_cast<int32_t>(firstSector);
}

// False for a reader without a volume, for the -1 that marks no chain, and for a link past the
// addressable sectors.
bool InChain(const ChainReader& reader) {
  return reader.volume != nullptr && reader.currentSector >= 0 &&
         static_cast<uint32_t>(reader.currentSector) < AddressableSectors(*reader.volume);
}

// Moves the position on by `count` bytes, which must not cross a sector end,
// and follows the link when a whole sector has been read and more is to come.
void Advance(ChainReader& reader, uint32_t count) {
  reader.position += count;
  // At the end of the chain no link is followed, because the low bits of the last entry are a byte
  // count there. In a chain of 2048 bytes the link is taken at position 1024 but not at 2048.
  if (reader.position < reader.length && reader.position % kSectorSize == 0)
    reader.currentSector =
        FatEntry::Link(FatEntryOf(*reader.volume, static_cast<uint32_t>(reader.currentSector)));
}

}  // namespace

uint16_t FatEntryOf(const Volume& volume, uint32_t sector) {
  // The bound is the FAT's own length, not the size of the array, which has room for four parts
  // even when the disk has fewer.
  if (sector >= FatEntryCount(volume)) FatalError("Index out of FAT");
  return GetU16(volume.fat + 2 * sector);
}

void SetFatEntry(Volume& volume, uint32_t sector, uint16_t value) {
  if (sector >= FatEntryCount(volume)) FatalError("Index out of FAT");
  PutU16(volume.fat + 2 * sector, value);
}

const uint8_t* DescriptorOf(const Volume& volume, uint32_t d) {
  if (d >= DirTable::kDirectories) FatalError("Index out of DirTable");
  uint32_t tableSector = DirTableSectorOf(volume);
  // A volume opened without checkDirTable has not tested this sector number, so callers that can
  // meet such a volume must handle the null.
  if (tableSector >= volume.sectorCount) return nullptr;
  return DirDescriptor::In(SectorAt(volume, tableSector), d);
}

uint8_t* DescriptorOf(Volume& volume, uint32_t d) {
  return const_cast<uint8_t*>(DescriptorOf(static_cast<const Volume&>(volume), d));
}

Volume::~Volume() { TearDownVolume(*this); }

void TearDownVolume(Volume& volume) {
  // The list is the only owner. root and dirNodes merely point at nodes in it, so they are set to
  // null and not deleted.
  for (uint32_t i = 0; i < volume.nodes.Count(); ++i) Delete(volume.nodes.At(i));
  volume.nodes.Clear();
  volume.root = nullptr;
  for (DirNode*& node : volume.dirNodes) node = nullptr;
  volume.image = nullptr;
  volume.imageSize = volume.sectorCount = 0;
  volume.fatSectorCount = volume.fatByteCount = 0;
  memset(volume.fat, 0, sizeof volume.fat);
  memset(volume.fatCopy1Sectors, 0, sizeof volume.fatCopy1Sectors);
  memset(volume.fatCopy2Sectors, 0, sizeof volume.fatCopy2Sectors);
  volume.dataWriter = nullptr;
  volume.dataWriterContext = nullptr;
}

// Fields are filled while the checks go on, so a refused volume stays partly filled until
// TearDownVolume clears it.
Status openVolume(Volume& volume, uint8_t* image, uint64_t size, bool checkDirTable) {
  // The size comes first because the boot sector is read right after these checks, and the upper
  // bound is tested before the size is narrowed to 32 bits.
  if (size < kSectorSize) return Status::Refused(E_UNKNOWN_FORMAT, "image smaller than a sector");
  if (size % kSectorSize != 0) return Status::Refused(E_UNKNOWN_FORMAT, "image not whole sectors");
  if (size > kMaxImageSize) return Status::Refused(E_UNKNOWN_FORMAT, kLargerThanAnyDisk);
  volume.image = image;
  volume.imageSize = static_cast<uint32_t>(size);
  volume.sectorCount = volume.imageSize / kSectorSize;
  const uint8_t* boot = image;
  for (uint32_t part = 0; part < Fat::kParts; ++part) {
    volume.fatCopy1Sectors[part] = BootSector::FatCopy1Sector(boot, part);
    volume.fatCopy2Sectors[part] = BootSector::FatCopy2Sector(boot, part);
  }

  // The length is checked after the locations; until then every part named
  // by a length that is not valid must lie in the image, so that the order of
  // the refusals stays what it is for the FAT of four parts.
  uint32_t parts = Fat::PartsNamed(boot);
  for (uint32_t part = 0; part < parts; ++part) {
    // Copy 2 must be addressable, as the write-back stores it, but is never read.
    if (volume.fatCopy1Sectors[part] >= volume.sectorCount ||
        volume.fatCopy2Sectors[part] >= volume.sectorCount)
      return Status::Refused(E_BAD_ARCHIVE, "FAT part outside the image");
    memcpy(volume.fat + part * Fat::kPartBytes, SectorAt(volume, volume.fatCopy1Sectors[part]),
           Fat::kPartBytes);
  }

  if (Fat::PartsOf(boot) == 0) return Status::Refused(E_UNKNOWN_FORMAT, "FAT length not one to four sectors");
  if (BootSector::DiskSectors(boot) == 0) return Status::Refused(E_UNKNOWN_FORMAT, "disk of no sectors");
  // FatEntryCount and AddressableSectors depend on these two, so no chain can be walked before
  // this point. Three parts give 3 * 512 = 1536 entries.
  volume.fatSectorCount = parts;
  volume.fatByteCount = parts * Fat::kPartBytes;
  memset(volume.fat + volume.fatByteCount, 0, Fat::kBytes - volume.fatByteCount);

  if (Fat::Checksum(volume.fat, volume.fatByteCount) != volume.fat[Fat::kChecksum])
    return Status::Refused(E_BAD_DATA, "FAT checksum wrong");

  if (checkDirTable) {
    // The table must lie on the disk the FAT describes: a table in a sector
    // without a FAT entry is a geometry that contradicts itself.
    if (DirTableSectorOf(volume) >= AddressableSectors(volume))
      return Status::Refused(E_BAD_ARCHIVE, "directory table outside the FAT's disk");
    // The test above makes DescriptorOf return non-null here, since the addressable sectors never
    // exceed sectorCount.
    for (uint32_t d = 0; d < DirTable::kDirectories; ++d)
      if (!DirDescriptor::BitsAgree(DescriptorOf(volume, d)))
        return Status::Refused(E_BAD_ARCHIVE, "directory descriptor's bits disagree");
  }
  return Status::Success();
}

void writeBackFat(Volume& volume) {
  // The counter is a byte of the FAT itself, so it is raised before the checksum is taken. It
  // wraps from 255 to 0.
  ++volume.fat[Fat::kWriteCounter];
  volume.fat[Fat::kChecksum] = Fat::Checksum(volume.fat, volume.fatByteCount);
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part) {
    const uint8_t* from = volume.fat + part * Fat::kPartBytes;
    memcpy(volume.image + size_t{volume.fatCopy1Sectors[part]} * kSectorSize, from, Fat::kPartBytes);
    memcpy(volume.image + size_t{volume.fatCopy2Sectors[part]} * kSectorSize, from, Fat::kPartBytes);
  }
}

Status measureStrict(ChainReader& reader, const Volume& volume, uint32_t firstSector,
                     bool wholeSectors) {
  // Only the FAT is read here, not the data. Three sectors whose last entry claims 100 bytes give
  // 2 * 1024 + 100 = 2148, or 3072 with wholeSectors.
  SectorSet visited;
  uint32_t length = 0;
  uint32_t sector = firstSector;
  uint32_t limit = AddressableSectors(volume);
  for (;;) {
    // The number is tested before its entry is fetched, because FatEntryOf is fatal out of range
    // and a damaged image must end in a refusal.
    if (sector == 0) return Status::Refused(E_BAD_ARCHIVE, "chain reaches sector 0");
    if (sector >= limit) return Status::Refused(E_BAD_ARCHIVE, "chain leaves the disk");
    uint16_t entry = FatEntryOf(volume, sector);
    if (FatEntry::IsReserved(entry) || FatEntry::IsFree(entry))
      return Status::Refused(E_BAD_ARCHIVE, "chain reaches a free or reserved sector");
    if (FatEntry::IsLast(entry)) {
      uint32_t used = FatEntry::Link(entry);
      if (wholeSectors) {
        used = kSectorSize;
      } else if (used > kSectorSize) {
        return Status::Refused(E_BAD_ARCHIVE, "last sector holds more than a sector");
      }
      // The reader is set only on success; a refused chain leaves it untouched.
      StartAt(reader, volume, firstSector, length + used, false);
      return Status::Success();
    }
    if (visited.Contains(sector)) return Status::Refused(E_BAD_ARCHIVE, "chain loops");
    visited.Add(sector);
    length += kSectorSize;
    sector = FatEntry::Link(entry);
  }
}

Status measureLenient(ChainReader& reader, const Volume& volume, uint32_t firstSector) {
  SectorSet visited;
  uint32_t length = 0;
  uint32_t limit = AddressableSectors(volume);
  // There is no test for free entries, as a deleted chain consists of them. A loop keeps what was
  // counted so far: 5, 9, 5 gives 2048 bytes, each sector counted once.
  for (uint32_t sector = firstSector; sector != 0 && sector < limit;) {
    uint16_t entry = FatEntryOf(volume, sector);
    if (FatEntry::IsLast(entry)) {
      uint32_t used = FatEntry::Link(entry);
      // A count larger than a sector is cut to a full sector here, where the strict walk refuses
      // it.
      length += used < kSectorSize ? used : kSectorSize;
      break;
    }
    if (visited.Contains(sector)) break;
    visited.Add(sector);
    length += kSectorSize;
    sector = FatEntry::Link(entry);
  }
  StartAt(reader, volume, firstSector, length, true);
  return Status::Success();
}

uint32_t readChain(ChainReader& reader, void* buffer, uint32_t count) {
  // A position past the length counts as nothing left; the plain subtraction would wrap to a huge
  // number.
  uint32_t left = reader.length > reader.position ? reader.length - reader.position : 0;
  uint32_t wanted = count < left ? count : left;
  auto* to = static_cast<uint8_t*>(buffer);
  uint32_t copied = 0;
  // The measuring walk vouched for every sector up to `length`; the check keeps
  // a reader that was never measured, or a FAT changed since, inside the image.
  while (copied < wanted && InChain(reader)) {
    uint32_t offset = reader.position % kSectorSize;
    uint32_t piece = kSectorSize - offset;
    // A piece ends at the sector's end or at the last wanted byte. 500 bytes from position 900
    // come as 124 from this sector and 376 from the next.
    if (piece > wanted - copied) piece = wanted - copied;
    memcpy(to + copied,
           SectorAt(*reader.volume, static_cast<uint32_t>(reader.currentSector)) + offset, piece);
    copied += piece;
    Advance(reader, piece);
  }
  return copied;
}

// The returned bytes count as read. For a chain 7, 8, 12 of 2148 bytes the first call gives 2048
// bytes from sector 7 on, and the second gives 100 from sector 12.
uint32_t ReadChainRun(ChainReader& reader, const uint8_t** bytes) {
  uint32_t left = reader.length > reader.position ? reader.length - reader.position : 0;
  if (left == 0 || !InChain(reader)) return 0;
  uint32_t sector = static_cast<uint32_t>(reader.currentSector);
  *bytes = SectorAt(*reader.volume, sector) + reader.position % kSectorSize;
  uint32_t count = 0;
  for (;;) {
    uint32_t piece = kSectorSize - reader.position % kSectorSize;
    if (piece > left - count) piece = left - count;
    count += piece;
    Advance(reader, piece);
    // Advance has followed the link: the run goes on only into the next sector.
    if (count == left || !InChain(reader) || static_cast<uint32_t>(reader.currentSector) != sector + 1) break;
    ++sector;
  }
  return count;
}

Status openDirectory(ChainReader& reader, const Volume& volume, uint32_t dirNumber,
                     bool includeDeleted) {
  // Checked here as well: a volume opened without the directory-table check
  // (templates) has not looked at this sector number.
  const uint8_t* descriptor = DescriptorOf(volume, dirNumber);
  if (descriptor == nullptr) return Status::Refused(E_BAD_ARCHIVE, kTableOutsideImage);
  if (!DirDescriptor::Exists(descriptor)) return Status::Refused(E_BAD_ARCHIVE, "directory does not exist");
  uint32_t firstSector = DirDescriptor::FirstSector(descriptor);
  // measureStrict would refuse this too; the separate test gives the refusal its own text.
  if (firstSector >= AddressableSectors(volume)) return Status::Refused(E_BAD_ARCHIVE, kDirectoryOutsideDisk);
  Status measured = measureStrict(reader, volume, firstSector, true);
  if (measured.failed()) return measured;
  reader.includeDeleted = includeDeleted;
  uint8_t header[kRecordSize];
  // The header's bytes are not used. Reading them moves the reader on, so that NextDirRecord
  // begins with the first file slot.
  if (readChain(reader, header, kRecordSize) != kRecordSize)
    return Status::Refused(E_BAD_ARCHIVE, "directory shorter than its header");
  return Status::Success();
}

const uint8_t* NextDirRecord(ChainReader& reader) {
  // The length is tested first, because the subtraction would wrap for a chain shorter than one
  // record.
  if (reader.length < kRecordSize || reader.position > reader.length - kRecordSize ||
      !InChain(reader))
    return nullptr;
  // Records are 32-byte aligned in whole sectors, so one never crosses a sector end.
  const uint8_t* record = SectorAt(*reader.volume, static_cast<uint32_t>(reader.currentSector)) +
                          reader.position % kSectorSize;
  // The record's address is taken before this step, since Advance may move currentSector to the
  // next sector.
  Advance(reader, kRecordSize);
  return record;
}

const uint8_t* NextDirEntry(ChainReader& reader) {
  // A free slot is skipped and does not end the walk, so entries behind it are still found.
  while (const uint8_t* record = NextDirRecord(reader)) {
    if (FileEntry::IsLive(record)) return record;
    if (reader.includeDeleted && !FileEntry::IsFreeSlot(record)) return record;
  }
  return nullptr;
}

Status OpenFileData(ChainReader& reader, const Volume& volume, const uint8_t* fileEntry) {
  // Decided before the first sector is looked at: createFile stores sector 0 for an empty file,
  // which measureStrict would refuse. Otherwise the reader's length comes from the FAT chain, not
  // from this field.
  if (GetU32(fileEntry + FileEntry::kDataLength) == 0) {
    StartAt(reader, volume, 0, 0, !FileEntry::IsLive(fileEntry));
    // Replaces the 0 set by StartAt, since InChain would accept sector 0 as part of a chain.
    reader.currentSector = -1;
    return Status::Success();
  }
  uint32_t firstSector = GetU16(fileEntry + FileEntry::kFirstSector) & kSectorMask;
  if (FileEntry::IsLive(fileEntry)) return measureStrict(reader, volume, firstSector, false);
  return measureLenient(reader, volume, firstSector);
}

int32_t FileEntryLength(const Volume& volume, const uint8_t* fileEntry) {
  ChainReader reader;
  if (OpenFileData(reader, volume, fileEntry).failed()) return -1;
  // The cast loses nothing: a chain has at most 4 * 512 = 2048 sectors, which is 2 MB.
  return static_cast<int32_t>(reader.length);
}

// entryDateTime reads both kinds of record at the FileEntry offset, so the build must stop if the
// two layouts ever differ.
static_assert(FileEntry::kDateTime == DirHeader::kDateTime, "one reader for both records");

uint32_t entryDateTime(const uint8_t* record) {
  return SanitiseDosTime(record != nullptr ? GetU32(record + FileEntry::kDateTime) : 0);
}

}  // namespace bsdos
