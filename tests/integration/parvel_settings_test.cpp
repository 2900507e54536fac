// The Parvel plug-in's settings on real settings files. Each test puts a copy of
// the real DLL into a folder of its own and loads it as the host does; the
// plug-in's configuration code, compiled into this program, then runs its
// start-up from that module, so its reading can be inspected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/profile_settings.h"
#include "parvel_wcx/parvel_config.h"
#include "tests/integration/support.h"

using namespace parvel;

namespace {

// Its length also enters the path arithmetic of the path limit tests, so it must be the name under
// which the copy is loaded.
const char kDll[] = IT_DLL("Parvel.wcx");

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

// Runs the plug-in's start-up in this program from `module`, as on a fresh load.
bool StartUpFrom(HMODULE module, host::BoxLog& log) {
  (void)SetConfig(ParvelDefaults(), false);
  bool started = false;
  // Runs on a worker with the log attached, so boxes shown by start-up are recorded. The result is
  // written through the reference and read straight after the call.
  host::RunOnWorker([&] { started = ParvelStartUp(module); }, log);
  return started;
}

// Returns a copy, so a value a test holds does not change when the shared configuration does.
ParvelConfig Current() {
  ParvelConfig config;
  return GetConfig(config);
}

// Compares member by member, so padding between members cannot cause a mismatch. The naming record
// and the texts are compared over their full size, which includes the compiled pattern and the
// bytes after a text's NUL.
void ExpectSameConfig(const ParvelConfig& actual, const ParvelConfig& expected) {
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
ParvelConfig LoadFrom(const std::vector<std::string>& lines) {
  it::ScratchFolder folder;
  // Written before the plug-in copy is made, because loading the DLL already runs its own
  // start-up.
  it::WriteSettingsFile(folder.Path("Parvel.cfg"), "Parvel", lines);
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  EXPECT_TRUE(StartUpFrom(module, log));
  // The box is formatted only when the check fails, that is when there is at least one, so front()
  // is not reached on an empty list.
  EXPECT_TRUE(log.boxes.empty()) << host::FormatBox(log.boxes.front());
  return Current();
}

// Cleared first because the record is stored and compared as raw bytes, so unset members and
// padding need a fixed value.
FileNamingMode Naming(uint8_t tag, uint8_t decimal, uint32_t gapMode) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = tag;
  naming.decimal = decimal;
  naming.gapMode = gapMode;
  // The filler is no result of compiling a pattern. If a load kept it instead of compiling the
  // active pattern again, the byte comparison with the expected record would fail.
  memset(naming.compiledPattern, 'q', sizeof naming.compiledPattern);  // recomputed at load
  return naming;
}

TEST(ParvelSettings, AMissingFileLeavesTheDefaultsAndCreatesNothing) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_TRUE(StartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty());
  ExpectSameConfig(Current(), ParvelDefaults());
  // The plug-in holds its paths in the ANSI code page while the test folder's paths are UTF-8, so
  // they are converted before comparing.
  EXPECT_EQ(host::AnsiToUtf8(ParvelSettingsPath()), folder.Path("Parvel.cfg"));
  EXPECT_EQ(host::AnsiToUtf8(templatesPath()), folder.Path("mbd_templates"));
  EXPECT_EQ(ParvelModule(), module);
  EXPECT_FALSE(it::FileExists(folder.Path("Parvel.cfg")));
}

TEST(ParvelSettings, NumbersOutsideTheirRangeAreIgnored) {
  // Rows sit on both sides of the limits: for NewImageFormat 8 is taken and 9 ignored, and for
  // DirStructViewMode and ParamsPatternN 0 and 3 are ignored. 4294967295 has the 32-bit pattern of
  // -1 and is ignored too. An empty function means that the defaults remain.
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
         // A boolean takes a positive number other than 1 as true, here 5, while the -3 of the
         // first row counts as missing.
         c.ShowDeleted = true;
         c.ParamsPatternN = 2;
         c.NewImageFormat = 7;
         // With pattern 2 active, the load compiles that text into the naming record. The expected
         // record needs the same bytes, or the comparison of the whole naming record would fail.
         EXPECT_TRUE(CompilePattern(c.ParamsPattern2, c.FileNamingMode.compiledPattern));
       }},
      {{"ShowDeleted=1", "NewImageFormat=0", "DirStructViewMode=2"}, [](ParvelConfig& c) { c.ShowDeleted = true; }},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy of the defaults, so no row carries over into the next.
    ParvelConfig expected = ParvelDefaults();
    c.expect(expected);
    SCOPED_TRACE(c.lines.front());
    ExpectSameConfig(LoadFrom(c.lines), expected);
  }
}

