// The packer plug-ins' settings on real settings files. Each test puts a copy
// of the real DLL into a folder of its own and loads it as the host does; the
// plug-ins' configuration code, compiled into this program, then runs its
// start-up from that module, so that what it read and wrote can be inspected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/profile_settings.h"
#include "gostra_wcx/gostra_config.h"
#include "lumeck_wcx/lumeck_config.h"
#include "parvel_wcx/parvel_config.h"
#include "tests/integration/lumeck_images.h"
#include "tests/integration/support.h"

namespace {

using parvel::ParvelConfig;
using gostra::GostraConfig;

// Checks how three plug-ins load, validate, save and reload their settings, with the configuration
// code running in this program against a DLL copy in a scratch folder. A load test writes a
// settings file, loads the copy, resets the in-memory record, runs the start-up and compares the
// whole resulting record with an expected one built from the defaults. The current record is
// process-wide state that outlives a test, so a check means something only after a start-up or
// save in the same test. The later tests drive all three plug-ins through one table of callbacks,
// covering the save format and the path length limit. The last test uses the underlying settings
// class directly.
const char kParvelDll[] = IT_DLL("Parvel.wcx");
const char kGostraDll[] = IT_DLL("Gostra.wcx");
const char kLumeckDll[] = IT_DLL("Lumeck.wcx");

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

namespace parvel_settings {

using namespace parvel;

// Runs the plug-in's start-up in this program from `module`, as on a fresh load.
bool ParvelStartUpFrom(HMODULE module, host::BoxLog& log) {
  (void)SetConfig(ParvelDefaults(), false);
  // The reset above drops whatever record an earlier test left in memory; its `false` keeps the
  // reset from being saved. Without it, a key that the file omits could show an old value and pass
  // for a default.
  bool started = false;
  host::RunOnWorker([&] { started = ParvelStartUp(module); }, log);
  return started;
}

// Returns a copy, so a later SetConfig or start-up does not change a record that a test has
// already taken.
ParvelConfig ParvelCurrent() {
  ParvelConfig config;
  return GetConfig(config);
}

// Uses EXPECT throughout, so one run reports every differing field. The text buffers are compared
// over their full size, so stale bytes after the terminating NUL count as a difference too, and
// the naming mode is compared with its compiled pattern included.
void ParvelExpectSameConfig(const ParvelConfig& actual, const ParvelConfig& expected) {
  EXPECT_EQ(actual.DirStructViewMode, expected.DirStructViewMode);
  EXPECT_EQ(actual.AutoEnterDir0, expected.AutoEnterDir0);
  EXPECT_EQ(actual.ShowDeleted, expected.ShowDeleted);
  EXPECT_EQ(actual.ParamsPatternN, expected.ParamsPatternN);
  EXPECT_EQ(0, memcmp(&actual.FileNamingMode, &expected.FileNamingMode, sizeof actual.FileNamingMode));
  EXPECT_EQ(0, memcmp(actual.ParamsPattern1, expected.ParamsPattern1, kPatternTextSize));
  EXPECT_EQ(0, memcmp(actual.ParamsPattern2, expected.ParamsPattern2, kPatternTextSize));
  EXPECT_EQ(actual.NewImageFormat, expected.NewImageFormat);
  EXPECT_EQ(0, memcmp(actual.NewImageTemplate, expected.NewImageTemplate, bsdos::kTemplateNameSize));
}

// Start-up over a settings file of the given lines, in a fresh folder.
ParvelConfig ParvelLoadFrom(const std::vector<std::string>& lines) {
  // The order matters. The settings file has to be in place before the plug-in is loaded and
  // started, because start-up is when it is read. `folder` is declared before `plugin`, so it is
  // destroyed after it and the directory outlasts the DLL copy.
  it::ScratchFolder folder;
  it::WriteSettingsFile(folder.Path("Parvel.cfg"), "Parvel", lines);
  it::PluginCopy plugin(folder.path(), kParvelDll);
  // Starts from the boxes recorded while the DLL itself loaded, then goes to this program's
  // start-up as well, so the emptiness check below covers both runs.
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  EXPECT_TRUE(ParvelStartUpFrom(module, log));
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.boxes.empty()) << host::FormatBox(log.boxes.front());
  return ParvelCurrent();
}

// Builds a naming record byte for byte. Clearing it first gives the bytes not set here a known
// value, which matters because the record is checksummed and compared as raw memory. The 'q'
// filler has no NUL and is no valid result, so a load that trusted the stored compiled pattern
// would show up in the comparison.
FileNamingMode Naming(uint8_t tag, uint8_t decimal, uint32_t gapMode) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = tag;
  naming.decimal = decimal;
  naming.gapMode = gapMode;
  memset(naming.compiledPattern, 'q', sizeof naming.compiledPattern);  // recomputed at load
  return naming;
}

// Loading must not create the settings file; only a save does. The two paths are still expected to
// be set, since they derive from the module's location and not from the file.
TEST(ParvelSettings, AMissingFileLeavesTheDefaultsAndCreatesNothing) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kParvelDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_TRUE(ParvelStartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty());
  ParvelExpectSameConfig(ParvelCurrent(), ParvelDefaults());
  EXPECT_EQ(host::AnsiToUtf8(ParvelSettingsPath()), folder.Path("Parvel.cfg"));
  EXPECT_EQ(host::AnsiToUtf8(templatesPath()), folder.Path("mbd_templates"));
  EXPECT_EQ(ParvelModule(), module);
  EXPECT_FALSE(it::FileExists(folder.Path("Parvel.cfg")));
}

