// New disk images: the eight formats, template analysis and its checks, and
// images built from a template alone or on a format, of every FAT length.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bsdos/disk_formats.h"
#include "bsdos/volume_write.h"
#include "common/bytes.h"
#include "parvel_wdx/content_fields.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"

using namespace parvel;

namespace {

using bsdos::DiskFormat;
using bsdos::TemplateAnalysis;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

constexpr uint32_t kSector = 1024;

std::vector<uint8_t> Blank(uint32_t formatNumber) {
  const DiskFormat* format = bsdos::DiskFormatOf(formatNumber);
  std::vector<uint8_t> image(size_t{format->imageSectors} * kSector, 0xA5);
  EXPECT_TRUE(bsdos::buildBlankImage(image.data(), *format).ok());
  return image;
}

std::string Text(Status status) { return status.message ? status.text() : ""; }

// What the content plug-in shows for an image (its column values).
struct Columns {
  int64_t imageSectors = -1, diskSectors = -1, freeSectors = -1;
  std::string format;
};

Columns ColumnsOf(const std::vector<uint8_t>& image) {
  Columns columns;
  int32_t value32 = 0;
  int64_t value64 = 0;
  char text[64] = {};
  if (parvel::ContentFieldValue(image.data(), image.size(), 0, &value32, 4) > 0) columns.imageSectors = value32;
  if (parvel::ContentFieldValue(image.data(), image.size(), 1, &value64, 8) > 0) columns.diskSectors = value64;
  if (parvel::ContentFieldValue(image.data(), image.size(), 3, &value32, 4) > 0) columns.freeSectors = value32;
  if (parvel::ContentFieldValue(image.data(), image.size(), 7, text, sizeof text) > 0) columns.format = text;
  return columns;
}

uint8_t DiskIdCheck(const std::vector<uint8_t>& image) {
  uint8_t check = 0;
  for (uint32_t i = 0; i < 31; ++i) check ^= image[0x40 + i];
  return check;
}

struct FormatCase {
  uint32_t number;
  uint32_t bytes;
  uint32_t diskSectors;
  const char* formatText;
  uint32_t fatSectors;
  uint32_t systemSectors;  // sectors 0..n-1 hold the boot sector, the FAT and the table
  uint32_t usable;         // sectors free for files: the disk's, less the FAT's last entry
};

TEST(BlankImage, EveryFormatOpensWithTheTablesGeometryAndFreeSpace) {
  const FormatCase cases[] = {
      {1, 1847296, 1804, "82*11*2", 4, 11, 1793},  {2, 2097152, 1804, "82*11*2 (2.0Mb)", 4, 11, 1793},
      {3, 2080768, 2032, "127*8*2", 4, 11, 2021},  {4, 2097152, 2032, "127*8*2 (2.0Mb)", 4, 11, 2021},
      {5, 2095104, 2046, "93*11*2", 4, 11, 2035},  {6, 2097152, 2046, "93*11*2 (2.0Mb)", 4, 11, 2035},
      {7, 2097152, 2048, "128*8*2", 4, 11, 2036},  {8, 819200, 800, "80*5*2", 2, 7, 793},
  };
  std::set<std::vector<uint8_t>> ids;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.number);
    std::vector<uint8_t> image = Blank(c.number);
    ASSERT_EQ(image.size(), c.bytes);
    bsdos::Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
    EXPECT_TRUE(bsdos::CheckWritable(volume).ok());
    EXPECT_EQ(volume.fatSectorCount, c.fatSectors);
    Columns columns = ColumnsOf(image);
    EXPECT_EQ(columns.imageSectors, c.bytes / kSector);
    EXPECT_EQ(columns.diskSectors, c.diskSectors);
    EXPECT_EQ(columns.freeSectors, c.usable);
    EXPECT_EQ(columns.format, c.formatText);
    // The FAT ends in 0xFFFF entries from the disk's end, or at least in its
    // last entry: the end mark BS-DOS finds the disk's size by.
    const uint32_t entries = 512 * c.fatSectors;
    for (uint32_t sector = 1; sector < entries; ++sector) {
      uint16_t entry = bsdos::FatEntryOf(volume, sector);
      if (sector < c.systemSectors) {
        EXPECT_TRUE(bsdos::FatEntry::IsChainMember(entry)) << sector;
      } else if (sector < c.systemSectors + c.usable) {
        EXPECT_EQ(entry, 0) << sector;
      } else {
        EXPECT_EQ(entry, 0xFFFF) << sector;
      }
    }
    for (size_t at = size_t{c.diskSectors} * kSector; at < image.size(); ++at)
      ASSERT_EQ(image[at], 0xFF) << "beyond the disk at " << at;
    EXPECT_EQ(image[0x5F], DiskIdCheck(image));
    EXPECT_EQ(image[0x16], 0);
    ids.insert(std::vector<uint8_t>(image.begin() + 0x40, image.begin() + 0x60));
  }
  EXPECT_EQ(ids.size(), 8u) << "every new image gets its own disk identifier";
}

