// The BS-DOS volume on images built in the tests: validation, chains,
// directories, dates and the FAT write-back.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>

#include "bsdos/volume.h"
#include "common/dos_time.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/fixtures/refusal.h"

namespace {

using bsdos::ChainReader;
using bsdos::Volume;
using fixtures::MbdBuilder;
using fixtures::MbdFile;
using fixtures::Outcome;
using fixtures::OutcomeOf;
using fixtures::Refused;
using fixtures::kAccepted;

constexpr uint32_t kSector = 1024;

// The volume lives only for the call, so tests that need just the verdict use this. An Outcome
// carries the reason beside the host code, which tells apart checks that share a code, such as
// kBadFatLength and kNoDiskSectors.
Outcome Open(std::vector<uint8_t>& image, bool checkDirTable = true) {
  Volume volume;
  return OutcomeOf(bsdos::openVolume(volume, image.data(), image.size(), checkDirTable));
}

const Outcome kFatOutside = Refused(E_BAD_ARCHIVE, "FAT part outside the image");
const Outcome kBadFatLength = Refused(E_UNKNOWN_FORMAT, "FAT length not one to four sectors");
const Outcome kNoDiskSectors = Refused(E_UNKNOWN_FORMAT, "disk of no sectors");
const Outcome kBadChecksum = Refused(E_BAD_DATA, "FAT checksum wrong");

std::vector<uint8_t> SmallImage() { return MbdBuilder(fixtures::kFormatSmall).Build(); }

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  // i * 7 repeats every 256 bytes, so by itself it would make all sectors equal; i / 1024 shifts
  // each sector by one, and a read that takes the wrong sector is noticed. With seed 3, byte 0 is
  // 3 and byte 1024 is 4, as 7168 is a multiple of 256.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + i / 1024);
  return data;
}

TEST(VolumeOpen, SizesOutsideTheFormatAreRefusedBeforeAnyByteIsRead) {
  // A null image: the size alone must decide.
  const Outcome small = Refused(E_UNKNOWN_FORMAT, "image smaller than a sector");
  const Outcome partial = Refused(E_UNKNOWN_FORMAT, "image not whole sectors");
  const Outcome large = Refused(E_UNKNOWN_FORMAT, "image larger than any disk");
  // Smaller than a sector wins over not whole (1023), and not whole over too large (2097153, one
  // byte past 2048 sectors). 2098176 is 2049 sectors. The last size is 2^32 + 1024: cut to 32 bits
  // it would be 1024, a size that passes.
  struct Case {
    uint64_t size;
    Outcome expected;
  } cases[] = {{0, small},       {1023, small},  {1536, partial}, {2097153, partial},
               {2098176, large}, {4294968320ull, large}};
  for (const Case& c : cases) {
    Volume volume;
    EXPECT_EQ(OutcomeOf(bsdos::openVolume(volume, nullptr, c.size, true)), c.expected) << c.size;
  }
  std::vector<uint8_t> largest = MbdBuilder(fixtures::kFormat82x11x2Big).Build();
  ASSERT_EQ(largest.size(), 2097152u);
  EXPECT_EQ(Open(largest), kAccepted);
}

// A one-sector image: every FAT sector number 0, so the FAT is the boot sector
// four times over; two uninterpreted bytes are chosen to make its checksum right.
std::vector<uint8_t> OneSectorImage() {
  std::vector<uint8_t> image(kSector, 0);
  PutU16(&image[0x04], 1);
  PutU16(&image[0x06], 1);
  PutU16(&image[0x08], 1);
  PutU16(&image[0x0E], 4);
  PutU16(&image[0x10], 4096);
  uint32_t rest = std::accumulate(image.begin() + 2, image.end(), 0u);
  for (uint32_t b0 = 0; b0 < 256; ++b0) {
    for (uint32_t b1 = 0; b1 < 256; ++b1) {
      // A FAT's byte 1 is the low byte of the sum of its bytes 2 to 4095. Four copies of this
      // sector add up to 4 * (rest + b0 + b1), from which the first b0 and b1, being bytes 0 and
      // 1, are taken off. Here rest is 1 + 1 + 1 + 4 + 16 = 23, so b0 = 0 and b1 = 82 fit: 420 -
      // 82 = 338, and 338 - 256 = 82.
      if (static_cast<uint8_t>(4 * (rest + b0 + b1) - b0 - b1) != b1) continue;
      image[0] = static_cast<uint8_t>(b0);
      image[1] = static_cast<uint8_t>(b1);
      return image;
    }
  }
  ADD_FAILURE() << "no checksum found";
  return image;
}

TEST(VolumeOpen, OneSectorImageReadsItsFatFromTheBootSector) {
  std::vector<uint8_t> image = OneSectorImage();
  Volume volume;
  ASSERT_EQ(ToHostCode(bsdos::openVolume(volume, image.data(), image.size(), false)), 0);
  EXPECT_EQ(volume.sectorCount, 1u);
  // Part 4 of the FAT is the boot sector too, because its sector number is 0 like the others.
  EXPECT_EQ(memcmp(volume.fat + 3 * kSector, image.data(), kSector), 0);

  image[0x1B] = 1;  // FAT part 2, copy 2, in sector 1: there is none
  EXPECT_EQ(Open(image, false), kFatOutside);
}