// Out-of-range numbers fall back to the default and are not clamped. The accepted limits show in
// the pairs: NewImageFormat takes 8 but not 9, and ParamsPatternN takes 2 but neither 0 nor 3. A
// boolean takes any positive number as true, so ShowDeleted=5 turns it on.
TEST(ParvelSettings, NumbersOutsideTheirRangeAreIgnored) {
  struct Case {
    std::vector<std::string> lines;
    std::function<void(ParvelConfig&)> expect;  // applied to the defaults
  } cases[] = {
      // Negative numbers read as missing, for booleans too (a default false stays false).
      {{"DirStructViewMode=-1", "AutoEnterDir0=-1", "ShowDeleted=-3", "ParamsPatternN=-2", "NewImageFormat=-1"},
       [](ParvelConfig&) {}},
      {{"DirStructViewMode=3", "ParamsPatternN=3", "NewImageFormat=9"}, [](ParvelConfig&) {}},
      {{"NewImageFormat=8"}, [](ParvelConfig& c) { c.NewImageFormat = 8; }},
      {{"DirStructViewMode=0", "ParamsPatternN=0", "NewImageFormat=4294967295"}, [](ParvelConfig&) {}},
      {{"DirStructViewMode=1", "AutoEnterDir0=0", "ShowDeleted=5", "ParamsPatternN=2", "NewImageFormat=7"},
       [](ParvelConfig& c) {
         c.DirStructViewMode = 1;
         c.AutoEnterDir0 = false;
         c.ShowDeleted = true;
         c.ParamsPatternN = 2;
         c.NewImageFormat = 7;
         // Selecting pattern 2 also changes the compiled pattern, which start-up derives from the
         // active text. The expected record has to be recompiled the same way or the naming modes
         // would differ.
         EXPECT_TRUE(CompilePattern(c.ParamsPattern2, c.FileNamingMode.compiledPattern));
       }},
      {{"ShowDeleted=1", "NewImageFormat=0", "DirStructViewMode=2"}, [](ParvelConfig& c) { c.ShowDeleted = true; }},
  };
  // Each case gets its own folder and a fresh start-up through ParvelLoadFrom, so no case sees
  // another's file. The trace uses the first line as the case's label, so `lines` must not be
  // empty.
  for (const Case& c : cases) {
    ParvelConfig expected = ParvelDefaults();
    c.expect(expected);
    SCOPED_TRACE(c.lines.front());
    ParvelExpectSameConfig(ParvelLoadFrom(c.lines), expected);
  }
}