TEST(ParvelSettings, DamagedForeignAndWronglyTaggedRecordsAreIgnored) {
  FileNamingMode decimalGap3 = Naming(6, 1, 3);
  std::string good = it::ProfileStruct(&decimalGap3, sizeof decimalGap3);
  // The last two hex digits are the checksum. They become "00", or "01" if they were "00" already,
  // so the sum is always wrong while the digits stay valid.
  std::string badSum = good.substr(0, good.size() - 2) + (good.substr(good.size() - 2) == "00" ? "01" : "00");
  std::string badByte = good;
  // Two digits stand for one byte, so index 3 is the low digit of byte 1, the decimal flag. The
  // checksum is left as it was and no longer fits.
  badByte[3] = badByte[3] == '1' ? '2' : '1';  // the decimal flag's low digit
  FileNamingMode tag5 = Naming(5, 1, 3);
  // One byte more and one byte less than the 208 of a real record. Tag 6 and flag 1 are set as in
  // the good record, so the length is what must get them refused.
  std::vector<uint8_t> longer(209, 0), shorter(207, 0);
  longer[0] = shorter[0] = 6;
  longer[1] = shorter[1] = 1;

  // The good record changes only these two members; the compiled pattern stays that of the
  // defaults, not the 'q' filler the record carries.
  ParvelConfig taken = ParvelDefaults();
  taken.FileNamingMode.decimal = 1;
  taken.FileNamingMode.gapMode = 3;
  // The expected value is a pointer because most rows share the defaults. The last row keeps 40
  // hex digits, 20 bytes, of the good record: cut short, with its checksum gone.
  struct Case {
    std::string line;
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
    ExpectSameConfig(LoadFrom({c.line}), *c.expected);
  }
}

TEST(ParvelSettings, TextRecordsAreCutAtTheirLastByte) {
  // A 199-character pattern loads unchanged; a 200-byte block without a NUL is
  // cut to its first 199 characters, and so is a template name without a NUL.
  const std::string tail = "<len><start><vars><body><flag><attr>";
  // 163 spaces and the 36 characters of the tail make 199, the longest text that leaves room for a
  // NUL in 200 bytes.
  std::string pattern199 = std::string(163, ' ') + tail;
  char block[kPatternTextSize];
  memcpy(block, pattern199.data(), 199);
  // Takes the place of the NUL. The load has to overwrite it, otherwise the text would have no end
  // inside its buffer.
  block[199] = '!';
  char name[bsdos::kTemplateNameSize];
  memset(name, 'x', sizeof name);

  ParvelConfig config = LoadFrom({it::ProfileRecord("ParamsPattern1", block, sizeof block),
                                  it::ProfileRecord("NewImageTemplate", name, sizeof name)});
  // Building a string stops at the first NUL, so equality shows that the terminator sits at index
  // 199 and that the '!' is gone.
  EXPECT_EQ(std::string(config.ParamsPattern1), pattern199);
  char compiled[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(pattern199.c_str(), compiled));
  EXPECT_STREQ(config.FileNamingMode.compiledPattern, compiled);
  // Of 100 stored characters 99 remain, the last byte having become the NUL.
  EXPECT_EQ(std::string(config.NewImageTemplate), std::string(99, 'x'));
}

