// Sizes, disk counts and entry names of multi-disk images.
#include <gtest/gtest.h>

#include <string>

#include "lumeck_wcx/mbh_format.h"

namespace {

std::string Name(uint32_t index, uint32_t width) {
  char16_t name[kMbhMaxNameLength + 1];
  size_t length = MbhEntryName(index, width, name);
  return std::string(name, name + length);
}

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
  for (const auto& c : cases) {
    uint32_t disks = 12345;
    EXPECT_EQ(MbhDiskCount(c.size, &disks), c.accepted) << c.size;
    if (c.accepted) {
      EXPECT_EQ(disks, c.disks) << c.size;
    }
  }
}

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

}  // namespace