TEST(BlankImage, TheDoubleDensityDiskIsLaidOutAsBsDosFormatsIt) {
  std::vector<uint8_t> image = Blank(8);
  EXPECT_EQ(GetU16(&image[0x04]), 80);
  EXPECT_EQ(GetU16(&image[0x06]), 5);
  EXPECT_EQ(GetU16(&image[0x08]), 2);
  EXPECT_EQ(GetU16(&image[0x0C]), 2) << "the directory table";
  EXPECT_EQ(GetU16(&image[0x0E]), 2);
  EXPECT_EQ(GetU16(&image[0x10]), 2048);
  EXPECT_EQ(GetU16(&image[0x12]), 3) << "copy 1, part 1";
  EXPECT_EQ(image[0x1A], 4) << "copy 1, part 2";
  EXPECT_EQ(GetU16(&image[0x14]), 5) << "copy 2, part 1";
  EXPECT_EQ(image[0x1B], 6) << "copy 2, part 2";
  for (uint32_t at : {0x1C, 0x1D, 0x1E, 0x1F}) EXPECT_EQ(image[at], 0) << "a part the FAT does not have: " << at;
  const uint16_t expected[] = {0, 0xFF00, 0x8400, 0xC004, 0x8400, 0xC006, 0x8400, 0};
  for (uint32_t sector = 1; sector < 8; ++sector)
    EXPECT_EQ(GetU16(&image[3 * kSector + 2 * sector]), expected[sector]) << sector;
  // The same disk as the test builder lays it out, apart from the identity,
  // FAT copy 2 (stored by the first write-back) and the left-over part bytes.
  std::vector<uint8_t> theirs = MbdBuilder(fixtures::kFormat80x5x2).Build();
  ASSERT_EQ(image.size(), theirs.size());
  for (size_t at = 0; at < image.size(); ++at) {
    if ((at >= 0x40 && at < 0x60) || (at >= 0x1C && at < 0x20) || (at >= 5 * kSector && at < 7 * kSector)) continue;
    ASSERT_EQ(image[at], theirs[at]) << "byte " << at;
  }
}

TEST(BlankImage, LaysOutWhatTheTestBuilderLaysOutApartFromIdentityAndTheSecondFatCopy) {
  // The builder of the test images is written independently from the same
  // layout; it differs in the identifier and in writing FAT copy 2 at once.
  std::vector<uint8_t> ours = Blank(2);
  std::vector<uint8_t> theirs = MbdBuilder(fixtures::kFormat82x11x2Big).Build();
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t at = 0; at < ours.size(); ++at) {
    if (at >= 0x40 && at < 0x60) continue;
    if (at >= 6 * kSector && at < 10 * kSector) {
      ASSERT_EQ(ours[at], 0) << at;
      continue;
    }
    ASSERT_EQ(ours[at], theirs[at]) << "byte " << at;
  }
}

