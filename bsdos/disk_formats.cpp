#include "bsdos/disk_formats.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/fatal.h"
#include "common/legacy_texts.h"
#include "common/os.h"
#include "common/unique.h"

namespace bsdos {
namespace {

// The high-density disks: FAT copies in sectors 2..5 and 6..9, the directory
// table in sector 10. The double-density disk as BS-DOS formats it: the
// directory table in sector 2, then FAT copy 1 and copy 2, a sector per part.
const DiskFormat kFormats[kDiskFormatCount] = {
    {82, 11, 2, 0, 1804, 1804, "82x11x2", 4, 10, 2, 6},
    {82, 11, 2, 0, 2048, 1804, "82x11x2 (2.0Mb)", 4, 10, 2, 6},
    {127, 8, 2, 0, 2032, 2032, "127x8x2", 4, 10, 2, 6},
    {127, 8, 2, 0, 2048, 2032, "127x8x2 (2.0Mb)", 4, 10, 2, 6},
    {93, 11, 2, 0, 2046, 2046, "93x11x2", 4, 10, 2, 6},
    {93, 11, 2, 0, 2048, 2046, "93x11x2 (2.0Mb)", 4, 10, 2, 6},
    {128, 8, 2, 0, 2048, 2048, "128x8x2", 4, 10, 2, 6},
    {80, 5, 2, 0, 800, 800, "80x5x2 (DD)", 2, 2, 3, 5},
};

const char kTooSmall[] = "Template must contain at least a boot sector and FAT.";
const char kBadGeometry[] = "Invalid disk format (bad tracks*sectors*sides value)";
const char kUnusable[] = "Unusable template (template is corrupt)";
const char kTemplateCutShort[] = "template ends before its system or data sectors";
const char kTemplateTableUnusable[] = "template's directory table beyond its FAT";

// Boot-sector values of a new image that the layout does not name.
constexpr uint8_t kBootStart[4] = {0x18, 0x7E, 0x80, 0x02};
constexpr uint32_t kBootWord0A = 0x0A;
constexpr uint32_t kBootByte16 = 0x16;
constexpr uint32_t kBootByte17 = 0x17;
constexpr uint32_t kBootWord18 = 0x18;
constexpr uint32_t kBootBytes20 = 0x20;
constexpr uint8_t kBootBytes20Value[6] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
constexpr char kNewDiskName[] = "DiskName";

// Sector 1 of a blank disk stays out of use.
constexpr uint16_t kOutOfUse = 0xFF00;

uint8_t* SectorOf(uint8_t* image, uint32_t sector) { return image + size_t{sector} * kSectorSize; }

uint16_t TemplateEntry(const TemplateAnalysis& analysis, uint32_t sector) {
  return FatEntryOf(analysis.volume, sector);
}

// Sectors beyond the template's FAT have no entry: they count as reserved.
bool IsReservedInTemplate(const TemplateAnalysis& analysis, uint32_t sector) {
  return sector >= FatEntryCount(analysis.volume) || FatEntry::IsReserved(TemplateEntry(analysis, sector));
}

bool IsFatSector(const Volume& volume, uint32_t sector) {
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part)
    if (volume.fatCopy1Sectors[part] == sector || volume.fatCopy2Sectors[part] == sector) return true;
  return false;
}

// The template's directory table is taken over even when no chain reaches it:
// without it the new image would lose the template's directories.
bool MustCopy(const TemplateAnalysis& analysis, uint32_t sector, bool withFatSectors) {
  if (sector >= analysis.volume.sectorCount) return false;
  if (sector < FatEntryCount(analysis.volume) && FatEntry::IsChainMember(TemplateEntry(analysis, sector)))
    return true;
  if (sector == BootSector::DirTableSector(analysis.bytes)) return true;
  return withFatSectors && IsFatSector(analysis.volume, sector);
}

// Lays out an image's sectors in order, each a copy of the template's sector
// of the same number or one byte value throughout, and puts them into the
// image in runs: through the writer when there is one, else into the memory.
class SectorRuns {
 public:
  SectorRuns(uint8_t* image, const ImageWriting& writing) : image_(image), writing_(writing) {}