TEST(ParvelSettings, DamagedForeignAndWronglyTaggedRecordsAreIgnored) {
  // The valid record that the damaged variants are made from: tag 6, decimal 1, gap mode 3. Each
  // variant breaks one thing, so a failure points at the check that let it through.
  FileNamingMode decimalGap3 = Naming(6, 1, 3);
  std::string good = it::ProfileStruct(&decimalGap3, sizeof decimalGap3);
  // The last two hex digits are the checksum byte. Replacing them with "00", or with "01" where
  // they already are "00", guarantees a different sum over unchanged data.
  std::string badSum = good.substr(0, good.size() - 2) + (good.substr(good.size() - 2) == "00" ? "01" : "00");
  std::string badByte = good;
  // Two hex digits make a byte, so index 3 is the low digit of the second byte. That byte is 1
  // here, written "01", and becomes "02" while the checksum stays that of the original data.
  badByte[3] = badByte[3] == '1' ? '2' : '1';  // the decimal flag's low digit
  // Right size and right checksum: only the tag differs from the accepted record, so the tag check
  // alone has to reject it.
  FileNamingMode tag5 = Naming(5, 1, 3);
  // One byte more and one byte less than the 208-byte record. Both get a correct checksum and a
  // valid tag, so the size is the only reason to reject them.
  std::vector<uint8_t> longer(209, 0), shorter(207, 0);
  longer[0] = shorter[0] = 6;
  longer[1] = shorter[1] = 1;

  // What the good record should give: the two stored fields change, while the compiled pattern
  // stays that of the defaults because the 'q' bytes from the file are replaced at load.
  ParvelConfig taken = ParvelDefaults();
  taken.FileNamingMode.decimal = 1;
  taken.FileNamingMode.gapMode = 3;
  struct Case {
    std::string line;
    // A pointer is enough because `taken` outlives the loop and ParvelDefaults() returns a
    // reference to a lasting record.
    const ParvelConfig* expected;
  } cases[] = {
      {"FileNamingMode=" + good, &taken},
      {"FileNamingMode=" + badSum, &ParvelDefaults()},
      {"FileNamingMode=" + badByte, &ParvelDefaults()},
      {it::ProfileRecord("FileNamingMode", longer.data(), longer.size()), &ParvelDefaults()},
      {it::ProfileRecord("FileNamingMode", shorter.data(), shorter.size()), &ParvelDefaults()},
      {it::ProfileRecord("FileNamingMode", &tag5, sizeof tag5), &ParvelDefaults()},
      {"FileNamingMode=" + good.substr(0, 40), &ParvelDefaults()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    ParvelExpectSameConfig(ParvelLoadFrom({c.line}), *c.expected);
  }
}

TEST(ParvelSettings, TextRecordsAreCutAtTheirLastByte) {
  // A 199-character pattern loads unchanged; a 200-byte block without a NUL is
  // cut to its first 199 characters, and so is a template name without a NUL.
  const std::string tail = "<len><start><vars><body><flag><attr>";
  // The tail is 36 characters, so 163 spaces bring the pattern to 199, the longest text that fits
  // a 200-byte buffer with its NUL.
  std::string pattern199 = std::string(163, ' ') + tail;
  char block[kPatternTextSize];
  memcpy(block, pattern199.data(), 199);
  // Fills the last byte, where the NUL belongs. The load has to overwrite it, which leaves exactly
  // the 199 characters before it.
  block[199] = '!';
  char name[bsdos::kTemplateNameSize];
  memset(name, 'x', sizeof name);

  ParvelConfig config = ParvelLoadFrom({it::ProfileRecord("ParamsPattern1", block, sizeof block),
                                  it::ProfileRecord("NewImageTemplate", name, sizeof name)});
  EXPECT_EQ(std::string(config.ParamsPattern1), pattern199);
  char compiled[kCompiledPatternSize];
  // The compiled form is checked as well, to show that the pattern was compiled after the cut and
  // not from the unterminated block.
  ASSERT_TRUE(CompilePattern(pattern199.c_str(), compiled));
  EXPECT_STREQ(config.FileNamingMode.compiledPattern, compiled);
  EXPECT_EQ(std::string(config.NewImageTemplate), std::string(99, 'x'));
}

TEST(ParvelSettings, AnActivePatternThatDoesNotCompileGivesWayToItsBuiltInText) {
  // Zero-filling first gives the bytes after the text a known value, and the whole 200-byte buffer
  // goes into the record.
  char broken[kPatternTextSize] = {};
  strcpy(broken, "<len> <start> <vars> <body> <flag>");  // no <attr>
  // Both patterns are stored broken but only the second is selected, so one load shows the two
  // treatments side by side: the active text is replaced, the inactive one kept.
  ParvelConfig second = ParvelLoadFrom({"ParamsPatternN=2", it::ProfileRecord("ParamsPattern2", broken, sizeof broken),
                                  it::ProfileRecord("ParamsPattern1", broken, sizeof broken)});
  EXPECT_EQ(second.ParamsPatternN, 2);
  EXPECT_STREQ(second.ParamsPattern2, ParvelDefaults().ParamsPattern2);
  char compiled[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(ParvelDefaults().ParamsPattern2, compiled));
  EXPECT_STREQ(second.FileNamingMode.compiledPattern, compiled);
  // Only the active pattern is compiled, so the other keeps the stored text.
  EXPECT_STREQ(second.ParamsPattern1, broken);

  // The same fallback for pattern 1, which is active when ParamsPatternN is missing. The dot
  // between the first two fields is expected to make the pattern fail to compile, and the load
  // then ends up equal to the defaults in every compared field.
  char dotted[kPatternTextSize] = {};
  strcpy(dotted, "<len>.<start> <vars> <body> <flag> <attr>");
  ParvelConfig first = ParvelLoadFrom({it::ProfileRecord("ParamsPattern1", dotted, sizeof dotted)});
  ParvelExpectSameConfig(first, ParvelDefaults());
}

// The record used by the save tests. Its values must stay inside the ranges that loading accepts,
// or the reload would swap them for defaults. ChangedLines spells the same values out as text, so
// the two must be changed together.
ParvelConfig ParvelChangedRecord() {
  ParvelConfig record = ParvelDefaults();
  record.DirStructViewMode = 1;
  record.AutoEnterDir0 = false;
  record.ShowDeleted = true;
  record.ParamsPatternN = 2;
  record.FileNamingMode.decimal = 1;
  record.FileNamingMode.gapMode = 2;
  std::string pattern199 = std::string(163, ' ') + "<len><start><vars><body><flag><attr>";
  // Copies 199 characters and the NUL, which fills the 200-byte buffer exactly; one more space in
  // the pattern would overrun it.
  strcpy(record.ParamsPattern1, pattern199.c_str());
  // Pattern 2 is the selected one, so the compiled pattern must come from it to match what a
  // reload computes. ADD_FAILURE is used because the fatal ASSERT macros need a function that
  // returns void.
  if (!CompilePattern(record.ParamsPattern2, record.FileNamingMode.compiledPattern)) ADD_FAILURE();
  record.NewImageFormat = 5;
  strcpy(record.NewImageTemplate, "C:\\templates\\blank.mbd");
  return record;
}

TEST(ParvelSettings, AFailedSaveIsReportedAndShownWithTheSystemText) {
  it::ScratchFolder folder;
  std::string cfg = folder.Path("Parvel.cfg");
  it::WriteSettingsFile(cfg, "Parvel", {"DirStructViewMode=2"});
  it::PluginCopy plugin(folder.path(), kParvelDll);
  host::BoxLog log;
  ASSERT_TRUE(ParvelStartUpFrom(plugin.module(), log));
  // Read before the file is locked, since the exclusive handle below would make this read fail
  // too.
  std::vector<uint8_t> before = it::ReadFileBytes(cfg);

  // Another program holds the file open without sharing, so every write fails.
  // (A read-only attribute would not do here: Wine run as root writes anyway.)
  HANDLE held = CreateFileW(Wide(cfg).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Stops the test if the lock was not obtained, because the save would then succeed and the
  // checks below would fail for an unrelated reason.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Status saved;
  // The arguments after the record ask for a save to the file and for failures to be shown, with
  // no window given. The box is still expected to belong to the host window.
  host::RunOnWorker([&] { saved = SetConfig(ParvelChangedRecord(), true, true, nullptr); }, log);
  // Must come before the file is read again for the comparison with `before`.
  CloseHandle(held);

  EXPECT_EQ(saved.flags, StatusFailed | StatusOsError | StatusShow);
  EXPECT_EQ(saved.osError, uint32_t{ERROR_SHARING_VIOLATION});
  EXPECT_STREQ(saved.text(), "Error saving settings.");
  // Two boxes in a fixed order: first the system's text for the error code, then the plug-in's own
  // message.
  ASSERT_EQ(log.boxes.size(), 2u);
  char* system = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to a buffer it allocates,
  // hence the cast of the pointer's address; the buffer must be released with LocalFree. The text
  // is asked for at run time because it depends on the system's language.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                 nullptr, saved.osError, 0, reinterpret_cast<char*>(&system), 0, nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(log.boxes[0].text, host::AnsiToUtf8(system));
  LocalFree(system);
  EXPECT_EQ(host::FormatBox(log.boxes[1]), "[Test error] Error saving settings.");
  EXPECT_TRUE(log.boxes[1].ownedByHostWindow);
  EXPECT_EQ(it::ReadFileBytes(cfg), before);
  ParvelExpectSameConfig(ParvelCurrent(), ParvelChangedRecord());  // replaced in memory all the same

  // Without `show` the same failure reaches only the caller.
  held = CreateFileW(Wide(cfg).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // A separate log, so that the two boxes from the first save do not hide whether this one showed
  // any.
  host::BoxLog quiet;
  host::RunOnWorker([&] { saved = SetConfig(ParvelDefaults(), true, false, nullptr); }, quiet);
  CloseHandle(held);
  EXPECT_TRUE(saved.failed());
  EXPECT_TRUE(quiet.boxes.empty());
}

// The changed record as the tests hand it to a save: the save writes the tag
// 6 whatever the record holds. As it loads back, and the lines its save writes.
ParvelConfig ParvelGiven() {
  ParvelConfig record = ParvelChangedRecord();
  record.FileNamingMode.tag = 0;
  return record;
}

ParvelConfig ParvelSaved() {
  ParvelConfig expected = ParvelChangedRecord();
  expected.FileNamingMode.tag = 6;
  return expected;
}

// Built from the record as saved, since the file holds tag 6 and not the tag that was passed in.
// The byte counts are written as numbers, so a change in a structure's size shows up as a changed
// file format.
std::vector<std::string> ChangedLines() {
  ParvelConfig expected = ParvelSaved();
  return {
      "[Parvel]",
      "DirStructViewMode=1",
      "AutoEnterDir0=0",
      "ShowDeleted=1",
      it::ProfileRecord("FileNamingMode", &expected.FileNamingMode, 208),
      "ParamsPatternN=2",
      it::ProfileRecord("ParamsPattern1", expected.ParamsPattern1, 200),
      it::ProfileRecord("ParamsPattern2", expected.ParamsPattern2, 200),
      "NewImageFormat=5",
      it::ProfileRecord("NewImageTemplate", expected.NewImageTemplate, 100),
  };
}

// The field comparison runs first to name what differs. The memcmp then covers the structure as a
// whole, including padding and anything the field list does not mention, and decides the result.
bool SameConfig(const ParvelConfig& actual, const ParvelConfig& expected) {
  ParvelExpectSameConfig(actual, expected);
  return memcmp(&actual, &expected, sizeof actual) == 0;
}

}  // namespace parvel_settings

namespace gostra_settings {

using namespace gostra;

// Runs the plug-in's start-up in this program from `module`, as on a fresh load.
bool GostraStartUpFrom(HMODULE module, host::BoxLog& log) {
  (void)SetConfig(GostraDefaults(), false);
  // As in ParvelStartUpFrom, the record has just been reset in memory without a save, so values
  // from an earlier test cannot pass for loaded ones.
  bool started = false;
  host::RunOnWorker([&] { started = GostraStartUp(module); }, log);
  return started;
}

GostraConfig GostraCurrent() {
  GostraConfig config;
  return GetConfig(config);
}

// The separator is compared over its full size, so bytes behind its NUL must match as well as the
// visible text.
void GostraExpectSameConfig(const GostraConfig& actual, const GostraConfig& expected) {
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
GostraConfig GostraLoadFrom(const std::vector<std::string>& lines) {
  // Follows the same order as ParvelLoadFrom: write the file, load the copy, start up, then take a
  // snapshot of the record.
  it::ScratchFolder folder;
  it::WriteSettingsFile(folder.Path("Gostra.cfg"), "Gostra", lines);
  it::PluginCopy plugin(folder.path(), kGostraDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  EXPECT_TRUE(GostraStartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty()) << host::FormatBox(log.boxes.front());
  return GostraCurrent();
}

TEST(GostraSettings, AMissingFileLeavesTheDefaultsAndCreatesNothing) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kGostraDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_TRUE(GostraStartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty());
  GostraExpectSameConfig(GostraCurrent(), GostraDefaults());
  EXPECT_EQ(host::AnsiToUtf8(GostraSettingsPath()), folder.Path("Gostra.cfg"));
  EXPECT_EQ(GostraModule(), module);
  EXPECT_FALSE(it::FileExists(folder.Path("Gostra.cfg")));
}

// The two numeric keys treat bad values differently. FileNameNumbering is clamped to 0..2, so 7
// gives 2 and -3 gives 0, while ParamsPatternN outside 1..2 is ignored and the default stays.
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
         // The compiled pattern follows the selected text, so the expected record needs pattern 2
         // compiled into it.
         EXPECT_TRUE(CompilePattern(c.pattern2, c.namingMode.compiledPattern));
       }},
  };
  for (const Case& c : cases) {
    GostraConfig expected = GostraDefaults();
    c.expect(expected);
    SCOPED_TRACE(c.lines.front());
    GostraExpectSameConfig(GostraLoadFrom(c.lines), expected);
  }
}