TEST(ParvelSettings, AnActivePatternThatDoesNotCompileGivesWayToItsBuiltInText) {
  char broken[kPatternTextSize] = {};
  strcpy(broken, "<len> <start> <vars> <body> <flag>");  // no <attr>
  // Both patterns are stored broken but only number 2 is active, so one load shows the replaced
  // text and the untouched one.
  ParvelConfig second = LoadFrom({"ParamsPatternN=2", it::ProfileRecord("ParamsPattern2", broken, sizeof broken),
                                  it::ProfileRecord("ParamsPattern1", broken, sizeof broken)});
  // The number stays 2: the fallback replaces the text of the active pattern and does not switch
  // to the other.
  EXPECT_EQ(second.ParamsPatternN, 2);
  EXPECT_STREQ(second.ParamsPattern2, ParvelDefaults().ParamsPattern2);
  char compiled[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(ParvelDefaults().ParamsPattern2, compiled));
  EXPECT_STREQ(second.FileNamingMode.compiledPattern, compiled);
  // Only the active pattern is compiled, so the other keeps the stored text.
  EXPECT_STREQ(second.ParamsPattern1, broken);

  char dotted[kPatternTextSize] = {};
  // All six placeholders are present here, but a dot separates the first two. That is enough for
  // the pattern to be refused, and the load ends with the plain defaults.
  strcpy(dotted, "<len>.<start> <vars> <body> <flag> <attr>");
  ParvelConfig first = LoadFrom({it::ProfileRecord("ParamsPattern1", dotted, sizeof dotted)});
  ExpectSameConfig(first, ParvelDefaults());
}

// A record for the save tests. Its numbers lie within the ranges that a load accepts, so after a
// save they can be read back unchanged.
ParvelConfig ChangedRecord() {
  ParvelConfig record = ParvelDefaults();
  record.DirStructViewMode = 1;
  record.AutoEnterDir0 = false;
  record.ShowDeleted = true;
  record.ParamsPatternN = 2;
  record.FileNamingMode.decimal = 1;
  record.FileNamingMode.gapMode = 2;
  std::string pattern199 = std::string(163, ' ') + "<len><start><vars><body><flag><attr>";
  strcpy(record.ParamsPattern1, pattern199.c_str());
  // Pattern 2 is the active one, so its compiled form belongs in the record. ADD_FAILURE is used
  // because the fatal ASSERT macros need a function that returns void.
  if (!CompilePattern(record.ParamsPattern2, record.FileNamingMode.compiledPattern)) ADD_FAILURE();
  record.NewImageFormat = 5;
  strcpy(record.NewImageTemplate, "C:\\templates\\blank.mbd");
  return record;
}

