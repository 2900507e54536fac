// The Parvel configuration record: defaults, and the save's key order and first
// failure (the settings-file cases run under Wine on real files).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "parvel_wcx/parvel_config.h"
#include "tests/unit/memory_settings.h"

using namespace parvel;

namespace {

TEST(ParvelConfig, DefaultsHoldTheCompiledFirstPattern) {
  const ParvelConfig& d = ParvelDefaults();
  EXPECT_EQ(d.DirStructViewMode, 2u);
  EXPECT_TRUE(d.AutoEnterDir0);
  EXPECT_FALSE(d.ShowDeleted);
  EXPECT_EQ(d.ParamsPatternN, 1);
  EXPECT_EQ(d.NewImageFormat, 0u);
  EXPECT_STREQ(d.NewImageTemplate, "");
  EXPECT_EQ(d.FileNamingMode.tag, 6);
  EXPECT_EQ(d.FileNamingMode.decimal, 0);
  EXPECT_EQ(d.FileNamingMode.gapMode, 1u);
  std::string indent(30, ' ');
  EXPECT_EQ(std::string(d.ParamsPattern1), indent + "<len> <start> <vars> <body> <flag> <attr>");
  EXPECT_EQ(std::string(d.ParamsPattern2),
            indent + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>");
  // Each placeholder of the first pattern shrinks to one byte, <len> to 1 and <start> to 2, up to
  // <attr> as 6, while the spaces stay as they are.
  EXPECT_EQ(std::string(d.FileNamingMode.compiledPattern), indent + "\x01 \x02 \x03 \x04 \x05 \x06");
  char compiled[kCompiledPatternSize];
  EXPECT_TRUE(CompilePattern(d.ParamsPattern2, compiled));
}

TEST(ParvelConfig, SaveWritesEveryKeyInOrderAndKeepsTheFirstFailure) {
  MemorySettings settings;
  // ShowDeleted is the third key written and ParamsPattern2 the seventh, so error 32 comes before
  // error 5 and is the one the result has to keep.
  settings.failures = {{"ShowDeleted", 32}, {"ParamsPattern2", 5}};
  ParvelConfig record = ParvelDefaults();
  // Set to something other than 6, so that the check of the record's first byte below can tell a
  // fixed tag from a copied one.
  record.FileNamingMode.tag = 0;
  record.ShowDeleted = true;
  record.NewImageFormat = 7;
  Status result = WriteParvelConfig(settings, record);
  // Both refused keys and those after them are in the list: a failure does not stop the save.
  std::vector<std::string> expected = {
      "DirStructViewMode=2",  "AutoEnterDir0=1",      "ShowDeleted=1",
      "FileNamingMode=208 bytes", "ParamsPatternN=1", "ParamsPattern1=200 bytes",
      "ParamsPattern2=200 bytes", "NewImageFormat=7", "NewImageTemplate=100 bytes",
  };
  EXPECT_EQ(settings.written, expected);
  EXPECT_TRUE(result.failed());
  EXPECT_EQ(result.osError, 32u);
  EXPECT_EQ(result.flags, StatusFailed | StatusOsError | StatusShow);
  EXPECT_STREQ(result.text(), "Error saving settings.");
  EXPECT_EQ(settings.records["FileNamingMode"][0], 6) << "the tag is always written as 6";

  MemorySettings clean;
  // The same record saves without error once no key is refused, so the failure above came from the
  // settings and not from the tag of 0.
  EXPECT_TRUE(WriteParvelConfig(clean, record).ok());
}

TEST(ParvelConfigDeathTest, AnActivePatternThatNeverCompilesIsFatal) {
  MemorySettings settings;
  ParvelConfig config = ParvelDefaults();
  // ParamsPatternN is 1 by default, which makes this the active pattern. EXPECT_EXIT runs the read
  // in a child process and matches both the exit code, 10, and "CFG400" in its error output.
  strcpy(config.ParamsPattern1, "<len>");  // an impossible record: its own pattern is broken
  EXPECT_EXIT(ReadParvelConfig(settings, config), testing::ExitedWithCode(10), "CFG400");
}

}  // namespace