TEST(GostraSettings, RecordsAreTakenWholeOrNotAtAll) {
  // A separator of 9 non-zero bytes is cut to its first 8 characters.
  const char nine[kSeparatorSize] = {'<', '-', '-', '-', '-', '-', '-', '>', '!'};
  // The ninth byte, '!', sits where the NUL belongs and is overwritten at load, leaving
  // "<------>".
  GostraConfig cut = GostraLoadFrom({it::ProfileRecord("FileNameNumberingSeparator", nine, sizeof nine)});
  EXPECT_EQ(std::string(cut.separator), "<------>");
  const char empty[kSeparatorSize] = {};
  EXPECT_EQ(std::string(GostraLoadFrom({it::ProfileRecord("FileNameNumberingSeparator", empty, sizeof empty)}).separator), "");
  // Of the wrong size: ignored.
  EXPECT_EQ(std::string(GostraLoadFrom({it::ProfileRecord("FileNameNumberingSeparator", nine, 8)}).separator), "!   ");

  // The same kind of record as in the Parvel test: cleared first so that every byte is known, and
  // with a compiled pattern that must not survive the load.
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = 6;
  naming.decimal = 1;
  naming.gapMode = 3;
  memset(naming.compiledPattern, 'q', sizeof naming.compiledPattern);  // recomputed at load
  GostraConfig taken = GostraDefaults();
  taken.namingMode.decimal = 1;
  taken.namingMode.gapMode = 3;
  GostraExpectSameConfig(GostraLoadFrom({it::ProfileRecord("FileNamingMode", &naming, sizeof naming)}), taken);
  naming.tag = 5;  // not a naming record: ignored entirely
  GostraExpectSameConfig(GostraLoadFrom({it::ProfileRecord("FileNamingMode", &naming, sizeof naming)}), GostraDefaults());
  // Restores the valid tag, so that the damaged checksum is the only reason left for rejecting the
  // record.
  naming.tag = 6;
  std::string damaged = it::ProfileRecord("FileNamingMode", &naming, sizeof naming);
  // The last character of the line is the checksum's low hex digit. A '0' becomes '1' and anything
  // else becomes '0', so the digit is sure to change.
  damaged[damaged.size() - 1] = damaged[damaged.size() - 1] == '0' ? '1' : '0';  // the checksum
  GostraExpectSameConfig(GostraLoadFrom({damaged}), GostraDefaults());
}