TEST(VolumeOpen, FatSectorNumbersMustLieInTheImage) {
  // Part 1 has 16-bit sector numbers at 0x12 (copy 1) and 0x14 (copy 2); parts 2 to 4 have one
  // byte per copy from 0x1A on, copy 1 first. The image has sectors 0 to 31, so 32 is the first
  // number refused. Copy 2's positions are checked although its contents are not.
  struct Case {
    uint32_t offset;
    uint8_t value;
    Outcome expected;
  } cases[] = {
      {0x12, 32, kFatOutside},  // copy 1 part 1 = sector count
      {0x13, 1, kFatOutside},   // copy 1 part 1 = 258 through the high byte
      {0x14, 32, kFatOutside},  // copy 2 part 1
      {0x15, 1, kFatOutside},
      {0x1A, 32, kFatOutside},  {0x1B, 200, kFatOutside}, {0x1C, 255, kFatOutside},
      {0x1D, 32, kFatOutside},  {0x1E, 32, kFatOutside},  {0x1F, 32, kFatOutside},
      {0x1B, 31, kAccepted},    // copy 2 may lie anywhere in the image: never read
      {0x16, 0xA3, kAccepted},  // not part of the sector number of copy 2
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = SmallImage();
    // One byte per case in a fresh image. The FAT checksum needs no repair, since it does not
    // cover the boot sector.
    image[c.offset] = c.value;
    EXPECT_EQ(Open(image), c.expected) << std::hex << "offset 0x" << c.offset;
  }
}

TEST(VolumeOpen, FatLengthAndGeometryAreCheckedAfterTheFatLocations) {
  // The FAT's length is stored twice, in sectors at 0x0E and in bytes at 0x10; changing one of
  // them makes the two disagree. A zero in any of the three geometry words gives a disk of no
  // sectors.
  struct Case {
    uint32_t offset;
    uint16_t value;
    Outcome expected;
  } cases[] = {{0x0E, 3, kBadFatLength},
               {0x10, 3072, kBadFatLength},
               {0x04, 0, kNoDiskSectors},
               {0x06, 0, kNoDiskSectors},
               {0x08, 0, kNoDiskSectors}};
  for (const auto& c : cases) {
    std::vector<uint8_t> image = SmallImage();
    PutU16(&image[c.offset], c.value);
    EXPECT_EQ(Open(image), c.expected) << std::hex << c.offset;
    image[0x1C] = 99;  // a FAT sector out of range comes first
    EXPECT_EQ(Open(image), kFatOutside) << std::hex << c.offset;
  }
}

TEST(VolumeOpen, AFatOfOneToFourSectorsWhoseTwoLengthsAgree) {
  // Agreeing lengths are not enough: 0, 5 and 8 sectors are refused although their bytes match. 65
  // sectors are 66560 bytes, which cut to 16 bits is 1024, so the comparison has to be made in a
  // wider type.
  struct Case {
    uint16_t sectors, bytes;
    Outcome expected;
  } cases[] = {
      {1, 1024, kAccepted},     {2, 2048, kAccepted},     {3, 3072, kAccepted},
      {4, 4096, kAccepted},     {2, 1024, kBadFatLength}, {1, 2048, kBadFatLength},
      {0, 0, kBadFatLength},    {5, 5120, kBadFatLength}, {8, 8192, kBadFatLength},
      {65, 1024, kBadFatLength},
  };
  for (const Case& c : cases) {
    // The FAT of four parts in sectors 2..5, read as long as the lengths say.
    std::vector<uint8_t> image = SmallImage();
    PutU16(&image[0x0E], c.sectors);
    PutU16(&image[0x10], c.bytes);
    // A shorter FAT is summed over fewer bytes, so the checksum is computed anew once the lengths
    // are set.
    fixtures::FixFatChecksum(image);
    Volume volume;
    EXPECT_EQ(OutcomeOf(bsdos::openVolume(volume, image.data(), image.size(), true)), c.expected)
        << c.sectors << " sectors, " << c.bytes << " bytes";
    if (c.expected != kAccepted) continue;
    EXPECT_EQ(volume.fatSectorCount, c.sectors);
    EXPECT_EQ(volume.fatByteCount, c.bytes);
    EXPECT_EQ(bsdos::FatEntryCount(volume), 512u * c.sectors);
    // One comparison can span the parts because copy 1 lies in consecutive sectors here.
    EXPECT_EQ(memcmp(volume.fat, &image[2 * kSector], c.bytes), 0);
  }
}

// A 32-sector disk with a FAT of one sector: the directory table in sector 2,
// FAT copy 1 in sector 3, copy 2 in sector 4; the bytes of parts 2..4 hold the
// high-density layout's numbers (3, 7, 4, 8, 5, 9), which mean nothing here.
std::vector<uint8_t> SmallOnePartImage() { return MbdBuilder(fixtures::MbdFormat{4, 8, 1, 32, 1}).Build(); }

