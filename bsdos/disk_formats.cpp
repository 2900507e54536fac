#include "bsdos/disk_formats.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/fatal.h"
#include "common/os.h"
#include "common/unique.h"

namespace bsdos {
namespace {

const DiskFormat kFormats[kDiskFormatCount] = {
    {82, 11, 2, 0, 1804, 1804, "82x11x2"},
    {82, 11, 2, 0, 2048, 1804, "82x11x2 (2.0Mb)"},
    {127, 8, 2, 0, 2032, 2032, "127x8x2"},
    {127, 8, 2, 0, 2048, 2032, "127x8x2 (2.0Mb)"},
    {93, 11, 2, 0, 2046, 2046, "93x11x2"},
    {93, 11, 2, 0, 2048, 2046, "93x11x2 (2.0Mb)"},
    {128, 8, 2, 0, 2048, 2048, "128x8x2"},
};

const char kTooSmall[] = "Template must contain at least a boot sector and FAT.";
const char kBadGeometry[] = "Invalid disk format (bad tracks*sectors*sides value)";
const char kImageBelowDisk[] = "Error IT02 (Invalid disk format)";
const char kUnusable[] = "Unusable template (template is corrupt)";

// Boot-sector values of a new image that the layout does not name.
constexpr uint8_t kBootStart[4] = {0x18, 0x7E, 0x80, 0x02};
constexpr uint32_t kBootWord0A = 0x0A;
constexpr uint32_t kBootByte16 = 0x16;
constexpr uint32_t kBootByte17 = 0x17;
constexpr uint32_t kBootWord18 = 0x18;
constexpr uint32_t kBootBytes20 = 0x20;
constexpr uint8_t kBootBytes20Value[6] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
constexpr char kNewDiskName[] = "DiskName";

// The fixed layout of a blank disk: FAT copies in sectors 2..5 and 6..9, the
// directory table in sector 10; sector 1 stays out of use.
constexpr uint32_t kBlankFatCopy1 = 2;
constexpr uint32_t kBlankFatCopy2 = 6;
constexpr uint32_t kBlankDirTable = 10;
constexpr uint32_t kBlankSystemSectors = 11;

uint8_t* SectorOf(uint8_t* image, uint32_t sector) { return image + size_t{sector} * kSectorSize; }

uint16_t TemplateEntry(const TemplateAnalysis& analysis, uint32_t sector) {
  return fatEntry(analysis.volume, sector);
}

bool IsFatSector(const Volume& volume, uint32_t sector) {
  for (uint32_t part = 0; part < Fat::kParts; ++part)
    if (volume.fatCopy1Sectors[part] == sector || volume.fatCopy2Sectors[part] == sector) return true;
  return false;
}

uint32_t DirTableSectorOf(const uint8_t* boot) { return GetU16(boot + BootSector::kDirTableSector); }

// The template's directory table is taken over even when no chain reaches it:
// without it the new image would lose the template's directories.
bool MustCopy(const TemplateAnalysis& analysis, uint32_t sector, bool withFatSectors) {
  if (sector >= analysis.volume.sectorCount) return false;
  if (FatEntry::IsChainMember(TemplateEntry(analysis, sector))) return true;
  if (sector == DirTableSectorOf(analysis.bytes)) return true;
  return withFatSectors && IsFatSector(analysis.volume, sector);
}

void CopyTemplateSector(const TemplateAnalysis& analysis, uint8_t* image, uint32_t sector) {
  memcpy(SectorOf(image, sector), analysis.bytes + size_t{sector} * kSectorSize, kSectorSize);
}

void FillSector(uint8_t* image, uint32_t sector, uint8_t value) {
  memset(SectorOf(image, sector), value, kSectorSize);
}

void FinishFat(uint8_t* fat) {
  fat[Fat::kWriteCounter] = 0;
  fat[Fat::kChecksum] = Fat::Checksum(fat);
}

// Stores a 4096-byte FAT into the parts of one copy, as the boot sector places them.
void StoreFatCopy(uint8_t* image, const uint32_t* sectors, const uint8_t* fat) {
  for (uint32_t part = 0; part < Fat::kParts; ++part)
    memcpy(SectorOf(image, sectors[part]), fat + part * Fat::kPartBytes, Fat::kPartBytes);
}

void GiveNewIdentity(uint8_t* image) {
  fillDiskId(image + BootSector::kDiskId);
  uint8_t check = 0;
  for (uint32_t i = 0; i < BootSector::kDiskIdLength; ++i) check ^= image[BootSector::kDiskId + i];
  image[BootSector::kDiskIdCheck] = check;
  image[kBootByte16] = 0;
}

void SetGeometry(uint8_t* boot, const DiskFormat& format) {
  PutU16(boot + BootSector::kTrackCount, format.trackCount);
  PutU16(boot + BootSector::kSectorsPerTrack, format.sectorsPerTrack);
  PutU16(boot + BootSector::kSideCount, format.sideCount);
}

}  // namespace

const char kFromTemplateCaption[] = "From template";

const DiskFormat* diskFormat(uint32_t formatNumber) {
  if (formatNumber < 1 || formatNumber > kDiskFormatCount) return nullptr;
  return &kFormats[formatNumber - 1];
}

Status analyseTemplate(TemplateAnalysis& analysis, const uint8_t* bytes, uint64_t size) {
  if (size < kSectorSize) return Status::Message(kTooSmall);
  analysis.bytes = bytes;
  analysis.size = size;
  // The volume only reads what it is given; the template stays read-only.
  Status opened = openVolume(analysis.volume, const_cast<uint8_t*>(bytes), size, false);
  if (opened.failed()) return opened;
  const Volume& volume = analysis.volume;

  uint32_t highest = 0;
  for (uint32_t part = 0; part < Fat::kParts; ++part) {
    if (volume.fatCopy1Sectors[part] > highest) highest = volume.fatCopy1Sectors[part];
    if (volume.fatCopy2Sectors[part] > highest) highest = volume.fatCopy2Sectors[part];
  }
  // The directory table is needed as much as the FAT; a table beyond the
  // template's sectors makes it unusable rather than an image that cannot open.
  uint32_t dirTable = DirTableSectorOf(bytes);
  if (dirTable < Fat::kEntries && dirTable > highest) highest = dirTable;
  analysis.firstReserved = Fat::kEntries;
  for (uint32_t sector = 1; sector < Fat::kEntries; ++sector) {
    uint16_t entry = fatEntry(volume, sector);
    if (FatEntry::IsChainMember(entry) && sector > highest) highest = sector;
    if (FatEntry::IsReserved(entry) && analysis.firstReserved == Fat::kEntries)
      analysis.firstReserved = sector;
  }
  analysis.minSectors = highest + 1;

  if (size >= kMaxImageSize) {
    analysis.templateSize = volume.sectorCount;
  } else {
    uint32_t sectors = analysis.firstReserved > analysis.minSectors ? analysis.firstReserved
                                                                    : analysis.minSectors;
    uint64_t disk = BootSector::DiskSectors(bytes);
    if (disk >= 1 && disk <= 65536 && disk > sectors) sectors = static_cast<uint32_t>(disk);
    analysis.templateSize = sectors;
  }
  return Status::Success();
}

Status checkTemplateWithFormat(TemplateAnalysis& analysis, const DiskFormat& format) {
  if (analysis.minSectors == 0 || analysis.firstReserved == 0) FatalError("error 711");
  uint64_t product = uint64_t{format.trackCount} * format.sectorsPerTrack * format.sideCount;
  if (product != format.diskSectors || format.diskSectors < 1 || format.diskSectors > kMaxSectors)
    return Status::Message(kBadGeometry);
  if (format.imageSectors < format.diskSectors) return Status::Message(kImageBelowDisk);
  if (format.diskSectors < analysis.minSectors) {
    char number[16];
    snprintf(number, sizeof number, "%u", analysis.minSectors);
    analysis.message.Clear();
    Status composed = analysis.message.Append("Choose disk format of at least ");
    KeepFirstFailure(composed, analysis.message.Append(number));
    KeepFirstFailure(composed, analysis.message.Append(" sectors\nto use this template."));
    if (composed.failed()) return composed;
    return Status::Message(analysis.message.CStr());
  }
  if (analysis.volume.sectorCount < analysis.minSectors) return Status::Message(kUnusable);
  return Status::Success();
}

Status checkTemplateAlone(TemplateAnalysis& analysis) {
  if (analysis.minSectors == 0 || analysis.firstReserved == 0) FatalError("error 711b");
  if (analysis.volume.sectorCount < analysis.minSectors) return Status::Message(kUnusable);
  // A geometry that claims more sectors than a FAT can describe cannot be laid
  // out: its FAT entries would lie beyond the table.
  if (analysis.templateSize > kMaxSectors) return Status::Message(kUnusable);
  return Status::Success();
}

uint32_t newImageBytes(const DiskFormat* format, const TemplateAnalysis& analysis) {
  return (format != nullptr ? format->imageSectors : analysis.templateSize) * kSectorSize;
}

void buildBlankImage(uint8_t* image, const DiskFormat& format) {
  if (format.imageSectors < kBlankSystemSectors) FatalError("error 612");
  if (format.imageSectors < format.diskSectors) FatalError("error 614");
  memset(image, 0, size_t{format.imageSectors} * kSectorSize);
  for (uint32_t sector = format.diskSectors; sector < format.imageSectors; ++sector)
    FillSector(image, sector, 0xFF);

  memcpy(image, kBootStart, sizeof kBootStart);
  SetGeometry(image, format);
  PutU16(image + kBootWord0A, 1);
  PutU16(image + BootSector::kDirTableSector, kBlankDirTable);
  PutU16(image + BootSector::kFatSectorCount, Fat::kParts);
  PutU16(image + BootSector::kFatByteCount, Fat::kBytes);
  uint32_t copy1[Fat::kParts], copy2[Fat::kParts];
  for (uint32_t part = 0; part < Fat::kParts; ++part) {
    copy1[part] = kBlankFatCopy1 + part;
    copy2[part] = kBlankFatCopy2 + part;
  }
  PutU16(image + BootSector::kFatCopy1Part0, static_cast<uint16_t>(copy1[0]));
  PutU16(image + BootSector::kFatCopy2Part0, static_cast<uint16_t>(copy2[0]));
  for (uint32_t part = 1; part < Fat::kParts; ++part) {
    image[BootSector::FatCopy1PartOffset(part)] = static_cast<uint8_t>(copy1[part]);
    image[BootSector::FatCopy2PartOffset(part)] = static_cast<uint8_t>(copy2[part]);
  }
  image[kBootByte17] = 0xFF;
  PutU16(image + kBootWord18, 30);
  memcpy(image + kBootBytes20, kBootBytes20Value, sizeof kBootBytes20Value);
  memcpy(image + BootSector::kDiskName, kNewDiskName, sizeof kNewDiskName - 1);

  // Sector 1 stays out of use; each FAT copy and the directory table are chains.
  uint8_t fat[Fat::kBytes] = {};
  for (uint32_t sector = format.diskSectors; sector < Fat::kEntries; ++sector)
    PutU16(fat + 2 * sector, FatEntry::kReserved);
  PutU16(fat + 2 * 1, 0xFF00);
  for (uint32_t part = 0; part < Fat::kParts; ++part) {
    bool last = part + 1 == Fat::kParts;
    PutU16(fat + 2 * copy1[part], last ? FatEntry::kFullLastSector : 0xC000 | (copy1[part] + 1));
    PutU16(fat + 2 * copy2[part], last ? FatEntry::kFullLastSector : 0xC000 | (copy2[part] + 1));
  }
  PutU16(fat + 2 * kBlankDirTable, FatEntry::kFullLastSector);
  FinishFat(fat);
  // Copy 2 stays zero: the write-back that ends every packing call stores both.
  StoreFatCopy(image, copy1, fat);

  GiveNewIdentity(image);
}

Status buildFromTemplateAndFormat(TemplateAnalysis& analysis, uint8_t* image,
                                  const DiskFormat& format) {
  Status checked = checkTemplateWithFormat(analysis, format);
  if (checked.failed()) return checked;
  memcpy(image, analysis.bytes, kSectorSize);
  SetGeometry(image, format);
  for (uint32_t sector = 1; sector < format.imageSectors; ++sector) {
    if (MustCopy(analysis, sector, false))
      CopyTemplateSector(analysis, image, sector);
    else
      FillSector(image, sector, sector >= format.diskSectors ? 0xFF : 0x00);
  }
  uint8_t fat[Fat::kBytes] = {};
  for (uint32_t sector = 1; sector < Fat::kEntries; ++sector) {
    uint16_t entry = 0;
    if (sector < analysis.minSectors)
      entry = TemplateEntry(analysis, sector);
    else if (sector >= format.diskSectors)
      entry = FatEntry::kReserved;
    PutU16(fat + 2 * sector, entry);
  }
  FinishFat(fat);
  StoreFatCopy(image, analysis.volume.fatCopy1Sectors, fat);
  StoreFatCopy(image, analysis.volume.fatCopy2Sectors, fat);
  GiveNewIdentity(image);
  return Status::Success();
}

Status buildFromTemplate(TemplateAnalysis& analysis, uint8_t* image) {
  Status checked = checkTemplateAlone(analysis);
  if (checked.failed()) return checked;
  memcpy(image, analysis.bytes, kSectorSize);
  for (uint32_t sector = 1; sector < analysis.templateSize; ++sector) {
    if (MustCopy(analysis, sector, true))
      CopyTemplateSector(analysis, image, sector);
    else
      FillSector(image, sector, FatEntry::IsReserved(TemplateEntry(analysis, sector)) ? 0xFF : 0x00);
  }
  // The FAT comes over with its sectors; only its write counter starts again.
  SectorOf(image, analysis.volume.fatCopy1Sectors[0])[Fat::kWriteCounter] = 0;
  GiveNewIdentity(image);
  return Status::Success();
}

void fillDiskId(uint8_t* field) {
  UniqueSource& source = TheUniqueSource();
  uint32_t step = (source.State() & 7) + 10;
  for (uint32_t at = 0; at < BootSector::kDiskIdLength; at += step) source.Stir(field + at, 1);
  source.StirWithTime();
  uint32_t at = 0;
  for (int i = 0; i < 7; ++i, at += 4) {
    PutU32(field + at, source.State());
    source.StirWithCounter(static_cast<uint8_t>(os::PerformanceCounter()));
  }
  uint32_t last = source.State();
  for (int i = 0; i < 3; ++i) field[at + i] = static_cast<uint8_t>(last >> (8 * i));
}

}  // namespace bsdos
