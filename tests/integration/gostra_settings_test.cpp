// The Gostra plug-in's settings on real settings files. Each test puts a copy of
// the real DLL into a folder of its own and loads it as the host does; the
// plug-in's configuration code, compiled into this program, then runs its
// start-up from that module, so that what it read can be inspected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gostra_wcx/gostra_config.h"
#include "tests/integration/support.h"

using namespace gostra;

namespace {

const char kDll[] = IT_DLL("Gostra.wcx");

// Runs the plug-in's start-up in this program from `module`, as on a fresh load.
bool StartUpFrom(HMODULE module, host::BoxLog& log) {
  (void)SetConfig(GostraDefaults(), false);
  bool started = false;
  host::RunOnWorker([&] { started = GostraStartUp(module); }, log);
  return started;
}

GostraConfig Current() {
  GostraConfig config;
  return GetConfig(config);
}

void ExpectSameConfig(const GostraConfig& actual, const GostraConfig& expected) {
  EXPECT_EQ(actual.parvelCompatible, expected.parvelCompatible);
  EXPECT_EQ(actual.numbering, expected.numbering);
  EXPECT_EQ(0, memcmp(actual.separator, expected.separator, kSeparatorSize));
  EXPECT_EQ(actual.smartLength, expected.smartLength);
  EXPECT_EQ(actual.detectHobeta, expected.detectHobeta);
  EXPECT_EQ(actual.extractHobeta, expected.extractHobeta);
  EXPECT_EQ(0, memcmp(&actual.namingMode, &expected.namingMode, sizeof actual.namingMode));
  EXPECT_EQ(actual.patternNumber, expected.patternNumber);
  EXPECT_EQ(0, memcmp(actual.pattern1, expected.pattern1, kPatternTextSize));
  EXPECT_EQ(0, memcmp(actual.pattern2, expected.pattern2, kPatternTextSize));
}

// Start-up over a settings file of the given lines, in a fresh folder.
GostraConfig LoadFrom(const std::vector<std::string>& lines) {
  it::ScratchFolder folder;
  it::WriteSettingsFile(folder.Path("Gostra.cfg"), "Gostra", lines);
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  EXPECT_TRUE(StartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty()) << host::FormatBox(log.boxes.front());
  return Current();
}

TEST(GostraSettings, AMissingFileLeavesTheDefaultsAndCreatesNothing) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_TRUE(StartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty());
  ExpectSameConfig(Current(), GostraDefaults());
  EXPECT_EQ(host::AnsiToUtf8(GostraSettingsPath()), folder.Path("Gostra.cfg"));
  EXPECT_EQ(GostraModule(), module);
  EXPECT_FALSE(it::FileExists(folder.Path("Gostra.cfg")));
}

TEST(GostraSettings, NumbersAndSwitches) {
  struct Case {
    std::vector<std::string> lines;
    std::function<void(GostraConfig&)> expect;  // applied to the defaults
  } cases[] = {
      {{"FileNameNumbering=7"}, [](GostraConfig& c) { c.numbering = 2; }},
      {{"FileNameNumbering=-3"}, [](GostraConfig& c) { c.numbering = 0; }},
      {{"FileNameNumbering=1"}, [](GostraConfig& c) { c.numbering = 1; }},
      {{"FileNameNumbering=0"}, [](GostraConfig& c) { c.numbering = 0; }},
      {{"ParamsPatternN=3"}, [](GostraConfig&) {}},
      {{"ParamsPatternN=0"}, [](GostraConfig&) {}},
      // Switches: 0 and 5 give off and on; a negative number or a missing key keeps the default.
      {{"ParvelCompatible=5", "SmartLenDetect=0", "DetectHobeta=0", "ExtractHobeta=5"},
       [](GostraConfig& c) {
         c.parvelCompatible = true;
         c.smartLength = false;
         c.detectHobeta = false;
         c.extractHobeta = true;
       }},
      {{"ParvelCompatible=-1", "SmartLenDetect=-1", "DetectHobeta=-2", "ExtractHobeta=-5"}, [](GostraConfig&) {}},
      {{"ParamsPatternN=2"},
       [](GostraConfig& c) {
         c.patternNumber = 2;
         EXPECT_TRUE(CompilePattern(c.pattern2, c.namingMode.compiledPattern));
       }},
  };
  for (const Case& c : cases) {
    GostraConfig expected = GostraDefaults();
    c.expect(expected);
    SCOPED_TRACE(c.lines.front());
    ExpectSameConfig(LoadFrom(c.lines), expected);
  }
}