TEST(VolumeOpen, OnlyThePartsTheFatHasAreLookedAt) {
  // With a one-sector FAT only the two words of part 1 count, so the left-over bytes of parts 2 to
  // 4 may name any sector. Copy 2 of part 1 still has to lie in the image.
  struct Case {
    const char* what;
    uint32_t offset;
    uint8_t value;
    Outcome expected;
  } cases[] = {
      {"copy 1 of part 2 beyond the image", 0x1A, 200, kAccepted},
      {"copy 2 of part 2 in the boot sector", 0x1B, 0, kAccepted},
      {"copy 1 of part 4 beyond the image", 0x1E, 255, kAccepted},
      {"copy 2 of part 1 beyond the image", 0x14, 32, kFatOutside},
      {"copy 1 of part 1 beyond the image", 0x12, 40, kFatOutside},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = SmallOnePartImage();
    image[c.offset] = c.value;
    EXPECT_EQ(Open(image), c.expected) << c.what;
  }
  // The checksum covers bytes 2..1023 of the one part; what lies behind it in
  // the sectors the other part bytes name does not count.
  std::vector<uint8_t> image = SmallOnePartImage();
  image[3 * kSector + 1023] ^= 0x40;
  EXPECT_EQ(Open(image), kBadChecksum);
  image = SmallOnePartImage();
  memset(&image[5 * kSector], 0x77, kSector);  // the sector named by the left-over byte 0x1E
  image[4 * kSector + 100] ^= 0x40;             // copy 2
  EXPECT_EQ(Open(image), kAccepted);
}

TEST(VolumeOpen, TheDirectoryTableMustLieInASectorTheFatDescribes) {
  // 600 sectors with a FAT of one: sectors 512..599 have no FAT entry.
  MbdBuilder disk(fixtures::MbdFormat{80, 5, 1, 600, 1});
  disk.AddDirectory(0, "TOP", 0);
  std::vector<uint8_t> image = disk.Build();
  // One FAT sector describes sectors 0 to 511. The table's bytes are copied along, so its contents
  // are sound in each place and the position in the word at 0x0C alone decides.
  for (uint16_t table : {511, 512, 599}) {
    std::vector<uint8_t> moved = image;
    memcpy(&moved[size_t{table} * kSector], &image[2 * kSector], kSector);
    PutU16(&moved[0x0C], table);
    EXPECT_EQ(Open(moved, true),
              table < 512 ? kAccepted : Refused(E_BAD_ARCHIVE, "directory table outside the FAT's disk"))
        << table;
    EXPECT_EQ(Open(moved, false), kAccepted) << table;
  }
}

TEST(VolumeOpen, ChecksumCoversFatBytes2To4095OfCopy1Only) {
  // Both ends of the summed range, and the step from part 1 to part 2. Byte 4095 maps to sector 2
  // + 3 = 5, offset 1023. Flipping one bit changes the sum by 16, which a one-byte checksum cannot
  // miss.
  for (uint32_t fatByte : {2u, 3u, 1000u, 1024u, 4095u}) {
    std::vector<uint8_t> image = SmallImage();
    uint32_t sector = fatByte < 1024 ? 2 : 2 + fatByte / 1024;
    image[sector * kSector + fatByte % 1024] ^= 0x10;
    EXPECT_EQ(Open(image), kBadChecksum) << fatByte;
    // The wrong checksum comes after the geometry.
    PutU16(&image[0x10], 1024);
    EXPECT_EQ(Open(image), kBadFatLength) << fatByte;
  }
  std::vector<uint8_t> image = SmallImage();
  // The counter is byte 0 and the checksum byte 1, so neither is part of the sum, and a changed
  // counter leaves the FAT valid.
  image[2 * kSector] ^= 0xFF;  // the write counter
  for (uint32_t s = 6; s <= 9; ++s) memset(&image[s * kSector], 0x77, kSector);  // copy 2
  EXPECT_EQ(Open(image), kAccepted);
}

TEST(VolumeOpen, DirectoryTableIsCheckedOnlyWhenAsked) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "ROOT", 0);
  std::vector<uint8_t> good = disk.Build();
  EXPECT_EQ(Open(good), kAccepted);

  const Outcome outside = Refused(E_BAD_ARCHIVE, "directory table outside the FAT's disk");
  const Outcome disagree = Refused(E_BAD_ARCHIVE, "directory descriptor's bits disagree");
  // A descriptor has four bytes: bit 7 of the first marks the directory as existing, and so does
  // bit 15 of the word at offset 2, the top bit of the fourth byte. The cases set or clear one
  // without the other, up to the last descriptor, 255.
  struct Case {
    const char* what;
    uint32_t offset;  // in the table (sector 10) unless `boot`
    uint8_t value;
    bool boot;
    Outcome expected;
  } cases[] = {
      {"table sector = sector count", 0x0C, 32, true, outside},
      {"existing mark without the word's bit", 10 * kSector + 4 * 7, 0x80, false, disagree},
      {"word's bit without the mark", 10 * kSector + 4 * 255 + 3, 0x80, false, disagree},
      {"directory 0 mark cleared", 10 * kSector, 0x00, false, disagree},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = good;
    image[c.offset] = c.value;
    EXPECT_EQ(Open(image, true), c.expected) << c.what;
    EXPECT_EQ(Open(image, false), kAccepted) << c.what;
  }
  // Bit 7 agreeing with bit 15 is all that is asked: 0xC0 with the bit set is sound.
  std::vector<uint8_t> image = good;
  image[10 * kSector] = 0xC0;
  EXPECT_EQ(Open(image), kAccepted);
}

