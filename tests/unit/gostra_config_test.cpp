// The Gostra configuration record: defaults, the save's key order and first
// failure, and the fallback of a selected pattern (the settings-file cases run
// under Wine on real files).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gostra_wcx/gostra_config.h"
#include "tests/unit/memory_settings.h"

using namespace gostra;

namespace {

TEST(GostraConfig, Defaults) {
  const GostraConfig& d = GostraDefaults();
  EXPECT_FALSE(d.parvelCompatible);
  EXPECT_EQ(d.numbering, 2u);
  EXPECT_EQ(0, memcmp(d.separator, "!   \0\0\0\0\0", 9));
  EXPECT_TRUE(d.smartLength);
  EXPECT_TRUE(d.detectHobeta);
  EXPECT_FALSE(d.extractHobeta);
  EXPECT_EQ(d.namingMode.tag, 6);
  EXPECT_EQ(d.namingMode.decimal, 0);
  EXPECT_EQ(d.namingMode.gapMode, 1u);
  EXPECT_EQ(d.patternNumber, 1);
  std::string indent(30, ' ');
  EXPECT_EQ(std::string(d.pattern1), indent + "<len> <start> <vars> <body> <flag> <attr>");
  EXPECT_EQ(std::string(d.pattern2), indent + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>");
  EXPECT_EQ(std::string(d.namingMode.compiledPattern), indent + "\x01 \x02 \x03 \x04 \x05 \x06");
}

TEST(GostraConfig, SaveWritesEveryKeyInOrderAndKeepsTheFirstFailure) {
  MemorySettings settings;
  settings.failures = {{"FileNameNumberingSeparator", 32}, {"ParamsPattern1", 5}};
  GostraConfig record = GostraDefaults();
  record.namingMode.tag = 0;
  record.parvelCompatible = true;
  record.numbering = 0;
  record.extractHobeta = true;
  record.patternNumber = 2;
  Status result = WriteGostraConfig(settings, record);
  std::vector<std::string> expected = {
      "ParvelCompatible=1",        "FileNameNumbering=0", "FileNameNumberingSeparator=9 bytes",
      "SmartLenDetect=1",          "DetectHobeta=1",      "ExtractHobeta=1",
      "FileNamingMode=208 bytes",  "ParamsPatternN=2",    "ParamsPattern1=200 bytes",
      "ParamsPattern2=200 bytes",
  };
  EXPECT_EQ(settings.written, expected);
  EXPECT_EQ(result.osError, 32u);
  EXPECT_STREQ(result.text(), "Error saving settings.");
  EXPECT_EQ(settings.records["FileNamingMode"][0], 6);  // the tag is always written as 6
  EXPECT_EQ(record.namingMode.tag, 6);

  // What was saved loads back as it was.
  GostraConfig loaded = GostraDefaults();
  settings.ints = {{"ParvelCompatible", 1}, {"FileNameNumbering", 0}, {"SmartLenDetect", 1},
                   {"DetectHobeta", 1},     {"ExtractHobeta", 1},     {"ParamsPatternN", 2}};
  ReadGostraConfig(settings, loaded);
  CompilePattern(record.pattern2, record.namingMode.compiledPattern);
  EXPECT_EQ(0, memcmp(&loaded, &record, sizeof record));
}

TEST(GostraConfig, ASelectedPatternThatDoesNotCompileTakesBackItsTextOfBefore) {
  // Before loading, pattern 2 holds a text of the user's; the stored one is broken.
  GostraConfig config = GostraDefaults();
  std::string own = std::string(10, ' ') + "L<len>S<start>V<vars>B<body>F<flag>A<attr>";
  strcpy(config.pattern2, own.c_str());
  MemorySettings settings;
  settings.ints["ParamsPatternN"] = 2;
  std::vector<uint8_t> broken(200, 0);
  memcpy(broken.data(), "<start><len><vars><body><flag><attr>", 37);
  settings.records["ParamsPattern2"] = broken;
  settings.records["ParamsPattern1"] = broken;
  ReadGostraConfig(settings, config);
  EXPECT_EQ(config.patternNumber, 2);
  EXPECT_EQ(std::string(config.pattern2), own);
  EXPECT_EQ(std::string(config.namingMode.compiledPattern), std::string(10, ' ') + "L\x01S\x02V\x03" "B\x04" "F\x05" "A\x06");
  // Only the selected pattern is compiled, so the other keeps its stored text.
  EXPECT_STREQ(config.pattern1, "<start><len><vars><body><flag><attr>");
}

}  // namespace
