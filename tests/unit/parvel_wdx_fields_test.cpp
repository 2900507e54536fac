// The content plug-in's column values, computed from image bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/wdx.h"
#include "parvel_wdx/content_fields.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"

using namespace parvel;

namespace {

using fixtures::MbdBuilder;

// All eight fields of one image, as the host would show them.
struct Columns {
  // ContentFieldValue's return code for each field: a type such as ft_numeric_32, or a refusal.
  int result[8] = {};
  // Filled only for the two numeric types and left at 0 otherwise, so check result before trusting
  // a 0 here.
  int64_t number[8] = {};
  std::string format;
};

// Asks for each field in turn with a limit of 28 bytes, the least the format column accepts. The
// size is a separate argument, as in the function under test.
Columns AllFields(const std::vector<uint8_t>& image, uint64_t size) {
  Columns columns;
  for (int field = 0; field < 8; ++field) {
    uint8_t value[64];
    // Refilled for each field, so a value that was reported but never written shows up as 0xA5
    // bytes and not as a plausible 0 or the previous field's value.
    memset(value, 0xA5, sizeof value);
    columns.result[field] = parvel::ContentFieldValue(image.data(), size, field, value, 28);
    if (columns.result[field] == ft_numeric_32) {
      int32_t n;
      // Copied, not cast, because the byte buffer has no alignment for an integer.
      memcpy(&n, value, 4);
      columns.number[field] = n;
    } else if (columns.result[field] == ft_numeric_64) {
      memcpy(&columns.number[field], value, 8);
    } else if (columns.result[field] == ft_string) {
      columns.format = reinterpret_cast<const char*>(value);
    }
  }
  return columns;
}
Columns AllFields(const std::vector<uint8_t>& image) { return AllFields(image, image.size()); }

// A FAT in which nothing is in use: sector 1 and the system sectors released.
MbdBuilder EmptyFatDisk(const fixtures::MbdFormat& format) {
  MbdBuilder disk(format);
  // Entry 0 keeps its mark, so sector 0 is the one sector still in use.
  for (uint32_t s = 1; s <= 10; ++s) disk.SetFatEntry(s, 0);
  return disk;
}

TEST(ContentFields, FreshDiskWithNothingInUse) {
  Columns c = AllFields(EmptyFatDisk(fixtures::kFormat82x11x2).Build());
  // The numeric values of the type codes: 1 is ft_numeric_32, 2 is ft_numeric_64 and 8 is
  // ft_string.
  const int expectedTypes[8] = {1, 2, 1, 1, 1, 2, 2, 8};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(c.result[f], expectedTypes[f]) << f;
  // 82 * 11 * 2 = 1804 sectors; image and disk agree here because the image holds exactly one
  // disk.
  EXPECT_EQ(c.number[0], 1804);
  EXPECT_EQ(c.number[1], 1804);
  EXPECT_EQ(c.number[2], 1);        // the boot sector
  EXPECT_EQ(c.number[3], 1803);
  // Occupied sectors run up to the highest one in use, gaps included: sector 0 is the highest, so
  // 0 + 1 = 1.
  EXPECT_EQ(c.number[4], 1);
  EXPECT_EQ(c.number[5], 1024);
  EXPECT_EQ(c.number[6], 1803 * 1024);
  EXPECT_EQ(c.format, "82*11*2");
}

TEST(ContentFields, ReservedEntriesAreNeitherUsedNorFree) {
  MbdBuilder disk(fixtures::kFormat82x11x2);
  // Frees one sector below the others, so that used and occupied differ: 0 and 2..10 make 10 used,
  // while the highest, 10, makes 11 occupied.
  disk.SetFatEntry(1, 0);  // in use: 2..10; 0xFFFF from 1804 on
  Columns c = AllFields(disk.Build());
  EXPECT_EQ(c.number[2], 10);
  EXPECT_EQ(c.number[4], 11);
  // Free are sector 1 and sectors 11..1803, so 1 + 1793 = 1794. The 0xFFFF entries add nothing.
  EXPECT_EQ(c.number[3], 1 + (1804 - 11));
  EXPECT_EQ(c.number[5], 10 * 1024);
  EXPECT_EQ(c.number[6], (1 + 1804 - 11) * 1024);

  // Every entry of the range counts, chain or not, up to 0xFFEF.
  disk.SetFatEntry(1500, 0xFFEF);
  disk.SetFatEntry(1501, 0x8000);
  // 0xFFF0 is the first reserved value: sector 1502 stops being free but is not used either. Used
  // thus grows by two, free falls by three, and occupied ends at 1501 + 1 = 1502.
  disk.SetFatEntry(1502, 0xFFF0);
  c = AllFields(disk.Build());
  EXPECT_EQ(c.number[2], 12);
  EXPECT_EQ(c.number[3], 1 + (1804 - 11) - 3);
  EXPECT_EQ(c.number[4], 1502);
}

// Counted over the FAT's own entries, whatever its length and the image's: a
// fresh disk of each geometry, then one with its highest sector in use.
TEST(ContentFields, EveryGeometryIsCountedOverItsOwnFat) {
  // Rows are matched to fixtures::kGeometries by position. In each row used + free is the disk's
  // sector count, as in 5 + 395 = 400 = 80 * 5 * 1.
  struct Expected {
    int64_t used, free;
    const char* format;
  } expected[] = {
      {5, 395, "80*5*1"},    {5, 395, "80*5*1 (?)"},      {5, 507, "64*8*1"},
      {7, 793, "80*5*2"},    {7, 793, "80*5*2 (?)"},      {9, 1431, "80*9*2"},
      {9, 1527, "96*8*2"},   {11, 1793, "82*11*2"},       {11, 1793, "82*11*2 (2.0Mb)"},
      {11, 2037, "128*8*2"},
  };
  // Checks the number of rows only; their order must be kept in step by hand.
  static_assert(sizeof expected / sizeof expected[0] == sizeof fixtures::kGeometries / sizeof fixtures::kGeometries[0],
                "one row per geometry");
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    const fixtures::MbdFormat& format = fixtures::kGeometries[i].format;
    SCOPED_TRACE(fixtures::kGeometries[i].name);
    MbdBuilder disk(format);
    Columns c = AllFields(disk.Build());
    // The two counts differ where the image is longer than its disk, which is also when the format
    // text gets a suffix.
    EXPECT_EQ(c.number[0], format.imageSectors);
    EXPECT_EQ(c.number[1], format.DiskSectors());
    EXPECT_EQ(c.number[2], expected[i].used);
    EXPECT_EQ(c.number[3], expected[i].free);
    EXPECT_EQ(c.number[4], expected[i].used) << "the system sectors lie together";
    EXPECT_EQ(c.number[5], expected[i].used * 1024);
    EXPECT_EQ(c.number[6], expected[i].free * 1024);
    EXPECT_EQ(c.format, expected[i].format);

    // The last sector that lies on the disk, in the image and in the FAT alike. For 82*11*2 with
    // 1804 image sectors it is 1803.
    uint32_t highest = std::min({format.DiskSectors(), format.imageSectors, format.FatEntries()}) - 1;
    disk.SetFatEntry(highest, 0x8400);
    c = AllFields(disk.Build());
    EXPECT_EQ(c.number[2], expected[i].used + 1);
    EXPECT_EQ(c.number[3], expected[i].free - 1);
    // One more sector in use moves this column to the far end: at 82*11*2, 12 are used but 1804
    // occupied.
    EXPECT_EQ(c.number[4], highest + 1);
  }
}