  Status Copy(const TemplateAnalysis& analysis, uint32_t sector) {
    return Add(Run{sector, 1, analysis.bytes, 0});
  }
  Status Fill(uint32_t sector, uint8_t value) { return Add(Run{sector, 1, nullptr, value}); }
  // Puts the last run in; the memory may be written directly after it.
  Status Finish() {
    Status put = Put(pending_);
    pending_.count = 0;
    return put;
  }

 private:
  struct Run {
    uint32_t first, count;
    const uint8_t* from;  // the template's bytes, or null: `value` throughout
    uint8_t value;
  };

  Status Add(const Run& run) {
    const Run& last = pending_;
    if (last.count != 0 && last.first + last.count == run.first && last.from == run.from &&
        (run.from != nullptr || last.value == run.value)) {
      ++pending_.count;
      return Status::Success();
    }
    Status put = Put(pending_);
    pending_ = run;
    return put;
  }

  Status Put(const Run& run) {
    if (run.count == 0) return Status::Success();
    if (run.from == nullptr && run.value == 0 && writing_.start == ImageStart::kZeros) return Status::Success();
    if (writing_.writer == nullptr) {
      for (uint32_t sector = run.first; sector < run.first + run.count; ++sector) {
        if (run.from != nullptr)
          memcpy(SectorOf(image_, sector), run.from + size_t{sector} * kSectorSize, kSectorSize);
        else
          FillSector(SectorOf(image_, sector), run.value);
      }
      return Status::Success();
    }
    if (run.from != nullptr)
      return writing_.writer(writing_.context, run.first * kSectorSize, run.from + size_t{run.first} * kSectorSize,
                             run.count * kSectorSize);
    uint8_t filled[16 * kSectorSize];
    memset(filled, run.value, sizeof filled);
    for (uint32_t done = 0; done < run.count;) {
      uint32_t count = run.count - done < 16 ? run.count - done : 16;
      Status written = writing_.writer(writing_.context, (run.first + done) * kSectorSize, filled, count * kSectorSize);
      if (written.failed()) return written;
      done += count;
    }
    return Status::Success();
  }

  // Every byte of the sector becomes `value`; bytes that hold it already are
  // not written, so that memory which holds them is not made dirty.
  static void FillSector(uint8_t* bytes, uint8_t value) {
    for (uint32_t at = 0; at < kSectorSize; ++at) {
      if (bytes[at] != value) {
        memset(bytes + at, value, kSectorSize - at);
        return;
      }
    }
  }

  uint8_t* image_;
  const ImageWriting& writing_;
  Run pending_ = {0, 0, nullptr, 0};
};

// Lays out sectors `first` to `end` - 1 in order, `lay(runs, sector)` saying
// what each holds.
template <typename Lay>
Status LaySectors(uint8_t* image, const ImageWriting& writing, uint32_t first, uint32_t end, Lay lay) {
  SectorRuns runs(image, writing);
  for (uint32_t sector = first; sector < end; ++sector) {
    Status laid = lay(runs, sector);
    if (laid.failed()) return laid;
  }
  return runs.Finish();
}

void FinishFat(uint8_t* fat, uint32_t parts) {
  fat[Fat::kWriteCounter] = 0;
  fat[Fat::kChecksum] = Fat::Checksum(fat, parts * Fat::kPartBytes);
}

// Stores a FAT of `parts` parts into one copy, as the boot sector places them.
void StoreFatCopy(uint8_t* image, const uint32_t* sectors, const uint8_t* fat, uint32_t parts) {
  for (uint32_t part = 0; part < parts; ++part)
    memcpy(SectorOf(image, sectors[part]), fat + part * Fat::kPartBytes, Fat::kPartBytes);
}

// The end mark of a new disk that fills its FAT (`diskSectors` at least its
// entries): the last entry becomes 0xFFFF, unless it holds data the disk keeps.
void MarkFatEnd(uint8_t* fat, uint32_t parts, uint32_t diskSectors) {
  uint32_t last = parts * Fat::kEntriesPerPart - 1;
  if (diskSectors > last && FatEntry::IsFree(GetU16(fat + 2 * last))) PutU16(fat + 2 * last, FatEntry::kReserved);
}

// The smallest disk that BS-DOS gives a FAT of `parts` parts.
uint32_t SmallestDiskFor(uint32_t parts) { return (parts - 1) * Fat::kEntriesPerPart + 1; }

void GiveNewIdentity(uint8_t* image) {
  fillDiskId(image + BootSector::kDiskId);
  uint8_t check = 0;
  for (uint32_t i = 0; i < BootSector::kDiskIdLength; ++i) check ^= image[BootSector::kDiskId + i];
  image[BootSector::kDiskIdCheck] = check;
  image[kBootByte16] = 0;
}

// A directory table in a sector the FAT does not describe: an image made from
// such a template would be refused when it is opened for packing.
bool HasUsableDirTable(const TemplateAnalysis& analysis) {
  return BootSector::DirTableSector(analysis.bytes) < FatEntryCount(analysis.volume);
}

void SetGeometry(uint8_t* boot, const DiskFormat& format) {
  PutU16(boot + BootSector::kTrackCount, format.trackCount);
  PutU16(boot + BootSector::kSectorsPerTrack, format.sectorsPerTrack);
  PutU16(boot + BootSector::kSideCount, format.sideCount);
}

}  // namespace