// Chains written straight into the FAT of a 32-sector image.
struct ChainCase {
  const char* what;
  std::vector<std::pair<uint32_t, uint16_t>> entries;
  uint32_t first;
  std::string strict;       // length, or the check that refused the chain
  std::string strictWhole;  // with whole sectors
  // A plain number, because the lenient walk does not refuse these chains: it stops where it
  // cannot go on and keeps what it has counted.
  uint32_t lenient;
};

std::string Measure(const Volume& volume, uint32_t first, bool whole) {
  ChainReader reader;
  Status status = bsdos::measureStrict(reader, volume, first, whole);
  if (status.failed()) {
    EXPECT_EQ(ToHostCode(status), E_BAD_ARCHIVE);
    return status.reason ? status.reason : "no reason";
  }
  // Measuring walks the whole chain, yet leaves the reader at the start, ready for readChain.
  EXPECT_EQ(reader.currentSector, static_cast<int32_t>(first));
  EXPECT_EQ(reader.position, 0u);
  return std::to_string(reader.length);
}

TEST(Chains, StrictAndLenientWalks) {
  const char* zero = "chain reaches sector 0";
  const char* leaves = "chain leaves the disk";
  const char* unused = "chain reaches a free or reserved sector";
  const char* loops = "chain loops";
  // In an entry the top bit marks a sector in use and 0x4000 a link, with the next sector in the
  // low bits; without the link bit they are the bytes used in the last sector. 11 -> 12 -> 13 with
  // 0x8064 gives 1024 + 1024 + 100 = 2148, or 3072 in whole sectors. Deleted chains lack the top
  // bit: 0x400C, then 0x01F4 (500), gives 1524 leniently, while the strict walk refuses the first
  // entry.
  ChainCase cases[] = {
      {"three sectors", {{11, 0xC00C}, {12, 0xC00D}, {13, 0x8064}}, 11, "2148", "3072", 2148},
      {"full last sector", {{11, 0x8400}}, 11, "1024", "1024", 1024},
      {"empty last sector", {{11, 0xC00C}, {12, 0x8000}}, 11, "1024", "2048", 1024},
      {"over-long last sector", {{11, 0xC00C}, {12, 0x8401}}, 11, "last sector holds more than a sector", "2048",
       2048},
      {"loop", {{11, 0xC00C}, {12, 0xC00B}}, 11, loops, loops, 2048},
      {"loop onto itself", {{11, 0xC00B}}, 11, loops, loops, 1024},
      {"first sector 0", {}, 0, zero, zero, 0},
      {"first sector past the image", {}, 32, leaves, leaves, 0},
      {"first sector 14-bit maximum", {}, 0x3FFF, leaves, leaves, 0},
      {"link to sector 0", {{11, 0xC000}}, 11, zero, zero, 1024},
      {"link past the image", {{11, 0xC020}}, 11, leaves, leaves, 1024},
      {"free sector in the chain", {{11, 0xC00C}, {12, 0x0000}}, 11, unused, unused, 1024},
      {"reserved sector in the chain", {{11, 0xC00C}, {12, 0xFFF0}}, 11, unused, unused, 2048},
      {"reserved first sector", {{11, 0xFFFF}}, 11, unused, unused, 1024},
      {"deleted chain keeps its links", {{11, 0x400C}, {12, 0x01F4}}, 11, unused, unused, 1524},
      {"deleted over-long last sector", {{11, 0x400C}, {12, 0x0401}}, 11, unused, unused, 2048},
      {"chain onto the FAT (sectors 2..5)", {{11, 0xC002}}, 11, "5120", "5120", 5120},
  };
  for (const auto& c : cases) {
    MbdBuilder disk(fixtures::kFormatSmall);
    for (auto entry : c.entries) disk.SetFatEntry(entry.first, entry.second);
    std::vector<uint8_t> image = disk.Build();
    Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok()) << c.what;
    EXPECT_EQ(Measure(volume, c.first, false), c.strict) << c.what;
    EXPECT_EQ(Measure(volume, c.first, true), c.strictWhole) << c.what;
    ChainReader reader;
    // The lenient walk succeeds on chains the strict one refuses. It cuts an over-long last sector
    // to 1024, counts a sector whose link leads nowhere as full, and ends a loop when it comes
    // back: 11 -> 12 -> 11 gives 2048.
    EXPECT_TRUE(bsdos::measureLenient(reader, volume, c.first).ok());
    EXPECT_EQ(reader.length, c.lenient) << c.what;
    EXPECT_TRUE(reader.lenient);
  }
}