TEST(ParvelSettings, ASaveWritesEveryKeyInOrderAndLoadsBack) {
  it::ScratchFolder folder;
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log;
  ASSERT_TRUE(StartUpFrom(plugin.module(), log));

  ParvelConfig record = ChangedRecord();
  record.FileNamingMode.tag = 0;  // the save writes 6 whatever the record holds
  // The second argument asks for the file to be written, the third for a failure to be shown in a
  // box.
  Status saved = SetConfig(record, true, false, nullptr);
  EXPECT_TRUE(saved.ok()) << saved.osError;
  ParvelConfig expected = record;
  expected.FileNamingMode.tag = 6;
  // The section line and nine keys. The records carry their full sizes, 208, 200, 200 and 100
  // bytes, so the bytes after a text's end are checked as well.
  std::vector<std::string> lines = {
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
  // Comparing the whole list catches a missing, an extra or a misplaced key.
  EXPECT_EQ(it::ReadLines(folder.Path("Parvel.cfg")), lines);

  // In memory the record is replaced as given; a later load reads it back whole.
  ExpectSameConfig(Current(), record);
  // StartUpFrom first resets the configuration to the defaults, so what is compared next comes
  // from the file. The tag is therefore 6 now, though memory held 0 just before.
  ASSERT_TRUE(StartUpFrom(plugin.module(), log));
  ExpectSameConfig(Current(), expected);
}

TEST(ParvelSettings, AFailedSaveIsReportedAndShownWithTheSystemText) {
  it::ScratchFolder folder;
  std::string cfg = folder.Path("Parvel.cfg");
  // The file must exist beforehand, since it is opened below with OPEN_EXISTING, and its content
  // must be seen to survive the failed save.
  it::WriteSettingsFile(cfg, "Parvel", {"DirStructViewMode=2"});
  it::PluginCopy plugin(folder.path(), kDll);
  host::BoxLog log;
  ASSERT_TRUE(StartUpFrom(plugin.module(), log));
  std::vector<uint8_t> before = it::ReadFileBytes(cfg);

  // Another program holds the file open without sharing, so every write fails.
  // (A read-only attribute would not do here: Wine run as root writes anyway.)
  HANDLE held = CreateFileW(Wide(cfg).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Status saved;
  host::RunOnWorker([&] { saved = SetConfig(ChangedRecord(), true, true, nullptr); }, log);
  CloseHandle(held);

  EXPECT_EQ(saved.flags, StatusFailed | StatusOsError | StatusShow);
  EXPECT_EQ(saved.osError, uint32_t{ERROR_SHARING_VIOLATION});
  EXPECT_STREQ(saved.text(), "Error saving settings.");
  // Two boxes in a fixed order: first the system's text for the error code, then the plug-in's own
  // message.
  ASSERT_EQ(log.boxes.size(), 2u);
  char* system = nullptr;
  // The expected text is asked from the system because it depends on the system language. With
  // ALLOCATE_BUFFER the function stores a new buffer's address through the cast pointer, and
  // LocalFree has to release it.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                 nullptr, saved.osError, 0, reinterpret_cast<char*>(&system), 0, nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(log.boxes[0].text, host::AnsiToUtf8(system));
  LocalFree(system);
  EXPECT_EQ(host::FormatBox(log.boxes[1]), "[Test error] Error saving settings.");
  EXPECT_TRUE(log.boxes[1].ownedByHostWindow);
  EXPECT_EQ(it::ReadFileBytes(cfg), before);
  ExpectSameConfig(Current(), ChangedRecord());  // replaced in memory all the same

  // Without `show` the same failure reaches only the caller.
  held = CreateFileW(Wide(cfg).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // A new log, since the first one still holds the two boxes from above.
  host::BoxLog quiet;
  host::RunOnWorker([&] { saved = SetConfig(ParvelDefaults(), true, false, nullptr); }, quiet);
  CloseHandle(held);
  EXPECT_TRUE(saved.failed());
  EXPECT_TRUE(quiet.boxes.empty());
}

// A folder whose copy of the plug-in has a path of exactly `length` characters.
std::string FolderForPathLength(const it::ScratchFolder& scratch, size_t length) {
  // The path is folder, backslash and DLL name, so for 248 characters the folder gets 247 less the
  // length of the name.
  return it::FolderOfLength(scratch, length - 1 - strlen(kDll));
}

// The count returned leaves out the NUL. The buffer of 400 is well above the lengths of 247 and
// 248 tested here, so the path is not cut.
size_t ModulePathLength(HMODULE module) {
  wchar_t path[400];
  return GetModuleFileNameW(module, path, 400);
}

TEST(ParvelSettings, APluginPathAtTheLimitStopsStartUpAndNothingIsEverWritten) {
  // n + 13 = 261: the box, and the plug-in runs on its defaults.
  it::ScratchFolder scratch;
  // The 13 is the length of "mbd_templates". It is added to the whole DLL path, name included: 248
  // + 13 = 261, one more than the 260 that still passes.
  std::string folder = FolderForPathLength(scratch, 248);
  it::PluginCopy plugin(folder, kDll);
  // Kept to show later that a save without a known settings path does not end up in the DLL
  // itself.
  std::vector<uint8_t> dllBytes = it::ReadFileBytes(plugin.path());
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_EQ(ModulePathLength(module), 248u);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(host::FormatBox(log.boxes[0]), "[Parvel error] Path of plugin DLL is too long.");
  EXPECT_TRUE(log.boxes[0].ownedByHostWindow);

  // The same start-up in this program: no path is known, so a save fails and
  // writes nothing, neither a settings file nor into the plug-in's own file.
  host::BoxLog ours;
  EXPECT_FALSE(StartUpFrom(module, ours));
  ASSERT_EQ(ours.boxes.size(), 1u);
  EXPECT_EQ(ours.boxes[0].text, "Path of plugin DLL is too long.");
  // Both paths stay empty after the refused start-up, and the save below then fails with
  // ERROR_FILENAME_EXCED_RANGE instead of writing anywhere.
  EXPECT_STREQ(ParvelSettingsPath(), "");
  EXPECT_STREQ(templatesPath(), "");
  ExpectSameConfig(Current(), ParvelDefaults());
  Status saved = SetConfig(ChangedRecord(), true, false, nullptr);
  EXPECT_EQ(saved.flags, StatusFailed | StatusOsError | StatusShow);
  EXPECT_EQ(saved.osError, uint32_t{ERROR_FILENAME_EXCED_RANGE});
  EXPECT_STREQ(saved.text(), "Error saving settings.");
  // As with other failed saves, the record in memory is replaced although nothing reached the
  // disk.
  ExpectSameConfig(Current(), ChangedRecord());
  EXPECT_EQ(it::ReadFileBytes(plugin.path()), dllBytes);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> names;
  // FindFirstFileW has already delivered an entry, so it is handled before asking for the next.
  // "." and ".." are skipped, and the DLL must be the only name left.
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(names, std::vector<std::wstring>{Wide(IT_DLL("Parvel.wcx"))});
}

TEST(ParvelSettings, APluginPathOneBelowTheLimitStartsNormally) {
  // n + 13 = 260: no box; the settings file and the templates folder fit.
  it::ScratchFolder scratch;
  std::string folder = FolderForPathLength(scratch, 247);
  it::PluginCopy plugin(folder, kDll);
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();
  ASSERT_EQ(ModulePathLength(module), 247u);
  EXPECT_TRUE(log.boxes.empty());
  ASSERT_TRUE(StartUpFrom(module, log));
  EXPECT_TRUE(log.boxes.empty());
  EXPECT_EQ(host::AnsiToUtf8(templatesPath()), folder + "\\mbd_templates");
  // The DLL path without its name is the folder with its backslash; "mbd_templates" then takes the
  // place of the name.
  EXPECT_EQ(strlen(templatesPath()), 247 - strlen(kDll) + strlen("mbd_templates"));
  EXPECT_TRUE(SetConfig(ChangedRecord(), true, false, nullptr).ok());
  // Ten lines are the section line and the nine keys, so the save was complete at this path
  // length.
  EXPECT_EQ(it::ReadLines(folder + "\\Parvel.cfg").size(), 10u);
}

TEST(ProfileSettings, TheWideFormsServeFoldersOutsideTheAnsiCodePage) {
  it::ScratchFolder scratch;
  std::string folder = scratch.Path("\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA9t\xC3\xA9");  // 日本-été
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  it::PluginCopy plugin(folder, IT_DLL("Lumeck.wcx"));
  host::BoxLog log = plugin.loadLog();
  HMODULE module = plugin.module();

  static ProfileSettings<char16_t> settings("Lumeck");
  ASSERT_TRUE(settings.StartUp(module, "Lumeck.cfg", 10));
  EXPECT_EQ(host::ToUtf8(settings.Path()), folder + "\\Lumeck.cfg");
  // The initialiser fills the rest of the 260 units with zeros, so the whole 520-byte record has a
  // fixed content to compare.
  char16_t record[260] = u"C:\\\u00e9t\u00e9\\disk.mbd";
  EXPECT_TRUE(settings.WriteUInt("Largest", 4294967295u).ok());
  EXPECT_TRUE(settings.WriteUInt("NewImage_DiskCount", 125).ok());
  EXPECT_TRUE(settings.WriteRecord("NewImage_LastMbdTemplate", record, sizeof record).ok());
  EXPECT_EQ(it::ReadLines(folder + "\\Lumeck.cfg").at(1), "Largest=4294967295");

  char16_t back[260] = {};
  EXPECT_TRUE(settings.ReadRecord("NewImage_LastMbdTemplate", back, sizeof back));
  EXPECT_EQ(0, memcmp(back, record, sizeof record));
  // The size is in bytes, so this asks for one char16_t less, 518 instead of 520. A stored record
  // of another length is refused, not cut to fit.
  EXPECT_FALSE(settings.ReadRecord("NewImage_LastMbdTemplate", back, sizeof back - 2));
  EXPECT_EQ(settings.ReadInt("NewImage_DiskCount"), 125);
  // -1 stands for a missing number, so a caller cannot tell it from a stored -1; ReadIntOr puts
  // its second argument in place of a missing value.
  EXPECT_EQ(settings.ReadInt("Missing"), -1);
  EXPECT_EQ(settings.ReadIntOr("Missing", 2), 2);
}

}  // namespace