TEST(FillDiskId, SuccessiveIdentifiersDiffer) {
  std::set<std::vector<uint8_t>> seen;
  uint8_t field[31] = {};
  for (int i = 0; i < 200; ++i) {
    bsdos::fillDiskId(field);
    seen.insert(std::vector<uint8_t>(field, field + 31));
  }
  EXPECT_EQ(seen.size(), 200u);
}

// A template: a small tree of directories and files on a disk of `format`.
MbdBuilder TreeTemplate(const fixtures::MbdFormat& format = fixtures::kFormat82x11x2) {
  MbdBuilder disk(format);
  disk.AddDirectory(0, "ROOT", 0);
  disk.AddDirectory(1, "GAMES", 0);
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  disk.AddFile(0, MbdFile{"README", data});
  disk.AddFile(1, MbdFile{"ELITE", std::vector<uint8_t>(5000, 0x42)});
  return disk;
}

// Every chain sector of the template holds the same bytes in the image.
void ExpectChainsCarriedOver(const std::vector<uint8_t>& templ, const std::vector<uint8_t>& image) {
  bsdos::Volume volume;
  std::vector<uint8_t> copy = templ;
  ASSERT_TRUE(bsdos::openVolume(volume, copy.data(), copy.size(), false).ok());
  for (uint32_t sector = 1; sector < bsdos::AddressableSectors(volume); ++sector) {
    if (!bsdos::FatEntry::IsChainMember(bsdos::FatEntryOf(volume, sector))) continue;
    bool isFat = false;
    for (uint32_t part = 0; part < volume.fatSectorCount; ++part)
      isFat |= volume.fatCopy1Sectors[part] == sector || volume.fatCopy2Sectors[part] == sector;
    if (isFat) continue;  // the FAT is rewritten
    ASSERT_EQ(0, memcmp(&templ[size_t{sector} * kSector], &image[size_t{sector} * kSector], kSector))
        << "sector " << sector;
  }
}

TEST(TemplateAnalysis, FindsTheHighestNeededSectorTheFirstReservedOneAndTheSize) {
  MbdBuilder disk = TreeTemplate();
  disk.SetFatEntry(1500, 0xC5DC);  // a chain member high up: 1500 -> 1500 (never walked)
  disk.SetFatEntry(1700, 0xFFF3);
  std::vector<uint8_t> image = disk.Build();
  image.resize(1501 * kSector);  // the file ends right after the highest used sector
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, image.data(), image.size()).ok());
  EXPECT_EQ(analysis.minSectors, 1501u);
  EXPECT_EQ(analysis.firstReserved, 1700u);
  EXPECT_EQ(analysis.templateSize, 1804u);  // raised to the template's geometry
}

TEST(TemplateAnalysis, RefusalsCarryTheirMessagesOrTheVolumesCode) {
  std::vector<uint8_t> tiny(1000, 0);
  TemplateAnalysis small;
  EXPECT_EQ(Text(bsdos::analyseTemplate(small, tiny.data(), tiny.size())),
            "Template must contain at least a boot sector and FAT.");

  std::vector<uint8_t> damaged = TreeTemplate().Build();
  damaged[2 * kSector + 1] ^= 0x5A;  // the FAT checksum no longer matches
  TemplateAnalysis broken;
  Status refused = bsdos::analyseTemplate(broken, damaged.data(), damaged.size());
  EXPECT_EQ(ToHostCode(refused), E_BAD_DATA);
  EXPECT_STREQ(refused.reason, "FAT checksum wrong");

  std::vector<uint8_t> text(4096, 'x');  // not an image at all
  TemplateAnalysis notImage;
  EXPECT_TRUE(bsdos::analyseTemplate(notImage, text.data(), text.size()).failed());
}

