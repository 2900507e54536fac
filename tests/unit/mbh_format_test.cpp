// Sizes, disk counts and entry names of multi-disk images; which disk a packed
// file names; the new-image dialog's count and size line; progress.
#include <gtest/gtest.h>

#include <string>

#include "lumeck_wcx/mbh_format.h"

using namespace lumeck;

namespace {

// Checks the arithmetic that ties an image's size to numbered disks, and the text rules on both
// sides of it. An image is a row of 2097152-byte slots, at most 1000000000 of them; the count
// gives the width of the entry names, and a packed file's leading number is turned back into a
// slot index from 0 to count - 1. The tests are tables of limits, with values chosen so that
// 32-bit wrapping or a wrong order of checks would show.
std::string Name(uint32_t index, uint32_t width) {
  char16_t name[kMbhMaxNameLength + 1];
  size_t length = MbhEntryName(index, width, name);
  return std::string(name, name + length);
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(MbhFormat, SizesThatAreImages) {
  struct Case {
    uint64_t size;
    bool accepted;
    uint32_t disks;
  } cases[] = {
      {0, true, 0},
      {2097152, true, 1},
      {2097151, false, 0},
      {3 * 1048576, false, 0},
      {125 * 2097152ull, true, 125},
      {2097152000000000ull, true, 1000000000},
      {2097152000000000ull + 2097152, false, 0},
      {~uint64_t{0} - (~uint64_t{0} % 2097152), false, 0},
  };
  // The count is compared for accepted sizes alone; what a refused size leaves in it is not laid
  // down here.
  for (const auto& c : cases) {
    uint32_t disks = 12345;
    EXPECT_EQ(MbhDiskCount(c.size, &disks), c.accepted) << c.size;
    if (c.accepted) {
      EXPECT_EQ(disks, c.disks) << c.size;
    }
  }
}

// The width is the digit count of the last index, not of the disk count: 10 disks end at 9 and
// need one digit, 11 end at 10 and need two. An empty image still gives width 1.
TEST(MbhFormat, NameWidthFollowsTheLargestNumber) {
  struct Case {
    uint32_t disks, width;
  } cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {100, 2}, {101, 3}, {125, 3}, {1000000000, 9}};
  for (const auto& c : cases) EXPECT_EQ(MbhNameWidth(c.disks), c.width) << c.disks;
}

TEST(MbhFormat, EntryNamesArePaddedNumbers) {
  EXPECT_EQ(Name(0, 1), "0.mbd");
  EXPECT_EQ(Name(7, 3), "007.mbd");
  EXPECT_EQ(Name(124, 3), "124.mbd");
  EXPECT_EQ(Name(0, 9), "000000000.mbd");
  EXPECT_EQ(Name(999999999, 9), "999999999.mbd");
}

// A disk image must be a multiple of 1024 bytes and no larger than a slot. 2^40 meets the first
// rule and becomes 0 when cut to 32 bits, so it would pass if the size were narrowed before the
// comparison.
TEST(MbhFormat, DiskImagesThatFitASlot) {
  EXPECT_TRUE(MbdSizeFits(0));
  EXPECT_TRUE(MbdSizeFits(1024));
  EXPECT_TRUE(MbdSizeFits(819200));
  EXPECT_TRUE(MbdSizeFits(2097152));
  EXPECT_FALSE(MbdSizeFits(1000));
  EXPECT_FALSE(MbdSizeFits(1025));
  EXPECT_FALSE(MbdSizeFits(2098176));  // one kilobyte more than a slot
  EXPECT_FALSE(MbdSizeFits(uint64_t{1} << 40));
}

const char kInvalid[] = "Invalid name of packed file\n(must be <number.MBD>)";

// The leading digits are read first and refused above 999999999, even if the image claims more
// disks. Then comes the form: no path separator, and .mbd at the very end in any case. An index
// equal to the disk count is already outside, so 10.mbd fails for 10 disks.
TEST(MbhPackedName, WhichDiskANameReplaces) {
  struct Case {
    const char* name;
    uint32_t diskCount;
    const char* message;  // null: accepted
    uint32_t disk;
  } cases[] = {
      {"5.mbd", 10, nullptr, 5},
      {"5.MBD", 10, nullptr, 5},
      {"007.Mbd", 10, nullptr, 7},
      {"0000000000007.mbd", 10, nullptr, 7},  // leading zeros never reach the limit
      {"7 copy.mbd", 10, nullptr, 7},         // free text between number and extension
      {"7.mbd.mbd", 10, nullptr, 7},
      {"0.mbd", 1, nullptr, 0},
      {"999999999.mbd", 1000000000, nullptr, 999999999},
      {"disk5.mbd", 10, kInvalid, 0},
      {".mbd", 10, kInvalid, 0},
      {"", 10, kInvalid, 0},
      {"5.img", 10, kInvalid, 0},
      {"5mbd", 10, kInvalid, 0},
      {"5.mb", 10, kInvalid, 0},
      {"5", 10, kInvalid, 0},
      {"5.mbd ", 10, kInvalid, 0},
      // A path separator makes it a file in another folder: no disk's name.
      {"5\\x.mbd", 10, kInvalid, 0},
      {"5/x.mbd", 10, kInvalid, 0},
      {"5..\\..\\secret.mbd", 10, kInvalid, 0},
      {"5\\.mbd", 10, kInvalid, 0},
      {"5\\", 10, kInvalid, 0},  // a folder in the add list
      {"1000000000.mbd", 4000000000u, "Disk number is too large", 0},
      {"99999999999999999999.mbd", 10, "Disk number is too large", 0},
      {"4294967301.mbd", 10, "Disk number is too large", 0},  // would wrap to 5 in 32 bits
      {"1000000000x", 10, "Disk number is too large", 0},     // the number is checked first
      {"10.mbd", 10, "MBH image doesn't contain disk 10", 0},
      {"000012.mbd", 3, "MBH image doesn't contain disk 12", 0},
      {"0.mbd", 0, "MBH image doesn't contain disk 0", 0},
      {"999999999.mbd", 5, "MBH image doesn't contain disk 999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = Wide(c.name);
    // The buffer is declared beside the result so that it is still in scope when result.text() is
    // read below.
    char message[kPackedNameMessageSize];
    uint32_t disk = 12345;
    Status result = CheckPackedName(name.c_str(), c.diskCount, &disk, message);
    if (c.message == nullptr) {
      EXPECT_TRUE(result.ok());
      EXPECT_EQ(disk, c.disk);
    } else {
      ASSERT_TRUE(result.failed());
      EXPECT_EQ(result.flags, StatusFailed | StatusShow);
      EXPECT_EQ(result.hostCode, 0);
      EXPECT_STREQ(result.text(), c.message);
      // A refused name must leave the caller's disk number untouched; 12345 is the value set
      // before the call.
      EXPECT_EQ(disk, 12345u);
    }
  }
}

// Accepted counts run from 1 to 1000000000, and -1 stands for any refusal. Leading zeros don't
// count towards the limit, so a text of 36 digits may still mean 5. 18446744073709551617 is 2^64 +
// 1 and would wrap to 1 even in 64 bits.
TEST(MbhNewImage, DiskCountIsReadAsDigitsWithoutWrapping) {
  struct Case {
    const char* text;
    int64_t count;
  } cases[] = {
      {"1", 1},
      {"125", 125},
      {"0000000040", 40},
      {"1000000000", 1000000000},
      {"0", -1},
      {"", -1},
      {"1000000001", -1},
      {"4294967297", -1},  // 2^32 + 1: not 1
      {"5000000000", -1},  // not 705,032,704
      {"18446744073709551617", -1},
      {"99999999999999999999999999999999999999", -1},
      {"000000000000000000000000000000000005", 5},
      {"-5", -1},
      {"+5", -1},
      {" 5", -1},
      {"5 ", -1},
      {"12a", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDiskCount(Wide(c.text).c_str()), c.count) << c.text;
}

// Each disk counts as 2 MB, so 499 disks give 998 and 500 give the first number that needs a group
// separator.
TEST(MbhNewImage, SizeLineInGroupsOfThreeDigits) {
  struct Case {
    uint32_t disks;
    const char* text;
  } cases[] = {{1, "2 MB"},           {125, "250 MB"},           {499, "998 MB"},
               {500, "1 000 MB"},     {1000, "2 000 MB"},        {123456, "246 912 MB"},
               {500000, "1 000 000 MB"}, {1000000000, "2 000 000 000 MB"}};
  for (const auto& c : cases) {
    char16_t text[kImageSizeTextSize];
    FormatImageSize(c.disks, text);
    EXPECT_EQ(std::u16string(text), Wide(c.text)) << c.disks;
  }
  // The largest 64-bit value has 20 digits, and the terminator makes 21. Zero must still print one
  // digit.
  char16_t digits[21];
  FormatUnsigned(18446744073709551615ull, digits);
  EXPECT_EQ(std::u16string(digits), u"18446744073709551615");
  FormatUnsigned(0, digits);
  EXPECT_EQ(std::u16string(digits), u"0");
}

// The share is rounded down, so 100 appears only when the last disk is done. 999999999 * 100
// doesn't fit 32 bits, so the product needs a wider type.
TEST(MbhNewImage, ProgressPercentStaysWithinOneToHundred) {
  EXPECT_EQ(MbhProgressPercent(1, 3), 33);
  EXPECT_EQ(MbhProgressPercent(3, 3), 100);
  EXPECT_EQ(MbhProgressPercent(1, 1000000000), 1);  // below 1: raised
  EXPECT_EQ(MbhProgressPercent(999999999, 1000000000), 99);
  EXPECT_EQ(MbhProgressPercent(1000000000, 1000000000), 100);
  EXPECT_EQ(MbhProgressPercent(64, 64), 100);
  EXPECT_EQ(MbhProgressPercent(32, 64), 50);
}

}  // namespace