TEST(GostraSettings, RecordsAreTakenWholeOrNotAtAll) {
  // A separator of 9 non-zero bytes is cut to its first 8 characters.
  const char nine[kSeparatorSize] = {'<', '-', '-', '-', '-', '-', '-', '>', '!'};
  GostraConfig cut = LoadFrom({it::ProfileRecord("FileNameNumberingSeparator", nine, sizeof nine)});
  EXPECT_EQ(std::string(cut.separator), "<------>");
  const char empty[kSeparatorSize] = {};
  EXPECT_EQ(std::string(LoadFrom({it::ProfileRecord("FileNameNumberingSeparator", empty, sizeof empty)}).separator), "");
  // Of the wrong size: ignored.
  EXPECT_EQ(std::string(LoadFrom({it::ProfileRecord("FileNameNumberingSeparator", nine, 8)}).separator), "!   ");

  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = 6;
  naming.decimal = 1;
  naming.gapMode = 3;
  memset(naming.compiledPattern, 'q', sizeof naming.compiledPattern);  // recomputed at load
  GostraConfig taken = GostraDefaults();
  taken.namingMode.decimal = 1;
  taken.namingMode.gapMode = 3;
  ExpectSameConfig(LoadFrom({it::ProfileRecord("FileNamingMode", &naming, sizeof naming)}), taken);
  naming.tag = 5;  // not a naming record: ignored entirely
  ExpectSameConfig(LoadFrom({it::ProfileRecord("FileNamingMode", &naming, sizeof naming)}), GostraDefaults());
  naming.tag = 6;
  std::string damaged = it::ProfileRecord("FileNamingMode", &naming, sizeof naming);
  damaged[damaged.size() - 1] = damaged[damaged.size() - 1] == '0' ? '1' : '0';  // the checksum
  ExpectSameConfig(LoadFrom({damaged}), GostraDefaults());
}

TEST(GostraSettings, PatternsThatDoNotCompileGiveWayToTheBuiltInText) {
  char broken[kPatternTextSize] = {};
  strcpy(broken, "<len> <start> <vars> <body> <flag>");  // no <attr>
  GostraConfig second = LoadFrom({"ParamsPatternN=2", it::ProfileRecord("ParamsPattern2", broken, sizeof broken),
                                  it::ProfileRecord("ParamsPattern1", broken, sizeof broken)});
  EXPECT_EQ(second.patternNumber, 2);
  EXPECT_STREQ(second.pattern2, GostraDefaults().pattern2);
  char compiled[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(GostraDefaults().pattern2, compiled));
  EXPECT_STREQ(second.namingMode.compiledPattern, compiled);
  EXPECT_STREQ(second.pattern1, broken);  // only the selected pattern is compiled

  // A valid stored pattern is taken, and one of 200 bytes without a NUL is cut.
  std::string pattern199 = std::string(163, ' ') + "<len><start><vars><body><flag><attr>";
  char block[kPatternTextSize];
  memcpy(block, pattern199.data(), 199);
  block[199] = '!';
  GostraConfig first = LoadFrom({it::ProfileRecord("ParamsPattern1", block, sizeof block)});
  EXPECT_EQ(std::string(first.pattern1), pattern199);
  ASSERT_TRUE(CompilePattern(pattern199.c_str(), compiled));
  EXPECT_STREQ(first.namingMode.compiledPattern, compiled);
}