TEST(TemplateChecks, AFormatMustHoldTheTemplatesHighestSector) {
  MbdBuilder disk(fixtures::MbdFormat{128, 8, 2, 2048});
  disk.AddDirectory(0, "ROOT", 0);
  disk.SetFatEntry(2040, 0x8001);
  std::vector<uint8_t> image = disk.Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, image.data(), image.size()).ok());
  EXPECT_EQ(Text(bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(3))),
            "Choose disk format of at least 2041 sectors\nto use this template.");
  EXPECT_TRUE(bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(7)).ok());

  DiskFormat crooked = *bsdos::DiskFormatOf(7);
  crooked.sideCount = 1;
  EXPECT_EQ(Text(bsdos::checkTemplateWithFormat(analysis, crooked)),
            "Invalid disk format (bad tracks*sectors*sides value)");
  DiskFormat shortImage = *bsdos::DiskFormatOf(7);
  shortImage.imageSectors = 2000;
  EXPECT_EQ(Text(bsdos::checkTemplateWithFormat(analysis, shortImage)), "Error IT02 (Invalid disk format)");
}

TEST(TemplateChecks, UnusableTemplatesAreRefusedBeforeAnythingIsBuilt) {
  // The file ends before a sector that its FAT uses.
  MbdBuilder cut = TreeTemplate();
  cut.SetFatEntry(900, 0x8010);
  std::vector<uint8_t> truncated = cut.Build();
  truncated.resize(800 * kSector);
  // The geometry claims more sectors than a FAT describes (3 * 1000 * 1 > 2048).
  std::vector<uint8_t> huge = TreeTemplate(fixtures::MbdFormat{82, 11, 2, 1804}).Build();
  PutU16(&huge[0x04], 1000);
  PutU16(&huge[0x06], 3);
  PutU16(&huge[0x08], 1);

  const char* cutShort = "template ends before its system or data sectors";
  struct Case {
    std::vector<uint8_t>* bytes;
    const char* reason;
  } cases[] = {{&truncated, cutShort}, {&huge, "template's geometry beyond any FAT"}};
  for (const Case& c : cases) {
    TemplateAnalysis analysis;
    ASSERT_TRUE(bsdos::analyseTemplate(analysis, c.bytes->data(), c.bytes->size()).ok());
    std::vector<uint8_t> image(2097152, 0x77);
    Status refused = bsdos::buildFromTemplate(analysis, image.data());
    EXPECT_EQ(Text(refused), "Unusable template (template is corrupt)");
    EXPECT_STREQ(refused.reason, c.reason);
    EXPECT_EQ(image, std::vector<uint8_t>(2097152, 0x77)) << "nothing built";
  }
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, truncated.data(), truncated.size()).ok());
  Status refused = bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(1));
  EXPECT_EQ(Text(refused), "Unusable template (template is corrupt)");
  EXPECT_STREQ(refused.reason, cutShort);
}

TEST(TemplateImage, AloneKeepsTheTemplatesDirectoriesFilesAndFat) {
  MbdBuilder disk = TreeTemplate(fixtures::MbdFormat{82, 11, 2, 1804});
  std::vector<uint8_t> templ = disk.Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, templ.data(), templ.size()).ok());
  std::vector<uint8_t> image(bsdos::NewImageBytes(nullptr, analysis), 0xA5);
  ASSERT_EQ(image.size(), templ.size());
  ASSERT_TRUE(bsdos::buildFromTemplate(analysis, image.data()).ok());

  ExpectChainsCarriedOver(templ, image);
  // The directory table and the FAT come over as they were; only the identity,
  // byte 0x16 and the FAT's write counter are new.
  EXPECT_EQ(0, memcmp(&templ[10 * kSector], &image[10 * kSector], kSector));
  EXPECT_EQ(0, memcmp(&templ[2 * kSector + 1], &image[2 * kSector + 1], 4 * kSector - 1));
  EXPECT_EQ(image[2 * kSector], 0);
  EXPECT_NE(0, memcmp(&templ[0x40], &image[0x40], 31));
  EXPECT_EQ(image[0x5F], DiskIdCheck(image));
  bsdos::Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  EXPECT_EQ(ColumnsOf(image).freeSectors, ColumnsOf(templ).freeSectors);
}