const char kFromTemplateCaption[] = "From template";

const DiskFormat* DiskFormatOf(uint32_t formatNumber) {
  if (formatNumber < 1 || formatNumber > kDiskFormatCount) return nullptr;
  return &kFormats[formatNumber - 1];
}

Status analyseTemplate(TemplateAnalysis& analysis, const uint8_t* bytes, uint64_t size) {
  if (size < kSectorSize) return Status::Message(kTooSmall).Because("template smaller than a sector");
  analysis.bytes = bytes;
  analysis.size = size;
  // The volume only reads what it is given; the template stays read-only.
  Status opened = openVolume(analysis.volume, const_cast<uint8_t*>(bytes), size, false);
  if (opened.failed()) return opened;
  const Volume& volume = analysis.volume;

  uint32_t entries = FatEntryCount(volume);
  uint32_t highest = 0;
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part) {
    if (volume.fatCopy1Sectors[part] > highest) highest = volume.fatCopy1Sectors[part];
    if (volume.fatCopy2Sectors[part] > highest) highest = volume.fatCopy2Sectors[part];
  }
  // The directory table is needed as much as the FAT; a table beyond the
  // template's sectors makes it unusable rather than an image that cannot open.
  uint32_t dirTable = BootSector::DirTableSector(bytes);
  if (dirTable < entries && dirTable > highest) highest = dirTable;
  analysis.firstReserved = entries;
  for (uint32_t sector = 1; sector < entries; ++sector) {
    uint16_t entry = FatEntryOf(volume, sector);
    if (FatEntry::IsChainMember(entry) && sector > highest) highest = sector;
    if (FatEntry::IsReserved(entry) && analysis.firstReserved == entries)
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
  if (analysis.minSectors == 0 || analysis.firstReserved == 0) FatalError(legacy_text::kTemplateNotAnalysed);
  uint64_t product = uint64_t{format.trackCount} * format.sectorsPerTrack * format.sideCount;
  if (product != format.diskSectors || format.diskSectors < 1 || format.diskSectors > kMaxSectors)
    return Status::Message(kBadGeometry).Because("format's geometry contradicts itself");
  if (format.imageSectors < format.diskSectors)
    return Status::Message(legacy_text::kImageBelowDisk).Because("format's image smaller than its disk");
  // The new image keeps the template's FAT: a disk with a shorter FAT of its
  // own is too small for it.
  uint32_t needed = analysis.minSectors;
  if (format.fatSectorCount < analysis.volume.fatSectorCount) {
    uint32_t forFat = SmallestDiskFor(analysis.volume.fatSectorCount);
    if (forFat > needed) needed = forFat;
  }
  if (format.diskSectors < needed) {
    char number[16];
    snprintf(number, sizeof number, "%u", needed);
    analysis.message.Clear();
    Status composed = analysis.message.Append("Choose disk format of at least ");
    KeepFirstFailure(composed, analysis.message.Append(number));
    KeepFirstFailure(composed, analysis.message.Append(" sectors\nto use this template."));
    if (composed.failed()) return composed;
    return Status::Message(analysis.message.CStr()).Because("format smaller than the template needs");
  }
  if (analysis.volume.sectorCount < analysis.minSectors) return Status::Message(kUnusable).Because(kTemplateCutShort);
  if (!HasUsableDirTable(analysis)) return Status::Message(kUnusable).Because(kTemplateTableUnusable);
  return Status::Success();
}