TEST(Chains, ReadingCrossesSectorsInChainOrder) {
  MbdBuilder disk(fixtures::kFormatSmall);
  std::vector<uint8_t> data = Pattern(2500, 3);
  // 2500 bytes fill 20 and 12 and leave 452 in 15. The numbers neither ascend nor touch, so
  // reading on by position instead of by link would return other bytes.
  disk.WriteChain({20, 12, 15}, data);
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());

  // Chunks below, at and just above a sector, and one longer than the chain. With 1000 the second
  // read starts at 1000 and crosses the border at 1024.
  for (uint32_t chunk : {1u, 7u, 1000u, 1024u, 1025u, 4096u}) {
    ChainReader reader;
    ASSERT_TRUE(bsdos::measureStrict(reader, volume, 20, false).ok());
    ASSERT_EQ(reader.length, 2500u);
    std::vector<uint8_t> read;
    std::vector<uint8_t> buffer(chunk);
    // Zero means the end, not an error. The last chunk can be short, so only the bytes got are
    // appended.
    while (uint32_t got = bsdos::readChain(reader, buffer.data(), chunk)) {
      EXPECT_LE(got, chunk);
      read.insert(read.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(read, data) << "chunks of " << chunk;
    EXPECT_EQ(reader.position, 2500u);
    EXPECT_EQ(bsdos::readChain(reader, buffer.data(), chunk), 0u);
  }
}

// Read in place, a chain comes in runs of consecutive sector numbers.
TEST(Chains, RunsInPlaceFollowConsecutiveSectors) {
  MbdBuilder disk(fixtures::kFormatSmall);
  std::vector<uint8_t> data = Pattern(5000, 9);
  // 3072 bytes go to sectors 12 to 14, then 1024 + 904 = 1928 to 20 and 21. The gap between 14 and
  // 20 splits the chain into two runs.
  disk.WriteChain({12, 13, 14, 20, 21}, data);
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  ChainReader reader;
  ASSERT_TRUE(bsdos::measureStrict(reader, volume, 12, false).ok());
  std::vector<uint8_t> read;
  std::vector<size_t> runs;
  const uint8_t* bytes = nullptr;
  while (uint32_t count = bsdos::ReadChainRun(reader, &bytes)) {
    // Stored as an offset into the image and a count, by turns; the offset proves that the bytes
    // are handed out in place and not from a copy.
    runs.push_back(bytes - image.data());
    runs.push_back(count);
    read.insert(read.end(), bytes, bytes + count);
  }
  EXPECT_EQ(runs, (std::vector<size_t>{12 * 1024, 3072, 20 * 1024, 1928}));
  EXPECT_EQ(read, data);
  // After a partial read, the run starts where the reader stands.
  ASSERT_TRUE(bsdos::measureStrict(reader, volume, 12, false).ok());
  uint8_t first[100];
  ASSERT_EQ(bsdos::readChain(reader, first, sizeof first), 100u);
  ASSERT_EQ(bsdos::ReadChainRun(reader, &bytes), 2972u);
  EXPECT_EQ(bytes, image.data() + 12 * 1024 + 100);
}

TEST(Chains, AReaderNeverLeavesTheImage) {
  std::vector<uint8_t> image = SmallImage();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  uint8_t buffer[64];
  ChainReader unmeasured;
  EXPECT_EQ(bsdos::readChain(unmeasured, buffer, sizeof buffer), 0u);

  // A reader whose length claims more than its chain: the FAT changed under it.
  ChainReader reader;
  ASSERT_TRUE(bsdos::measureStrict(reader, volume, 10, true).ok());
  // The order matters: the chain is measured while it is sound, then the length is raised and
  // sector 10 is linked to 500, beyond the image's 32 sectors. readChain hands out sector 10 and
  // stops at the link, so it returns 1024 bytes although 5000 are claimed and requested.
  reader.length = 5000;
  bsdos::SetFatEntry(volume, 10, 0xC000 | 500);
  std::vector<uint8_t> big(5000);
  EXPECT_EQ(bsdos::readChain(reader, big.data(), 5000), 1024u);
}

TEST(Directories, OpeningChecksExistenceAndChain) {
  MbdBuilder disk(fixtures::kFormatSmall);
  uint16_t root = disk.AddDirectory(0, "ROOT", 0);
  disk.AddDirectory(1, "GAMES", 0);
  disk.AddDirectory(2, "GONE", 0);
  disk.DeleteDirectory(2);
  disk.AddDirectory(3, "LOOPS", 0);
  uint16_t loops = static_cast<uint16_t>(disk.EntryOffset(3, 0) / kSector);
  // The directory's only sector now links to itself, the shortest loop there is.
  disk.SetFatEntry(loops, static_cast<uint16_t>(0xC000 | loops));
  disk.AddDirectory(4, "FAR", 0);
  disk.PutU16(disk.DescriptorOffset(4) + 2, 0x8000 | 32);
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());

  ChainReader reader;
  ASSERT_TRUE(bsdos::openDirectory(reader, volume, 0, false).ok());
  EXPECT_EQ(reader.length, kSector);
  // Opening steps over the 32-byte header, so the first record read is slot 0.
  EXPECT_EQ(reader.position, 32u);
  EXPECT_EQ(reader.currentSector, root);
  EXPECT_TRUE(bsdos::openDirectory(reader, volume, 1, true).ok());
  EXPECT_TRUE(reader.includeDeleted);
  const Outcome missing = Refused(E_BAD_ARCHIVE, "directory does not exist");
  // Deleted (2), unused (5) and the last number (255) are refused alike. Directories 3 and 4
  // exist, so for them it is the chain or the first sector that is refused.
  struct Case {
    uint32_t directory;
    Outcome expected;
  } cases[] = {{2, missing},
               {3, Refused(E_BAD_ARCHIVE, "chain loops")},
               {4, Refused(E_BAD_ARCHIVE, "directory starts outside the disk")},
               {5, missing},
               {255, missing}};
  for (const Case& c : cases)
    EXPECT_EQ(OutcomeOf(bsdos::openDirectory(reader, volume, c.directory, false)), c.expected) << c.directory;
}