TEST(TemplateImage, OnALargerFormatKeepsTheContentsAndFreesTheRestOfTheDisk) {
  std::vector<uint8_t> templ = TreeTemplate(fixtures::kFormatSmall).Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, templ.data(), templ.size()).ok());
  for (uint32_t number : {1u, 2u, 7u}) {
    SCOPED_TRACE(number);
    const DiskFormat& format = *bsdos::DiskFormatOf(number);
    std::vector<uint8_t> image(bsdos::NewImageBytes(&format, analysis), 0xA5);
    ASSERT_TRUE(bsdos::buildFromTemplateAndFormat(analysis, image.data(), format).ok());
    ExpectChainsCarriedOver(templ, image);
    bsdos::Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
    Columns columns = ColumnsOf(image);
    Columns before = ColumnsOf(templ);
    EXPECT_EQ(columns.diskSectors, format.diskSectors);
    // Everything the template did not use, up to the new disk's end, is free;
    // a disk that fills its FAT gives up the last entry to the end mark.
    int64_t endMark = format.diskSectors == 2048 ? 1 : 0;
    EXPECT_EQ(columns.freeSectors, int64_t(format.diskSectors) - (32 - before.freeSectors) - endMark);
    EXPECT_EQ(bsdos::FatEntryOf(volume, 2047), 0xFFFF);
    for (size_t at = size_t{format.diskSectors} * kSector; at < image.size(); ++at)
      ASSERT_EQ(image[at], 0xFF) << at;
    // Both FAT copies are written.
    EXPECT_EQ(0, memcmp(&image[2 * kSector], &image[6 * kSector], 4 * kSector));
  }
}

TEST(TemplateImage, TheDirectoryTableComesAlongEvenWhenNoChainReachesIt) {
  MbdBuilder disk = TreeTemplate();
  disk.SetFatEntry(10, 0);  // the table's sector marked free in the template
  std::vector<uint8_t> templ = disk.Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, templ.data(), templ.size()).ok());
  std::vector<uint8_t> alone(bsdos::NewImageBytes(nullptr, analysis));
  ASSERT_TRUE(bsdos::buildFromTemplate(analysis, alone.data()).ok());
  EXPECT_EQ(0, memcmp(&templ[10 * kSector], &alone[10 * kSector], kSector));
  const DiskFormat& format = *bsdos::DiskFormatOf(1);
  std::vector<uint8_t> onFormat(bsdos::NewImageBytes(&format, analysis));
  ASSERT_TRUE(bsdos::buildFromTemplateAndFormat(analysis, onFormat.data(), format).ok());
  EXPECT_EQ(0, memcmp(&templ[10 * kSector], &onFormat[10 * kSector], kSector));
}

// A file being written: the writer puts the bytes into the memory that maps
// it, and keeps what it was given.
struct MappedFile {
  std::vector<uint8_t>* memory;
  uint32_t bytesWritten = 0;
  bool refuse = false;

  static Status Write(void* context, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    auto* file = static_cast<MappedFile*>(context);
    if (file->refuse) return Status::Code(E_EWRITE);
    EXPECT_EQ(offset % kSector, 0u);
    EXPECT_EQ(count % kSector, 0u);
    EXPECT_LE(size_t{offset} + count, file->memory->size());
    memcpy(file->memory->data() + offset, bytes, count);
    file->bytesWritten += count;
    return Status::Success();
  }
};