// No suffix appears when the geometry's product equals the image's sectors, as with 127 * 8 * 2 =
// 2032. When they differ, 82*11*2 in 2048 sectors gets its own suffix and the others here get a
// question mark, as with 10 * 2 * 1 = 20 against 40.
TEST(ContentFields, FormatTextAndItsSuffixes) {
  struct Case {
    fixtures::MbdFormat format;
    const char* expected;
  } cases[] = {
      {{82, 11, 2, 2048}, "82*11*2 (2.0Mb)"},
      {{80, 5, 2, 800}, "80*5*2"},
      {{80, 5, 2, 1024}, "80*5*2 (?)"},
      {{128, 8, 2, 2048}, "128*8*2"},
      {{127, 8, 2, 2032}, "127*8*2"},
      {{10, 2, 1, 40}, "10*2*1 (?)"},
  };
  for (const auto& c : cases) {
    Columns columns = AllFields(MbdBuilder(c.format).Build());
    EXPECT_EQ(columns.format, c.expected);
    EXPECT_EQ(columns.number[0], c.format.imageSectors);
    EXPECT_EQ(columns.number[1], c.format.DiskSectors());
  }
}

TEST(ContentFields, LargestGeometryFitsTheSmallestBuffer) {
  std::vector<uint8_t> image = MbdBuilder(fixtures::kFormat82x11x2Big).Build();
  // The three geometry numbers are 16-bit words, so 65535 gives the longest text each can have.
  // The columns still answer although nothing else in the image is adjusted.
  for (uint32_t offset : {0x04u, 0x06u, 0x08u}) PutU16(&image[offset], 65535);
  uint8_t value[40];
  memset(value, 0xA5, sizeof value);
  ASSERT_EQ(parvel::ContentFieldValue(image.data(), image.size(), 7, value, 28), ft_string);
  EXPECT_STREQ(reinterpret_cast<char*>(value), "65535*65535*65535 (2.0Mb)");
  // The text has 17 characters of numbers and stars and 8 of suffix; with its terminator it fills
  // bytes 0..25. Anything written past that would disturb the fill.
  for (size_t i = 26; i < sizeof value; ++i) EXPECT_EQ(value[i], 0xA5) << i;

  int64_t disk = 0;
  ASSERT_EQ(parvel::ContentFieldValue(image.data(), image.size(), 1, &disk, 8), ft_numeric_64);
  // The product is 281462092005375, far beyond 32 bits; the int64_t operand keeps the expected
  // value from overflowing as int.
  EXPECT_EQ(disk, int64_t{65535} * 65535 * 65535);
}

