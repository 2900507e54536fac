// The Lumeck plug-in through its real DLL, driven as the file manager drives it.
#include <gtest/gtest.h>

#include "tests/integration/support.h"

namespace {

constexpr uint64_t kSlot = 2097152;

const host::WcxPlugin& Lumeck() { return it::LoadWcx("Lumeck.wcx64"); }

host::WcxWalk List(const std::string& image, host::BoxLog& log) {
  host::WalkOptions options;
  return host::Walk(Lumeck(), image, options, log);
}

TEST(LumeckListing, NamesWidenWithTheDiskCount) {
  it::ScratchFolder folder;
  struct Case {
    uint64_t disks;
    const char* first;
    const char* last;
  } cases[] = {{1, "0.mbd", "0.mbd"}, {10, "0.mbd", "9.mbd"}, {11, "00.mbd", "10.mbd"},
               {101, "000.mbd", "100.mbd"}, {125, "000.mbd", "124.mbd"}};
  for (const auto& c : cases) {
    std::string image = folder.Path("disks" + std::to_string(c.disks) + ".mbh");
    it::MakeSparseFile(image, c.disks * kSlot);
    host::BoxLog log;
    host::WcxWalk walk = List(image, log);
    ASSERT_EQ(walk.openResult, 0);
    ASSERT_EQ(walk.entries.size(), c.disks);
    EXPECT_EQ(walk.entries.front().name, c.first);
    EXPECT_EQ(walk.entries.back().name, c.last);
    EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
    EXPECT_EQ(walk.closeResult, 0);
    EXPECT_TRUE(log.boxes.empty());
  }
}
}  // namespace