TEST(Directories, EntriesRunAcrossSectorsAndSkipFreeSlots) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(7, "MANY", 7);
  std::vector<uint32_t> live, deleted;
  for (int i = 0; i < 40; ++i) {
    MbdFile file;
    file.name = "F" + std::to_string(i);
    auto entry = disk.AddFile(7, file);
    if (i % 5 == 4) {
      disk.Delete(entry);
      deleted.push_back(entry.offset);
    } else {
      live.push_back(entry.offset);
    }
  }
  // Slot 45 lies beyond the five free slots 40 to 44, so finding it shows that a free slot does
  // not end the listing. Its first byte 0x30 lacks bit 7, so it is listed with the deleted
  // entries.
  disk.PutBytes(disk.EntryOffset(7, 45), {0x30, 1, 2});  // neither live nor free
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());

  ChainReader reader;
  ASSERT_TRUE(bsdos::openDirectory(reader, volume, 7, false).ok());
  // 47 records of 32 bytes are 1504 bytes, rounded up because a directory is measured in whole
  // sectors.
  EXPECT_EQ(reader.length, 2 * kSector);  // the header and 46 slots
  std::vector<uint32_t> seen;
  while (const uint8_t* entry = bsdos::NextDirEntry(reader))
    seen.push_back(static_cast<uint32_t>(entry - image.data()));
  EXPECT_EQ(seen, live);

  ASSERT_TRUE(bsdos::openDirectory(reader, volume, 7, true).ok());
  seen.clear();
  while (const uint8_t* entry = bsdos::NextDirEntry(reader))
    seen.push_back(static_cast<uint32_t>(entry - image.data()));
  EXPECT_EQ(seen.size(), 41u);
  EXPECT_EQ(seen.back(), disk.EntryOffset(7, 45));

  ASSERT_TRUE(bsdos::openDirectory(reader, volume, 7, false).ok());
  uint32_t slots = 0;
  while (bsdos::NextDirRecord(reader)) ++slots;
  // NextDirRecord also returns free slots. A sector has 32 records, and the header takes one in
  // the first.
  EXPECT_EQ(slots, 31u + 32u);
}

TEST(FileData, LengthComesFromTheChain) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "ROOT", 0);
  struct Case {
    const char* what;
    MbdFile file;
    bool remove;
    int32_t expected;
  };
  auto file = [](size_t size, int64_t dataLength = -1) {
    MbdFile f;
    f.name = "X";
    f.data = Pattern(size, 1);
    f.dataLength = dataLength;
    return f;
  };
  std::vector<Case> cases = {
      {"live, 1500 bytes", file(1500), false, 1500},
      {"recorded length ignored", file(1500, 99), false, 1500},
      {"deleted", file(1500), true, 1500},
      {"dataLength 0 whatever the chain", file(1500, 0), false, 0},
  };
  // Kept in the order of the cases, as the checks pair them by index.
  std::vector<fixtures::MbdEntry> entries;
  for (const auto& c : cases) {
    entries.push_back(disk.AddFile(0, c.file));
    if (c.remove) disk.Delete(entries.back());
  }
  // dataLength set but no chain: firstSector 0.
  fixtures::MbdEntry liveNoChain = disk.AddFile(0, file(0, 10));
  fixtures::MbdEntry deletedNoChain = disk.AddFile(0, file(0, 10));
  disk.Delete(deletedNoChain);
  fixtures::MbdEntry overLong = disk.AddFile(0, file(2000));
  disk.SetFatEntry(overLong.sectors.back(), 0x8401);
  fixtures::MbdEntry deletedOverLong = disk.AddFile(0, file(2000));
  disk.SetFatEntry(deletedOverLong.sectors.back(), 0x8401);
  disk.Delete(deletedOverLong);
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());

  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(bsdos::FileEntryLength(volume, &image[entries[i].offset]), cases[i].expected)
        << cases[i].what;
  // A live entry with a recorded length but no chain is an error, -1, as is a live over-long last
  // sector. Deleted entries are measured leniently: no chain gives 0, and the over-long one is cut
  // to 1024 + 1024 = 2048.
  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[liveNoChain.offset]), -1);
  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[deletedNoChain.offset]), 0);
  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[overLong.offset]), -1);
  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[deletedOverLong.offset]), 2048);

  // The data of a deleted entry reads back through its kept links.
  ChainReader reader;
  // Entry 2 is the deleted file; the expected bytes are rebuilt below with the same size and seed.
  ASSERT_TRUE(bsdos::OpenFileData(reader, volume, &image[entries[2].offset]).ok());
  std::vector<uint8_t> read(1500);
  EXPECT_EQ(bsdos::readChain(reader, read.data(), 1500), 1500u);
  EXPECT_EQ(read, Pattern(1500, 1));
}