// Every image comes out the same (apart from its fresh identity) built over
// memory holding anything, over memory known to be zeros (the zero sectors
// left alone), and over a mapping of zeros whose file takes the runs of
// sectors through a writer; a writer's failure is the build's.
TEST(NewImage, EveryWayOfWritingGivesTheSameImage) {
  std::vector<uint8_t> templ = TreeTemplate(fixtures::kFormat80x5x2).Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, templ.data(), templ.size()).ok());
  enum Way { kOverAnything, kOverZeros, kThroughWriter, kWriterFails };
  auto build = [&](const DiskFormat* format, bool withTemplate, Way way, Status* result = nullptr) {
    std::vector<uint8_t> image(bsdos::NewImageBytes(format, analysis), way == kOverAnything ? 0xA5 : 0x00);
    MappedFile file{&image};
    file.refuse = way == kWriterFails;
    bsdos::ImageWriting writing;
    if (way != kOverAnything) writing.start = bsdos::ImageStart::kZeros;
    if (way >= kThroughWriter) writing = {bsdos::ImageStart::kZeros, MappedFile::Write, &file};
    Status built = !withTemplate     ? bsdos::buildBlankImage(image.data(), *format, writing)
                   : format != nullptr ? bsdos::buildFromTemplateAndFormat(analysis, image.data(), *format, writing)
                                       : bsdos::buildFromTemplate(analysis, image.data(), writing);
    if (result != nullptr) *result = built;
    if (way == kThroughWriter) {
      EXPECT_TRUE(built.ok());
      // The runs of sectors that hold more than zeros went to the file.
      if (withTemplate || format->imageSectors > format->diskSectors) {
        EXPECT_GT(file.bytesWritten, 0u);
      }
    }
    // The disk's identity and its check, fresh every time.
    memset(&image[bsdos::BootSector::kDiskId], 0, bsdos::BootSector::kDiskIdLength);
    image[bsdos::BootSector::kDiskIdCheck] = 0;
    return image;
  };
  for (uint32_t number = 0; number <= bsdos::kDiskFormatCount; ++number) {
    const DiskFormat* format = bsdos::DiskFormatOf(number);
    for (bool withTemplate : {false, true}) {
      if (!withTemplate && format == nullptr) continue;
      if (withTemplate && format != nullptr && bsdos::checkTemplateWithFormat(analysis, *format).failed()) continue;
      SCOPED_TRACE("format " + std::to_string(number) + (withTemplate ? " with the template" : ""));
      std::vector<uint8_t> expected = build(format, withTemplate, kOverAnything);
      EXPECT_TRUE(build(format, withTemplate, kOverZeros) == expected);
      EXPECT_TRUE(build(format, withTemplate, kThroughWriter) == expected);
      if (withTemplate || format->imageSectors > format->diskSectors) {
        Status failed;
        build(format, withTemplate, kWriterFails, &failed);
        EXPECT_EQ(failed.hostCode, E_EWRITE);
      }
    }
  }
}

TEST(TemplateChecks, AFormatWhoseFatIsShorterThanTheTemplatesIsTooSmall) {
  // The new image keeps the template's FAT: a FAT of n sectors belongs on a
  // disk of more than 512 * (n - 1) sectors.
  struct Case {
    fixtures::MbdFormat templ;
    uint32_t formatNumber;
    const char* refusal;  // null: accepted
  } cases[] = {
      {fixtures::kFormat82x11x2, 8, "Choose disk format of at least 1537 sectors\nto use this template."},
      {{80, 9, 2, 1440, 3}, 8, "Choose disk format of at least 1025 sectors\nto use this template."},
      {fixtures::kFormat80x5x2, 8, nullptr},
      {fixtures::kFormat80x5x1, 8, nullptr},
      {fixtures::kFormat80x5x1, 1, nullptr},
      {{80, 9, 2, 1440, 3}, 1, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = TreeTemplate(c.templ).Build();
    TemplateAnalysis analysis;
    ASSERT_TRUE(bsdos::analyseTemplate(analysis, image.data(), image.size()).ok());
    Status checked = bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(c.formatNumber));
    EXPECT_EQ(Text(checked), c.refusal ? c.refusal : "") << c.templ.DiskSectors() << " on " << c.formatNumber;
  }
  // A double-density template using a sector beyond the new disk.
  MbdBuilder high = TreeTemplate(fixtures::MbdFormat{80, 5, 2, 1024, 2});
  high.SetFatEntry(900, 0x8010);
  std::vector<uint8_t> image = high.Build();
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, image.data(), image.size()).ok());
  EXPECT_EQ(Text(bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(8))),
            "Choose disk format of at least 901 sectors\nto use this template.");
}