TEST(GostraSettings, PatternsThatDoNotCompileGiveWayToTheBuiltInText) {
  char broken[kPatternTextSize] = {};
  strcpy(broken, "<len> <start> <vars> <body> <flag>");  // no <attr>
  // Both stored patterns are broken and the second is selected: it must be replaced by the
  // built-in text and compiled, while the first is left as stored.
  GostraConfig second = GostraLoadFrom({"ParamsPatternN=2", it::ProfileRecord("ParamsPattern2", broken, sizeof broken),
                                  it::ProfileRecord("ParamsPattern1", broken, sizeof broken)});
  EXPECT_EQ(second.patternNumber, 2);
  EXPECT_STREQ(second.pattern2, GostraDefaults().pattern2);
  char compiled[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(GostraDefaults().pattern2, compiled));
  EXPECT_STREQ(second.namingMode.compiledPattern, compiled);
  EXPECT_STREQ(second.pattern1, broken);  // only the selected pattern is compiled

  // A valid stored pattern is taken, and one of 200 bytes without a NUL is cut.
  std::string pattern199 = std::string(163, ' ') + "<len><start><vars><body><flag><attr>";
  // 163 spaces and 36 characters of fields make 199; the '!' in the last byte has to give way to
  // the NUL, and the compiled form must match the text after that cut.
  char block[kPatternTextSize];
  memcpy(block, pattern199.data(), 199);
  block[199] = '!';
  GostraConfig first = GostraLoadFrom({it::ProfileRecord("ParamsPattern1", block, sizeof block)});
  EXPECT_EQ(std::string(first.pattern1), pattern199);
  ASSERT_TRUE(CompilePattern(pattern199.c_str(), compiled));
  EXPECT_STREQ(first.namingMode.compiledPattern, compiled);
}