TEST(Dates, FieldsAreBroughtIntoRangeAndTheYearKept) {
  using fixtures::DosDateTime;
  // The raw values go up to what the bit fields can hold: month 15, minute 63, hour 31 and 62
  // seconds, stored halved. Each field is cut by itself with no carry, so minute 60 becomes 59 and
  // the hour stays. All bits set gives the year 1980 + 127 = 2107.
  struct Case {
    uint32_t raw;
    uint32_t expected;
  } cases[] = {
      {0, DosDateTime(1980, 1, 1, 0, 0, 0)},
      {DosDateTime(2021, 12, 31, 23, 59, 58), DosDateTime(2021, 12, 31, 23, 59, 58)},
      {DosDateTime(1999, 13, 5, 10, 0, 0), DosDateTime(1999, 12, 5, 10, 0, 0)},
      {DosDateTime(1999, 15, 5, 10, 0, 0), DosDateTime(1999, 12, 5, 10, 0, 0)},
      {DosDateTime(1999, 0, 0, 10, 0, 0), DosDateTime(1999, 1, 1, 10, 0, 0)},
      {DosDateTime(2000, 2, 3, 10, 60, 0), DosDateTime(2000, 2, 3, 10, 59, 0)},
      {DosDateTime(2000, 2, 3, 10, 63, 0), DosDateTime(2000, 2, 3, 10, 59, 0)},
      {DosDateTime(2000, 2, 3, 24, 10, 0), DosDateTime(2000, 2, 3, 23, 10, 0)},
      {DosDateTime(2000, 2, 3, 31, 10, 0), DosDateTime(2000, 2, 3, 23, 10, 0)},
      {DosDateTime(2000, 2, 3, 1, 2, 60), DosDateTime(2000, 2, 3, 1, 2, 58)},
      {DosDateTime(2000, 2, 3, 1, 2, 62), DosDateTime(2000, 2, 3, 1, 2, 58)},
      {0xFFFFFFFFu, DosDateTime(2107, 12, 31, 23, 59, 58)},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitiseDosTime(c.raw), c.expected) << std::hex << c.raw;

  uint8_t record[32] = {0x80};
  // The date starts at byte 1 of the record, behind the status byte, and so is not aligned.
  PutU32(record + 1, DosDateTime(1999, 13, 0, 0, 0, 0));
  EXPECT_EQ(bsdos::entryDateTime(record), DosDateTime(1999, 12, 1, 0, 0, 0));
  EXPECT_EQ(bsdos::entryDateTime(nullptr), DosDateTime(1980, 1, 1, 0, 0, 0));
}

TEST(Dates, ADayItsMonthLacksBecomesTheMonthsLastDay) {
  using fixtures::DosDateTime;
  // The month has to be in range before its length can be looked up: day 31 of month 13 becomes 31
  // December, and minute 60 is cut to 59 on the way. 2100 is divisible by 100 but not by 400, so
  // its February ends on the 28th.
  struct Case {
    uint32_t raw;
    uint32_t expected;
  } cases[] = {
      {DosDateTime(1999, 2, 31, 12, 0, 0), DosDateTime(1999, 2, 28, 12, 0, 0)},
      {DosDateTime(2000, 2, 30, 12, 0, 0), DosDateTime(2000, 2, 29, 12, 0, 0)},  // 2000 is a leap year
      {DosDateTime(2100, 2, 29, 12, 0, 0), DosDateTime(2100, 2, 28, 12, 0, 0)},  // 2100 is not
      {DosDateTime(2024, 4, 31, 1, 2, 4), DosDateTime(2024, 4, 30, 1, 2, 4)},
      {DosDateTime(2024, 12, 31, 23, 59, 58), DosDateTime(2024, 12, 31, 23, 59, 58)},
      {DosDateTime(1999, 13, 31, 10, 60, 0), DosDateTime(1999, 12, 31, 10, 59, 0)},
      {0, DosDateTime(1980, 1, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDayInMonth(c.raw), c.expected) << std::hex << c.raw;
}

TEST(Chains, SectorsBeyondTheFatAreOutsideEveryChain) {
  // 600 sectors, a FAT of one: a link, a first sector or a directory in sectors
  // 512..599 is a broken chain, as one beyond the image is.
  MbdBuilder disk(fixtures::MbdFormat{80, 5, 1, 600, 1});
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "FAR", 0);
  fixtures::MbdEntry linked = disk.AddFile(0, MbdFile{"LINKED", Pattern(1500, 1)});
  fixtures::MbdEntry gone = disk.AddFile(0, MbdFile{"GONE", Pattern(3000, 2)});
  disk.Delete(gone);
  // LINKED is live and has two sectors; the first now links to 530, inside the image but past the
  // FAT's 512 entries, so its length is -1. GONE has three; its second links to 540, so two count,
  // 2048 bytes.
  disk.SetFatEntry(linked.sectors[0], 0xC000 | 530);
  disk.SetFatEntry(gone.sectors[1], 0x4000 | 540);
  disk.SetFatEntry(511, 0x8400);
  std::vector<uint8_t> image = disk.Build();
  // Only the table changes, which the FAT checksum does not cover, so the built image can be
  // patched. Opening the volume accepts this first sector; openDirectory refuses it.
  PutU16(&image[disk.DescriptorOffset(1) + 2], 0x8000 | 520);
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  EXPECT_EQ(bsdos::AddressableSectors(volume), 512u);

  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[linked.offset]), -1);
  EXPECT_EQ(bsdos::FileEntryLength(volume, &image[gone.offset]), 2048) << "the lenient walk stops at 540";
  ChainReader reader;
  // The first sector without an entry, the last of the image and the first beyond it get the same
  // reason.
  for (uint32_t first : {512u, 599u, 600u})
    EXPECT_EQ(OutcomeOf(bsdos::measureStrict(reader, volume, first, false)),
              Refused(E_BAD_ARCHIVE, "chain leaves the disk"))
        << first;
  EXPECT_TRUE(bsdos::measureStrict(reader, volume, 511, false).ok()) << "the FAT's last entry is a sector";
  EXPECT_EQ(reader.length, 1024u);
  EXPECT_EQ(OutcomeOf(bsdos::openDirectory(reader, volume, 1, false)),
            Refused(E_BAD_ARCHIVE, "directory starts outside the disk"));
  EXPECT_TRUE(bsdos::openDirectory(reader, volume, 0, false).ok());
}