GostraConfig ChangedRecord() {
  GostraConfig record = GostraDefaults();
  record.parvelCompatible = true;
  record.numbering = 1;
  strcpy(record.separator, "#_");
  record.smartLength = false;
  record.detectHobeta = false;
  record.extractHobeta = true;
  record.namingMode.decimal = 1;
  record.namingMode.gapMode = 2;
  record.patternNumber = 2;
  if (!CompilePattern(record.pattern2, record.namingMode.compiledPattern)) ADD_FAILURE();
  return record;
}

TEST(GostraSettings, ASaveWritesEveryKeyInOrderAndLoadsBack) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log;
  ASSERT_TRUE(StartUpFrom(plugin.module(), log));

  GostraConfig record = ChangedRecord();
  record.namingMode.tag = 0;  // the save writes 6 whatever the record holds
  Status saved = SetConfig(record, true, false, nullptr);
  EXPECT_TRUE(saved.ok()) << saved.osError;
  GostraConfig expected = record;
  expected.namingMode.tag = 6;
  std::vector<std::string> lines = {
      "[Gostra]",
      "ParvelCompatible=1",
      "FileNameNumbering=1",
      it::ProfileRecord("FileNameNumberingSeparator", expected.separator, 9),
      "SmartLenDetect=0",
      "DetectHobeta=0",
      "ExtractHobeta=1",
      it::ProfileRecord("FileNamingMode", &expected.namingMode, 208),
      "ParamsPatternN=2",
      it::ProfileRecord("ParamsPattern1", expected.pattern1, 200),
      it::ProfileRecord("ParamsPattern2", expected.pattern2, 200),
  };
  EXPECT_EQ(it::ReadLines(folder.Path("Gostra.cfg")), lines);
  ExpectSameConfig(Current(), record);  // replaced in memory as given
  ASSERT_TRUE(StartUpFrom(plugin.module(), log));
  ExpectSameConfig(Current(), expected);
}

// A folder whose copy of the plug-in has a path of exactly `length` characters.
std::string FolderForPathLength(const it::ScratchFolder& scratch, size_t length) {
  return it::FolderOfLength(scratch, length - 1 - strlen(kDll));
}

TEST(GostraSettings, APluginPathAtTheLimitStopsStartUp) {
  // n + 10 = 261 ("Gostra.cfg" is the longest name put next to the plug-in).
  it::ScratchFolder scratch;
  std::string folder = FolderForPathLength(scratch, 251);
  it::PluginCopy plugin(folder, kDll);
  HMODULE module = plugin.module();
  const host::BoxLog& log = plugin.loadLog();
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(host::FormatBox(log.boxes[0]), "[Gostra error] Path of plugin DLL is too long.");

  host::BoxLog ours;
  EXPECT_FALSE(StartUpFrom(module, ours));
  EXPECT_STREQ(GostraSettingsPath(), "");
  ExpectSameConfig(Current(), GostraDefaults());
  EXPECT_TRUE(SetConfig(ChangedRecord(), true, false, nullptr).failed());
  EXPECT_FALSE(it::FileExists(folder + "\\Gostra.cfg"));

  // One character shorter: no box, and the settings file fits.
  it::ScratchFolder scratch2;
  std::string shorter = FolderForPathLength(scratch2, 250);
  it::PluginCopy fits(shorter, kDll);
  EXPECT_TRUE(fits.loadLog().boxes.empty());
  host::BoxLog quiet;
  ASSERT_TRUE(StartUpFrom(fits.module(), quiet));
  EXPECT_TRUE(quiet.boxes.empty());
  EXPECT_EQ(strlen(GostraSettingsPath()), 250 - strlen(kDll) + strlen("Gostra.cfg"));
  EXPECT_TRUE(SetConfig(ChangedRecord(), true, false, nullptr).ok());
  EXPECT_EQ(it::ReadLines(shorter + "\\Gostra.cfg").size(), 11u);
}

}  // namespace