Status checkTemplateAlone(TemplateAnalysis& analysis) {
  if (analysis.minSectors == 0 || analysis.firstReserved == 0) FatalError(legacy_text::kTemplateNotAnalysedForFormat);
  if (analysis.volume.sectorCount < analysis.minSectors) return Status::Message(kUnusable).Because(kTemplateCutShort);
  if (!HasUsableDirTable(analysis)) return Status::Message(kUnusable).Because(kTemplateTableUnusable);
  // A geometry that claims more sectors than a FAT can describe cannot be laid
  // out: its FAT entries would lie beyond the table.
  if (analysis.templateSize > kMaxSectors)
    return Status::Message(kUnusable).Because("template's geometry beyond any FAT");
  return Status::Success();
}

uint32_t NewImageBytes(const DiskFormat* format, const TemplateAnalysis& analysis) {
  return (format != nullptr ? format->imageSectors : analysis.templateSize) * kSectorSize;
}

Status buildBlankImage(uint8_t* image, const DiskFormat& format, const ImageWriting& writing) {
  const uint32_t parts = format.fatSectorCount;
  uint32_t copy1[Fat::kParts] = {}, copy2[Fat::kParts] = {};
  uint32_t systemEnd = format.dirTableSector + 1u;
  for (uint32_t part = 0; part < parts; ++part) {
    copy1[part] = format.fatCopy1Sector + part;
    copy2[part] = format.fatCopy2Sector + part;
    if (copy1[part] + 1 > systemEnd) systemEnd = copy1[part] + 1;
    if (copy2[part] + 1 > systemEnd) systemEnd = copy2[part] + 1;
  }
  if (parts < 1 || parts > Fat::kParts || format.imageSectors < systemEnd) FatalError(legacy_text::kFormatLayoutImpossible);
  if (format.imageSectors < format.diskSectors) FatalError(legacy_text::kFormatImageBelowDisk);
  Status filled = LaySectors(image, writing, 0, format.imageSectors, [&](SectorRuns& runs, uint32_t sector) {
    return runs.Fill(sector, sector >= format.diskSectors ? 0xFF : 0x00);
  });
  if (filled.failed()) return filled;

  memcpy(image, kBootStart, sizeof kBootStart);
  SetGeometry(image, format);
  PutU16(image + kBootWord0A, 1);
  PutU16(image + BootSector::kDirTableSector, format.dirTableSector);
  PutU16(image + BootSector::kFatSectorCount, static_cast<uint16_t>(parts));
  PutU16(image + BootSector::kFatByteCount, static_cast<uint16_t>(parts * Fat::kPartBytes));
  // The bytes of parts the FAT does not have stay zero.
  PutU16(image + BootSector::kFatCopy1Part0, static_cast<uint16_t>(copy1[0]));
  PutU16(image + BootSector::kFatCopy2Part0, static_cast<uint16_t>(copy2[0]));
  for (uint32_t part = 1; part < parts; ++part) {
    image[BootSector::FatCopy1PartOffset(part)] = static_cast<uint8_t>(copy1[part]);
    image[BootSector::FatCopy2PartOffset(part)] = static_cast<uint8_t>(copy2[part]);
  }
  image[kBootByte17] = 0xFF;
  PutU16(image + kBootWord18, 30);
  memcpy(image + kBootBytes20, kBootBytes20Value, sizeof kBootBytes20Value);
  memcpy(image + BootSector::kDiskName, kNewDiskName, sizeof kNewDiskName - 1);

  // Sector 1 stays out of use; each FAT copy and the directory table are chains.
  uint8_t fat[Fat::kBytes] = {};
  const uint32_t entries = parts * Fat::kEntriesPerPart;
  for (uint32_t sector = format.diskSectors; sector < entries; ++sector)
    PutU16(fat + 2 * sector, FatEntry::kReserved);
  PutU16(fat + 2 * 1, kOutOfUse);
  for (uint32_t part = 0; part < parts; ++part) {
    bool last = part + 1 == parts;
    PutU16(fat + 2 * copy1[part], last ? FatEntry::kFullLastSector : 0xC000 | (copy1[part] + 1));
    PutU16(fat + 2 * copy2[part], last ? FatEntry::kFullLastSector : 0xC000 | (copy2[part] + 1));
  }
  PutU16(fat + 2 * format.dirTableSector, FatEntry::kFullLastSector);
  MarkFatEnd(fat, parts, format.diskSectors);
  FinishFat(fat, parts);
  // Copy 2 stays zero: the write-back that ends every packing call stores both.
  StoreFatCopy(image, copy1, fat, parts);

  GiveNewIdentity(image);
  return Status::Success();
}