TEST(TemplateChecks, ADirectoryTableTheTemplatesFatDoesNotDescribeIsUnusable) {
  MbdBuilder disk(fixtures::MbdFormat{80, 5, 1, 600, 1});
  disk.AddDirectory(0, "ROOT", 0);
  std::vector<uint8_t> image = disk.Build();
  memcpy(&image[520 * kSector], &image[2 * kSector], kSector);
  PutU16(&image[0x0C], 520);
  TemplateAnalysis analysis;
  ASSERT_TRUE(bsdos::analyseTemplate(analysis, image.data(), image.size()).ok());
  for (Status refused : {bsdos::checkTemplateAlone(analysis),
                         bsdos::checkTemplateWithFormat(analysis, *bsdos::DiskFormatOf(1))}) {
    EXPECT_EQ(Text(refused), "Unusable template (template is corrupt)");
    EXPECT_STREQ(refused.reason, "template's directory table beyond its FAT");
  }
}

// A template of every geometry, alone and on each format that takes it: the
// image opens, can be written, is sound by the independent reading, keeps the
// template's FAT length and chains, and a disk that fills its FAT carries the
// end mark in the FAT's last entry.
TEST(TemplateImage, EveryFatLengthAloneAndOnTheFormatsThatHoldIt) {
  for (const fixtures::MbdGeometry& geometry : fixtures::kGeometries) {
    std::vector<uint8_t> templ = TreeTemplate(geometry.format).Build();
    TemplateAnalysis analysis;
    ASSERT_TRUE(bsdos::analyseTemplate(analysis, templ.data(), templ.size()).ok()) << geometry.name;
    for (uint32_t number : {0u, 1u, 7u, 8u}) {
      SCOPED_TRACE(std::string(geometry.name) + ", format " + std::to_string(number));
      const DiskFormat* format = bsdos::DiskFormatOf(number);
      if (format != nullptr && bsdos::checkTemplateWithFormat(analysis, *format).failed()) {
        EXPECT_GT(geometry.format.fatSectors, format->fatSectorCount);
        continue;
      }
      std::vector<uint8_t> image(bsdos::NewImageBytes(format, analysis), 0xA5);
      ASSERT_TRUE((format ? bsdos::buildFromTemplateAndFormat(analysis, image.data(), *format)
                          : bsdos::buildFromTemplate(analysis, image.data()))
                      .ok());
      ExpectChainsCarriedOver(templ, image);
      bsdos::Volume volume;
      ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
      EXPECT_TRUE(bsdos::CheckWritable(volume).ok());
      EXPECT_EQ(volume.fatSectorCount, geometry.format.fatSectors);
      fixtures::MbdReading reading = fixtures::ReadMbd(image);
      EXPECT_EQ(reading.problems, std::vector<std::string>{});
      EXPECT_EQ(reading.files.size(), 2u);
      uint32_t disk = format ? format->diskSectors : static_cast<uint32_t>(image.size() / kSector);
      uint32_t last = geometry.format.FatEntries() - 1;
      if (disk > last) {
        EXPECT_EQ(reading.fat[last], 0xFFFF) << "the end mark";
      }
      EXPECT_NE(reading.endMark, 0u);
    }
  }
}

}  // namespace