// The 28 bytes are a fixed demand, not the length of the text at hand: "82*11*2" needs only 8, yet
// 27 is refused. A refusal with some room leaves an empty text and touches nothing after it.
TEST(ContentFields, FormatNeeds28Bytes) {
  std::vector<uint8_t> image = MbdBuilder(fixtures::kFormat82x11x2).Build();
  char value[32];
  memset(value, 'x', sizeof value);
  EXPECT_EQ(parvel::ContentFieldValue(image.data(), image.size(), 7, value, 27), ft_nosuchfield);
  EXPECT_EQ(value[0], 0);
  EXPECT_EQ(value[1], 'x');
  memset(value, 'x', sizeof value);
  EXPECT_EQ(parvel::ContentFieldValue(image.data(), image.size(), 7, value, 0), ft_nosuchfield);
  EXPECT_EQ(value[0], 'x');  // no room even for the terminator
  EXPECT_EQ(parvel::ContentFieldValue(image.data(), image.size(), 7, value, 28), ft_string);
  EXPECT_STREQ(value, "82*11*2");
}

// Field 0 rests on the image's size alone, so it survives damaged contents; the other seven need a
// valid disk and are refused together.
TEST(ContentFields, RefusedImages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int imageSectors;  // the value of field 0, or its result code when negative
  };
  std::vector<uint8_t> good = MbdBuilder(fixtures::kFormat82x11x2).Build();
  std::vector<uint8_t> badSum = good;
  // One flipped bit inside sector 2 is enough to break the checksum.
  badSum[2 * 1024 + 700] ^= 1;
  std::vector<uint8_t> badFat = good;
  PutU16(&badFat[0x10], 2048);
  std::vector<uint8_t> copy2Far = good;
  // The image has sectors 0..1803, so 1804 is the first one outside.
  PutU16(&copy2Far[0x14], 1804);
  // 4194304 / 1024 = 4096 sectors. The good disk at its start does not help: only the sector count
  // is given.
  std::vector<uint8_t> fourMiB(4194304, 0);
  memcpy(fourMiB.data(), good.data(), good.size());
  std::vector<Case> cases = {
      {"empty file", {}, ft_nosuchfield},
      {"1023 bytes", std::vector<uint8_t>(1023), ft_nosuchfield},
      {"1536 bytes", std::vector<uint8_t>(1536), ft_nosuchfield},
      {"wrong checksum", badSum, 1804},
      {"FAT of 2048 bytes", badFat, 1804},
      {"FAT copy 2 beyond the image", copy2Far, 1804},
      {"4 MiB", fourMiB, 4096},
  };
  for (const auto& c : cases) {
    Columns columns = AllFields(c.image);
    if (c.imageSectors < 0) {
      EXPECT_EQ(columns.result[0], c.imageSectors) << c.what;
    } else {
      EXPECT_EQ(columns.result[0], ft_numeric_32) << c.what;
      EXPECT_EQ(columns.number[0], c.imageSectors) << c.what;
    }
    for (int f = 1; f < 8; ++f) EXPECT_EQ(columns.result[f], ft_nosuchfield) << c.what << " field " << f;
  }
}