Status buildFromTemplateAndFormat(TemplateAnalysis& analysis, uint8_t* image, const DiskFormat& format,
                                  const ImageWriting& writing) {
  Status checked = checkTemplateWithFormat(analysis, format);
  if (checked.failed()) return checked;
  const Volume& volume = analysis.volume;
  memcpy(image, analysis.bytes, kSectorSize);
  SetGeometry(image, format);
  Status laid = LaySectors(image, writing, 1, format.imageSectors, [&](SectorRuns& runs, uint32_t sector) {
    return MustCopy(analysis, sector, false) ? runs.Copy(analysis, sector)
                                             : runs.Fill(sector, sector >= format.diskSectors ? 0xFF : 0x00);
  });
  if (laid.failed()) return laid;
  uint8_t fat[Fat::kBytes] = {};
  for (uint32_t sector = 1; sector < FatEntryCount(volume); ++sector) {
    uint16_t entry = 0;
    if (sector < analysis.minSectors)
      entry = TemplateEntry(analysis, sector);
    else if (sector >= format.diskSectors)
      entry = FatEntry::kReserved;
    PutU16(fat + 2 * sector, entry);
  }
  MarkFatEnd(fat, volume.fatSectorCount, format.diskSectors);
  FinishFat(fat, volume.fatSectorCount);
  StoreFatCopy(image, volume.fatCopy1Sectors, fat, volume.fatSectorCount);
  StoreFatCopy(image, volume.fatCopy2Sectors, fat, volume.fatSectorCount);
  GiveNewIdentity(image);
  return Status::Success();
}

Status buildFromTemplate(TemplateAnalysis& analysis, uint8_t* image, const ImageWriting& writing) {
  Status checked = checkTemplateAlone(analysis);
  if (checked.failed()) return checked;
  const Volume& volume = analysis.volume;
  memcpy(image, analysis.bytes, kSectorSize);
  Status laid = LaySectors(image, writing, 1, analysis.templateSize, [&](SectorRuns& runs, uint32_t sector) {
    return MustCopy(analysis, sector, true) ? runs.Copy(analysis, sector)
                                            : runs.Fill(sector, IsReservedInTemplate(analysis, sector) ? 0xFF : 0x00);
  });
  if (laid.failed()) return laid;
  // The FAT comes over with its sectors; its write counter starts again, and a
  // disk that fills it gets the end mark (in both copies, as they came).
  uint8_t fat[Fat::kBytes];
  memcpy(fat, volume.fat, sizeof fat);
  MarkFatEnd(fat, volume.fatSectorCount, analysis.templateSize);
  if (memcmp(fat, volume.fat, sizeof fat) != 0) {
    FinishFat(fat, volume.fatSectorCount);
    StoreFatCopy(image, volume.fatCopy1Sectors, fat, volume.fatSectorCount);
    StoreFatCopy(image, volume.fatCopy2Sectors, fat, volume.fatSectorCount);
  }
  SectorOf(image, volume.fatCopy1Sectors[0])[Fat::kWriteCounter] = 0;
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