// Values for the save test, chosen within what loading accepts. Gostra's ChangedLines repeats them
// as text and has to be kept in step.
GostraConfig GostraChangedRecord() {
  GostraConfig record = GostraDefaults();
  record.parvelCompatible = true;
  record.numbering = 1;
  // Overwrites only three bytes of the default "!   ", so a space remains behind the new NUL. That
  // byte is saved with the record and must come back, since the comparisons cover the whole
  // buffer.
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

// The record as handed to the save, with tag 0. GostraSaved is what should come back from the
// file, with tag 6, so the pair tells a record kept in memory from one that was reloaded.
GostraConfig GostraGiven() {
  GostraConfig record = GostraChangedRecord();
  record.namingMode.tag = 0;
  return record;
}

GostraConfig GostraSaved() {
  GostraConfig expected = GostraChangedRecord();
  expected.namingMode.tag = 6;
  return expected;
}

// The lines must appear in the order the save writes them, because the test compares the file as a
// list. The 9, 208 and 200 are the stored record sizes in bytes.
std::vector<std::string> ChangedLines() {
  GostraConfig expected = GostraSaved();
  return {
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
}

bool SameConfig(const GostraConfig& actual, const GostraConfig& expected) {
  GostraExpectSameConfig(actual, expected);
  return memcmp(&actual, &expected, sizeof actual) == 0;
}

}  // namespace gostra_settings

namespace lumeck_settings {

using lumeck::LumeckConfig;

// A hex escape runs on for as long as hex digits follow. It ends correctly here because 't' and
// '.' are none; a letter from a to f or a digit placed there would be absorbed into the escape.
const char kChangedTemplate[] = "C:\\templates\\\xC3\xA9t\xC3\xA9.mbd";  // é in it

LumeckConfig Changed() {
  LumeckConfig config = lumeck::LumeckDefaults();
  config.newImageDiskCount = 9;
  std::wstring path = host::FromUtf8(kChangedTemplate);
  // Copies UTF-16 units one to one, as wchar_t has 16 bits on Windows. No terminator is written,
  // so the text ends where the default buffer already holds a zero.
  for (size_t k = 0; k < path.size(); ++k) config.lastMbdTemplate[k] = static_cast<char16_t>(path[k]);
  return config;
}

// Goes through the call that stores the new-image values, which hands no result back here; whether
// it worked has to be judged from the file and the record in memory.
void SaveChanged() {
  LumeckConfig config = Changed();
  lumeck::StoreNewImageDefaults(config.newImageDiskCount, config.lastMbdTemplate);
}

std::vector<std::string> ChangedLines() {
  return {"[Lumeck]", "NewImage_DiskCount=9", lumeck_it::TemplatePathLine(kChangedTemplate)};
}

// Reports both values in readable form, then decides on the count and the full template buffer,
// including the units behind the terminator.
bool Holds(const LumeckConfig& expected) {
  LumeckConfig current;
  lumeck::GetConfig(current);
  EXPECT_EQ(current.newImageDiskCount, expected.newImageDiskCount);
  EXPECT_EQ(host::ToUtf8(current.lastMbdTemplate), host::ToUtf8(expected.lastMbdTemplate));
  return current.newImageDiskCount == expected.newImageDiskCount &&
         memcmp(current.lastMbdTemplate, expected.lastMbdTemplate, sizeof current.lastMbdTemplate) == 0;
}

}  // namespace lumeck_settings

// The packer plug-ins side by side, for what their settings have in common:
// the start-up that fixes the settings path beside the plug-in (or stops at a
// path that is too long), and the save.
struct PluginRow {
  const char* name;
  const char* dll;
  const char* settingsFile;
  // Parvel's is "mbd_templates" with 13 characters; for the other two it is the settings file name
  // with 10. It sets how long the plug-in's own path may be.
  size_t longestName;  // the longest name the plug-in puts next to itself
  // Unlike the two StartUpFrom helpers, this does not reset the record first, so whatever an
  // earlier step left in memory is still there when the start-up begins.
  std::function<bool(HMODULE)> startUp;  // the start-up compiled into this program
  std::function<std::string()> settingsPath;
  std::function<bool()> holdsDefaults;  // the current record is the built-in one
  // Saves a changed record as the plug-in saves it; its result where the
  // plug-in reports one (Lumeck reports no failed save).
  std::function<Status()> saveChanged;
  std::function<std::vector<std::string>()> savedLines;  // what that save writes, in order
  // For Parvel and Gostra this differs from holdsChanged in the naming tag, 0 as given and 6 as
  // loaded back. For Lumeck the two checks are the same.
  std::function<bool()> holdsGiven;    // the current record is the one given to the save
  std::function<bool()> holdsChanged;  // the current record is the saved one as it loads back
};

// The table is built once, on the first call. Its lambdas capture nothing and read the current
// path and record when they are called, so a row can be used for several start-ups.
const std::vector<PluginRow>& Plugins() {
  static const std::vector<PluginRow> rows = {
      {"Parvel", kParvelDll, "Parvel.cfg", 13,
       [](HMODULE module) { return parvel::ParvelStartUp(module); },
       [] { return host::AnsiToUtf8(parvel::ParvelSettingsPath()); },
       [] { return parvel_settings::SameConfig(parvel_settings::ParvelCurrent(), parvel::ParvelDefaults()); },
       [] { return parvel::SetConfig(parvel_settings::ParvelGiven(), true, false, nullptr); },
       [] { return parvel_settings::ChangedLines(); },
       [] { return parvel_settings::SameConfig(parvel_settings::ParvelCurrent(), parvel_settings::ParvelGiven()); },
       [] { return parvel_settings::SameConfig(parvel_settings::ParvelCurrent(), parvel_settings::ParvelSaved()); }},
      {"Gostra", kGostraDll, "Gostra.cfg", 10,
       [](HMODULE module) { return gostra::GostraStartUp(module); },
       [] { return host::AnsiToUtf8(gostra::GostraSettingsPath()); },
       [] { return gostra_settings::SameConfig(gostra_settings::GostraCurrent(), gostra::GostraDefaults()); },
       [] { return gostra::SetConfig(gostra_settings::GostraGiven(), true, false, nullptr); },
       [] { return gostra_settings::ChangedLines(); },
       [] { return gostra_settings::SameConfig(gostra_settings::GostraCurrent(), gostra_settings::GostraGiven()); },
       [] { return gostra_settings::SameConfig(gostra_settings::GostraCurrent(), gostra_settings::GostraSaved()); }},
      {"Lumeck", kLumeckDll, "Lumeck.cfg", 10,
       [](HMODULE module) { return lumeck::LumeckStartUp(module); },
       [] { return host::ToUtf8(lumeck::LumeckSettingsPath()); },
       [] { return lumeck_settings::Holds(lumeck::LumeckDefaults()); },
       [] {
         // This row reports success whatever the store did. For Lumeck the evidence is in the
         // file's lines and the record in memory, not in the returned status.
         lumeck_settings::SaveChanged();
         return Status::Success();
       },
       [] { return lumeck_settings::ChangedLines(); },
       [] { return lumeck_settings::Holds(lumeck_settings::Changed()); },
       [] { return lumeck_settings::Holds(lumeck_settings::Changed()); }},
  };
  return rows;
}

size_t ModulePathLength(HMODULE module) {
  // 400 characters leave room beyond the longest path tested, so the returned length, which
  // excludes the NUL, is the true one and not a truncated count.
  wchar_t path[400];
  return GetModuleFileNameW(module, path, 400);
}

std::vector<std::wstring> NamesIn(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  // A failed search gives an empty list, and the invalid handle must not reach FindClose.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // The "*" pattern also matches the entries for the folder itself and its parent, which would
    // otherwise be counted as files.
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

TEST(PluginSettings, ASaveWritesEveryKeyInOrderAndLoadsBack) {
  for (const PluginRow& row : Plugins()) {
    SCOPED_TRACE(row.name);
    it::ScratchFolder folder;
    it::PluginCopy plugin(folder.path(), row.dll);
    host::BoxLog log;
    bool started = false;
    host::RunOnWorker([&] { started = row.startUp(plugin.module()); }, log);
    ASSERT_TRUE(started);

    Status saved = row.saveChanged();
    EXPECT_TRUE(saved.ok()) << saved.osError;
    // Compares the complete list of lines, so a missing, extra or reordered key fails as well as a
    // wrong value.
    EXPECT_EQ(it::ReadLines(folder.Path(row.settingsFile)), row.savedLines());
    // Has to be checked before the second start-up, which replaces the record in memory with the
    // one read from the file.
    EXPECT_TRUE(row.holdsGiven()) << "replaced in memory as given";
    // A later load reads the record back whole.
    host::RunOnWorker([&] { started = row.startUp(plugin.module()); }, log);
    ASSERT_TRUE(started);
    EXPECT_TRUE(row.holdsChanged());
    EXPECT_TRUE(log.boxes.empty());
  }
}

// n + longestName = 261: the box, no settings path, and the plug-in runs on its
// defaults, never writing anything; one character less, and all is as usual.
TEST(PluginSettings, APluginPathAtTheLimitStopsStartUpAndNothingIsEverWritten) {
  for (const PluginRow& row : Plugins()) {
    SCOPED_TRACE(row.name);
    // The limit is for the length of the whole DLL path: 261 - 13 = 248 for Parvel and 261 - 10 =
    // 251 for the other two.
    size_t limit = 261 - row.longestName;
    it::ScratchFolder scratch;
    // Takes off the DLL name and the backslash before it. With a 10-character DLL name at Parvel's
    // limit of 248, the folder is 237 characters long.
    std::string folder = it::FolderOfLength(scratch, limit - 1 - strlen(row.dll));
    it::PluginCopy plugin(folder, row.dll);
    // Taken before the start-up and the save in this program, as the reference for the check that
    // neither altered the DLL copy.
    std::vector<uint8_t> dllBytes = it::ReadFileBytes(plugin.path());
    HMODULE module = plugin.module();
    ASSERT_EQ(ModulePathLength(module), limit);
    const host::BoxLog& loaded = plugin.loadLog();
    // The box from the DLL's own load. The start-up compiled into this program is run separately
    // below and must show the same message.
    ASSERT_EQ(loaded.boxes.size(), 1u);
    EXPECT_EQ(host::FormatBox(loaded.boxes[0]), std::string("[") + row.name + " error] Path of plugin DLL is too long.");
    EXPECT_TRUE(loaded.boxes[0].ownedByHostWindow);

    // The same start-up in this program: no path is known, so a save fails and
    // writes nothing, neither a settings file nor into the plug-in's own file.
    host::BoxLog ours;
    // Starts as true so that the false expected below can only have come from the start-up.
    bool started = true;
    host::RunOnWorker([&] { started = row.startUp(module); }, ours);
    EXPECT_FALSE(started);
    ASSERT_EQ(ours.boxes.size(), 1u);
    EXPECT_EQ(ours.boxes[0].text, "Path of plugin DLL is too long.");
    EXPECT_EQ(row.settingsPath(), "");
    // The failed start-up must itself leave the defaults in place, even if an earlier test left a
    // changed record, because nothing here resets it beforehand.
    EXPECT_TRUE(row.holdsDefaults());
    Status saved = row.saveChanged();
    // Converted to std::string so that the characters are compared and not two pointers. Lumeck is
    // left out because its row returns success in every case.
    if (row.name != std::string("Lumeck")) {
      EXPECT_EQ(saved.flags, StatusFailed | StatusOsError | StatusShow);
      EXPECT_EQ(saved.osError, uint32_t{ERROR_FILENAME_EXCED_RANGE});
      EXPECT_STREQ(saved.text(), "Error saving settings.");
    }
    EXPECT_TRUE(row.holdsGiven()) << "replaced in memory all the same";
    EXPECT_EQ(it::ReadFileBytes(plugin.path()), dllBytes);
    // The folder must hold the DLL copy and nothing else, which rules out a settings file under
    // any name.
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{Wide(row.dll)});

    // One character shorter: no box, and the settings file fits.
    it::ScratchFolder scratch2;
    // One character less than before: the DLL path is now limit - 1 long, so path length and
    // longest name add up to 260.
    std::string shorter = it::FolderOfLength(scratch2, limit - 2 - strlen(row.dll));
    it::PluginCopy fits(shorter, row.dll);
    ASSERT_EQ(ModulePathLength(fits.module()), limit - 1);
    EXPECT_TRUE(fits.loadLog().boxes.empty());
    host::BoxLog quiet;
    // `started` is still false from the refused start-up, so the assertion that follows depends on
    // this call.
    host::RunOnWorker([&] { started = row.startUp(fits.module()); }, quiet);
    ASSERT_TRUE(started);
    EXPECT_TRUE(quiet.boxes.empty());
    EXPECT_EQ(row.settingsPath(), shorter + "\\" + row.settingsFile);
    EXPECT_TRUE(row.saveChanged().ok());
    EXPECT_EQ(it::ReadLines(shorter + "\\" + row.settingsFile), row.savedLines());
  }
}

// Parvel's templates folder beside the plug-in: none while the path is too
// long; it fits when the path is one character shorter.
TEST(ParvelSettings, TheTemplatesFolderFollowsThePluginPath) {
  it::ScratchFolder scratch;
  // 248 is 261 less the 13 characters of "mbd_templates", which makes this the shortest DLL path
  // that Parvel refuses.
  std::string folder = it::FolderOfLength(scratch, 248 - 1 - strlen(kParvelDll));
  it::PluginCopy plugin(folder, kParvelDll);
  host::BoxLog log;
  EXPECT_FALSE(parvel_settings::ParvelStartUpFrom(plugin.module(), log));
  EXPECT_STREQ(parvel::templatesPath(), "");

  it::ScratchFolder scratch2;
  std::string shorter = it::FolderOfLength(scratch2, 247 - 1 - strlen(kParvelDll));
  it::PluginCopy fits(shorter, kParvelDll);
  host::BoxLog quiet;
  ASSERT_TRUE(parvel_settings::ParvelStartUpFrom(fits.module(), quiet));
  EXPECT_EQ(host::AnsiToUtf8(parvel::templatesPath()), shorter + "\\mbd_templates");
  // 247 less the DLL name is the folder with its backslash, and the templates name is added to
  // that. With a 10-character DLL name that is 237 + 13 = 250.
  EXPECT_EQ(strlen(parvel::templatesPath()), 247 - strlen(kParvelDll) + strlen("mbd_templates"));
}

TEST(ProfileSettings, TheWideFormsServeFoldersOutsideTheAnsiCodePage) {
  it::ScratchFolder scratch;
  // The bytes are UTF-8. Each run of escapes is followed by '-', 't' or the end of the string,
  // none of them a hex digit, so no escape takes in the next character.
  std::string folder = scratch.Path("\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA9t\xC3\xA9");  // 日本-été
  // Created through the wide call, since a narrow path could not carry both scripts on every ANSI
  // code page.
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  it::PluginCopy plugin(folder, IT_DLL("Lumeck.wcx"));
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();

  static ProfileSettings<char16_t> settings("Lumeck");
  // The last argument is the length of the longest name placed beside the plug-in, here the 10
  // characters of "Lumeck.cfg".
  ASSERT_TRUE(settings.StartUp(module, "Lumeck.cfg", 10));
  EXPECT_EQ(host::ToUtf8(settings.Path()), folder + "\\Lumeck.cfg");
  // The rest of the 260 units is zero-filled, so the complete buffer can be written and later
  // compared byte by byte.
  char16_t record[260] = u"C:\\\u00e9t\u00e9\\disk.mbd";
  EXPECT_TRUE(settings.WriteUInt("Largest", 4294967295u).ok());
  EXPECT_TRUE(settings.WriteUInt("NewImage_DiskCount", 125).ok());
  EXPECT_TRUE(settings.WriteRecord("NewImage_LastMbdTemplate", record, sizeof record).ok());
  // Index 1 because the section header is the first line. The largest 32-bit value must be written
  // as an unsigned number and not as -1.
  EXPECT_EQ(it::ReadLines(folder + "\\Lumeck.cfg").at(1), "Largest=4294967295");

  char16_t back[260] = {};
  EXPECT_TRUE(settings.ReadRecord("NewImage_LastMbdTemplate", back, sizeof back));
  EXPECT_EQ(0, memcmp(back, record, sizeof record));
  // Two bytes, one UTF-16 unit, short of the stored size. A record is returned only when the size
  // matches exactly, so this read must fail.
  EXPECT_FALSE(settings.ReadRecord("NewImage_LastMbdTemplate", back, sizeof back - 2));
  EXPECT_EQ(settings.ReadInt("NewImage_DiskCount"), 125);
  // A missing key gives -1 here, so a caller cannot tell it from a stored -1; ReadIntOr puts the
  // caller's fallback in its place.
  EXPECT_EQ(settings.ReadInt("Missing"), -1);
  EXPECT_EQ(settings.ReadIntOr("Missing", 2), 2);
}

}  // namespace