TEST(ContentFields, FilesAbove64MiBAreNotRead) {
  // No bytes at all: only the size may be looked at.
  uint8_t value[32];
  // The range includes the unknown indexes -1 and 8. They give ft_fileerror too, so the size is
  // checked before the index.
  for (int field = -1; field <= 8; ++field)
    EXPECT_EQ(parvel::ContentFieldValue(nullptr, 70000000, field, value, 32), ft_fileerror) << field;
  // 64 MiB is 67108864 bytes; this is the first size above it.
  EXPECT_EQ(parvel::ContentFieldValue(nullptr, 67108865, 0, value, 32), ft_fileerror);
}

TEST(ContentFields, Byte0x16IsNotPartOfTheFatLocation) {
  MbdBuilder disk(fixtures::kFormat82x11x2);
  disk.SetFatEntry(1, 0);
  std::vector<uint8_t> image = disk.Build();
  // The columns of the untouched image are the reference, so a change in any result code or number
  // is caught.
  Columns before = AllFields(image);
  for (uint8_t value : {0x01, 0xA3, 0xFF}) {
    image[0x16] = value;
    Columns after = AllFields(image);
    for (int f = 0; f < 8; ++f) {
      EXPECT_EQ(after.result[f], before.result[f]) << f;
      EXPECT_EQ(after.number[f], before.number[f]) << f;
    }
    EXPECT_EQ(after.format, "82*11*2");
  }
}

TEST(ContentFields, UnknownIndexes) {
  std::vector<uint8_t> image = MbdBuilder(fixtures::kFormat82x11x2).Build();
  uint8_t value[32];
  // The image is valid and the buffer large enough, so the index is the only cause of refusal.
  for (int field : {-1, 8, 1000})
    EXPECT_EQ(parvel::ContentFieldValue(image.data(), image.size(), field, value, 32), ft_nosuchfield);
}

TEST(ContentDescription, DetectStringAndFields) {
  char text[32];
  memset(text, 'x', sizeof text);
  // The text has 9 characters and needs 10 bytes with its terminator. When it does not fit, it is
  // left empty, not cut short.
  EXPECT_EQ(parvel::ContentDetectString(text, 9), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(parvel::ContentDetectString(text, 10), 0);
  EXPECT_STREQ(text, "EXT=\"MBD\"");

  const char* names[8] = {"Image sectors", "Disk sectors", "Used sectors", "Free sectors",
                          "Occupied sectors", "Used bytes", "Free bytes", "Format"};
  const int types[8] = {1, 2, 1, 1, 1, 2, 2, 8};
  for (int i = 0; i < 8; ++i) {
    char name[64], units[64];
    // Filled first, so that the empty units text must really have been written.
    memset(units, 'u', sizeof units);
    EXPECT_EQ(parvel::ContentSupportedField(i, name, units, 64), types[i]);
    EXPECT_STREQ(name, names[i]);
    EXPECT_STREQ(units, "");
  }
  // An index past the end must leave the caller's name as it was.
  char name[64] = "kept";
  char units[64];
  for (int i : {8, -1, 100}) {
    EXPECT_EQ(parvel::ContentSupportedField(i, name, units, 64), ft_nomorefields);
    EXPECT_STREQ(name, "kept");
  }
  memset(name, 'x', sizeof name);
  // Names, unlike the detect string, are cut to fit: a limit of 5 leaves 4 characters and the
  // terminator, and byte 5 stays untouched.
  EXPECT_EQ(parvel::ContentSupportedField(4, name, units, 5), ft_numeric_32);
  EXPECT_STREQ(name, "Occu");
  EXPECT_EQ(name[5], 'x');
}

}  // namespace