TEST(FatWriteBack, StoresBothCopiesCountsAndSums) {
  MbdBuilder disk(fixtures::kFormatSmall);
  // At 255 the next write makes the one-byte counter wrap to 0, which is checked first; the second
  // write then gives 1.
  disk.SetFatWriteCounter(255);
  // Unless copy 2 starts out different, comparing the copies after the write would prove nothing.
  disk.LeaveFatCopy2Alone();
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  bsdos::SetFatEntry(volume, 20, 0x8123);
  bsdos::writeBackFat(volume);

  EXPECT_EQ(volume.fat[0], 0);
  for (uint32_t part = 0; part < 4; ++part)
    EXPECT_EQ(memcmp(&image[(2 + part) * kSector], &image[(6 + part) * kSector], kSector), 0) << part;
  EXPECT_EQ(memcmp(&image[2 * kSector], volume.fat, 4096), 0);

  Volume reopened;
  // Opening verifies the checksum, so this also proves that the sum was renewed for the changed
  // entry.
  ASSERT_TRUE(bsdos::openVolume(reopened, image.data(), image.size(), true).ok());
  EXPECT_EQ(bsdos::FatEntryOf(reopened, 20), 0x8123);
  EXPECT_EQ(reopened.fat[0], 0);
  bsdos::writeBackFat(reopened);
  EXPECT_EQ(image[2 * kSector], 1);
}

TEST(FatWriteBack, WritesTheFatsOwnPartsAndNoOtherSector) {
  for (uint16_t parts : {1, 2, 3}) {
    SCOPED_TRACE(parts);
    MbdBuilder disk(fixtures::MbdFormat{80, 9, 2, 1440, parts});
    disk.LeaveFatCopy2Alone();
    std::vector<uint8_t> image = disk.Build();
    // Sectors 3.. hold copy 1, then copy 2; sectors 5..9 are named by the
    // left-over part bytes of a shorter FAT.
    for (uint32_t s = 3; s < 12; ++s) image[s * kSector + 500] = static_cast<uint8_t>(s);
    // The marks change bytes of copy 1, so the checksum has to be set again, and the snapshot is
    // taken after that.
    fixtures::FixFatChecksum(image);
    const std::vector<uint8_t> before = image;
    Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
    // Entry 511, 1023 or 1535, in the last two bytes of the last part: a write that stopped early
    // would lose it.
    bsdos::SetFatEntry(volume, 512u * parts - 1, 0x8001);  // the FAT's last entry
    bsdos::writeBackFat(volume);
    for (uint32_t s = 0; s < 1440; ++s) {
      // Copy 1 takes as many sectors from 3 on as the FAT has parts, and copy 2 follows it: with
      // one part only 3 and 4 may change, with three 3 to 8.
      bool fat = s >= 3 && s < 3 + 2u * parts;
      if (!fat) {
        ASSERT_EQ(memcmp(&image[s * kSector], &before[s * kSector], kSector), 0) << "sector " << s;
      }
    }
    for (uint32_t part = 0; part < parts; ++part)
      EXPECT_EQ(memcmp(&image[(3 + part) * kSector], &image[(3 + parts + part) * kSector], kSector), 0) << part;
    Volume reopened;
    ASSERT_TRUE(bsdos::openVolume(reopened, image.data(), image.size(), true).ok());
    EXPECT_EQ(bsdos::FatEntryOf(reopened, 512u * parts - 1), 0x8001);
    EXPECT_EQ(reopened.fat[0], 1);
  }
}

}  // namespace
