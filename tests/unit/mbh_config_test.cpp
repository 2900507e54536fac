// The Lumeck configuration record: defaults, which stored values are taken, and
// the save's keys (the same on real settings files runs under Wine).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumeck_wcx/lumeck_config.h"
#include "tests/unit/memory_settings.h"

using namespace lumeck;

namespace {

// The 520-byte block of a template path: the path, then `padding` to the end.
std::vector<uint8_t> PathRecord(const std::u16string& path, char16_t padding = 0) {
  std::u16string units = path;
  units.resize(260, padding);
  std::vector<uint8_t> record(520);
  memcpy(record.data(), units.data(), 520);
  return record;
}

TEST(LumeckConfig, DefaultsAreAHundredAndTwentyFiveDisksAndNoTemplate) {
  const LumeckConfig& d = LumeckDefaults();
  EXPECT_EQ(d.newImageDiskCount, 125u);
  EXPECT_EQ(d.lastMbdTemplate[0], 0);
  EXPECT_FALSE(d.fillFromTemplate);
}

TEST(LumeckConfig, StoredCountsInRangeAreTakenOthersKeepTheValue) {
  struct Case {
    const char16_t* text;  // null: missing
    uint32_t expected;
  } cases[] = {{nullptr, 77},       {u"40", 40},          {u"1", 1},          {u"1000000000", 1000000000},
               {u"0", 77},          {u"1000000001", 77},  {u"-5", 77},        {u"4294967297", 77},
               {u"5000000000", 77}, {u"forty", 77},       {u"40 disks", 77}};
  for (const auto& c : cases) {
    LumeckConfig config = LumeckDefaults();
    config.newImageDiskCount = 77;
    MemorySettings settings;
    ReadLumeckConfig(settings, c.text, config);
    EXPECT_EQ(config.newImageDiskCount, c.expected);
  }
}

TEST(LumeckConfig, TemplatePathIsTakenWholeAndAlwaysTerminated) {
  LumeckConfig config = LumeckDefaults();
  MemorySettings settings;
  std::u16string longest(259, u'p');
  settings.records["NewImage_LastMbdTemplate"] = PathRecord(longest);
  ReadLumeckConfig(settings, nullptr, config);
  EXPECT_EQ(std::u16string(config.lastMbdTemplate), longest);

  // 260 units without a terminator: the last is forced to zero.
  settings.records["NewImage_LastMbdTemplate"] = PathRecord(u"C:\\t.mbd", u'x');
  ReadLumeckConfig(settings, nullptr, config);
  EXPECT_EQ(std::u16string(config.lastMbdTemplate), u"C:\\t.mbd" + std::u16string(251, u'x'));

  // A record of another size is ignored: the path in memory stays.
  std::vector<uint8_t> shorter = PathRecord(u"D:\\other.mbd");
  shorter.resize(518);
  settings.records["NewImage_LastMbdTemplate"] = shorter;
  ReadLumeckConfig(settings, nullptr, config);
  EXPECT_EQ(std::u16string(config.lastMbdTemplate), u"C:\\t.mbd" + std::u16string(251, u'x'));
  EXPECT_FALSE(config.fillFromTemplate);
}

TEST(LumeckConfig, SaveWritesBothKeysEvenWhenTheFirstFails) {
  MemorySettings settings;
  settings.failures = {{"NewImage_DiskCount", 5}};
  LumeckConfig record = LumeckDefaults();
  record.newImageDiskCount = 40;
  std::u16string path = u"C:\\disks\\template.mbd";
  memcpy(record.lastMbdTemplate, path.c_str(), (path.size() + 1) * 2);
  record.fillFromTemplate = true;
  WriteLumeckConfig(settings, record);
  EXPECT_EQ(settings.written, (std::vector<std::string>{"NewImage_DiskCount=40", "NewImage_LastMbdTemplate=520 bytes"}));
  EXPECT_EQ(settings.records["NewImage_LastMbdTemplate"], PathRecord(path));
}

}  // namespace
