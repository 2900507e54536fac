// The Parvel configuration dialog where it really runs: ConfigurePacker of a
// copy of the real DLL, called on this thread over the host window as the file
// manager calls it, driven through window messages; the settings file it saves
// and the listings that follow. The dialog's code and the configuration code
// are compiled into this program too, for what only a second writer of the
// configuration can show.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "parvel_wcx/config_dialog.h"
#include "parvel_wcx/config_dialog_ids.h"
#include "project_version.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/config_dialog_support.h"

using namespace parvel;

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;

const char kDll[] = IT_DLL("Parvel.wcx");
// The line break at the start is part of the text in the control, and the tests compare the whole
// text.
const char kInvalid[] = "\nInvalid file name pattern!";
const char kRestart[] = "\nPlease restart all instances of Total Commander to fully apply new Parvel settings!";
// These equal the built-in pattern texts: the first test stores neither and still finds both in
// the edits. The 30 leading spaces are part of the pattern.
const std::string kPattern1 = std::string(30, ' ') + "<len> <start> <vars> <body> <flag> <attr>";
const std::string kPattern2 = std::string(30, ' ') + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";

// A copy of the DLL with its own settings file holding the given lines. The test images are put in
// its folder too, so it must outlive their use.
struct Plugin : it::ConfiguredPlugin {
  explicit Plugin(const std::vector<std::string>& settings = {}) : ConfiguredPlugin(kDll, "Parvel", settings) {}
  std::string Settings() const { return settingsPath; }
};

using it::Configure;
using it::MessageBoxes;

ParvelConfig Defaults() { return ParvelDefaults(); }

// Builds the naming record as the plug-in stores it. The record is compared as 208 raw bytes, so
// it is zeroed first, padding included; otherwise leftover bytes would make equal settings look
// different. Gap mode 1 goes with the aligned button and 3 with the fixed-width font.
FileNamingMode Naming(uint8_t decimal, uint32_t gapMode, const std::string& pattern) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = FileNamingMode::kTag;
  naming.decimal = decimal;
  naming.gapMode = gapMode;
  EXPECT_TRUE(CompilePattern(pattern.c_str(), naming.compiledPattern)) << pattern;
  return naming;
}

// Clears the whole field first, because the settings file holds all 200 bytes and not just the
// text. The text must be shorter than the field: the copy has no bound of its own, and the
// terminating zero comes from the clearing.
void SetText(char (&field)[kPatternTextSize], const std::string& text) {
  memset(field, 0, sizeof field);
  memcpy(field, text.data(), text.size());
}

// The settings file as a save writes `config`: every key, in order.
std::vector<std::string> SavedLines(ParvelConfig config) {
  // The tag is set in a copy, since the parameter is passed by value, so callers can hand over
  // plain defaults and keep them unchanged.
  config.FileNamingMode.tag = FileNamingMode::kTag;
  return {"[Parvel]",
          "DirStructViewMode=" + std::to_string(config.DirStructViewMode),
          std::string("AutoEnterDir0=") + (config.AutoEnterDir0 ? "1" : "0"),
          std::string("ShowDeleted=") + (config.ShowDeleted ? "1" : "0"),
          it::ProfileRecord("FileNamingMode", &config.FileNamingMode, 208),
          "ParamsPatternN=" + std::to_string(config.ParamsPatternN),
          it::ProfileRecord("ParamsPattern1", config.ParamsPattern1, 200),
          it::ProfileRecord("ParamsPattern2", config.ParamsPattern2, 200),
          "NewImageFormat=" + std::to_string(config.NewImageFormat),
          it::ProfileRecord("NewImageTemplate", config.NewImageTemplate, 100)};
}

// Directory 0 "TOP" holding a file and a deleted file.
std::string WriteImage(const Plugin& plugin) {
  // The parameters differ from each other so that a swapped column shows in a listing. 2500 bytes
  // is 09C4 in hex and 02500 in decimal, the start 6000 is 24576, the body 1234 is 04660 and the
  // attribute 11 is 017.
  MbdBuilder disk;
  disk.AddDirectory(0, "TOP", 0);
  MbdFile game;
  game.name = "game";
  game.data.assign(2500, 0x5A);
  game.start = 0x6000;
  game.body = 0x1234;
  game.attr = 0x11;
  disk.AddFile(0, game);
  MbdFile old;
  old.name = "old";
  old.data.assign(600, 0x11);
  // AddFile returns what Delete needs to mark this file. Its entry is listed only while
  // ShowDeleted is on.
  disk.Delete(disk.AddFile(0, old));
  std::string path = plugin.folder.Path("disk.mbd");
  it::WriteFileBytes(path, disk.Build());
  return path;
}

using it::Listing;

TEST(ParvelConfigDialog, OpensOverTheHostWindowWithTheStoredOptionsAndCancelChangesNothing) {
  FileNamingMode naming = Naming(1, 3, kPattern2);
  // AutoEnterDir0 is not stored here, so the dialog must show its default, which is on, even
  // though the plain view disables the box.
  Plugin plugin({"DirStructViewMode=1", "ShowDeleted=1", it::ProfileRecord("FileNamingMode", &naming, 208),
                 "ParamsPatternN=2"});
  // Kept as raw bytes, so that even a rewrite with the same meaning but another layout would be
  // noticed.
  std::vector<uint8_t> before = it::ReadFileBytes(plugin.Settings());
  std::string about;
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Parvel config");
    EXPECT_EQ(GetWindow(d.window(), GW_OWNER), host::HostWindow());
    EXPECT_TRUE(d.Checked(IDC_VIEW_PLAIN) && !d.Checked(IDC_VIEW_TREE));
    EXPECT_TRUE(d.Checked(IDC_AUTO_ENTER_DIR0));
    EXPECT_FALSE(d.Enabled(IDC_AUTO_ENTER_DIR0)) << "only the tree view enters directory 0";
    EXPECT_TRUE(d.Checked(IDC_SHOW_DELETED));
    EXPECT_TRUE(d.Checked(IDC_PARAMS_DECIMAL));
    EXPECT_TRUE(!d.Checked(IDC_GAP_ALIGNED) && !d.Checked(IDC_GAP_VARIABLE_FONT) && d.Checked(IDC_GAP_FIXED_FONT));
    EXPECT_TRUE(!d.Checked(IDC_PATTERN1) && d.Checked(IDC_PATTERN2));
    EXPECT_EQ(d.Text(IDC_PATTERN1_TEXT), kPattern1);
    EXPECT_EQ(d.Text(IDC_PATTERN2_TEXT), kPattern2);
    EXPECT_EQ(d.Text(IDC_SETTINGS_PATH), plugin.Settings());
    about = d.Text(IDC_ABOUT_TEXT);
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "");
    EXPECT_TRUE(d.Bold(IDC_MESSAGE_LINE));
    EXPECT_TRUE(d.Enabled(IDOK));
    // Changes, then Cancel.
    EXPECT_TRUE(d.Click(IDC_VIEW_TREE));
    EXPECT_TRUE(d.Click(IDC_PARAMS_DECIMAL));
    d.SetText(IDC_PATTERN1_TEXT, "<len><start><vars><body><flag><attr>");
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kRestart);
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  // The build date changes from build to build, so only its form is matched.
  EXPECT_TRUE(std::regex_match(about, std::regex("\nParvel " PROJECT_VERSION_TEXT
                                                 " \\(built 20[0-9][0-9]-[01][0-9]-[0-3][0-9]\\)\n\n"
                                                 "Opens BS-DOS floppy disk images \\(\\.mbd\\) as archives\n"
                                                 "\\(ZX Spectrum image plug-ins for Total Commander\\)")))
      << about;
  EXPECT_TRUE(MessageBoxes(log).empty());
  EXPECT_EQ(it::ReadFileBytes(plugin.Settings()), before) << "Cancel leaves the file as it was";

  // Nor did Cancel change the options in memory.
  host::BoxLog again;
  // Opening the dialog again shows the options held in memory, which the unchanged file alone
  // would not prove.
  Configure(plugin, again, [&](host::DialogDriver& d) {
    EXPECT_TRUE(d.Checked(IDC_VIEW_PLAIN) && d.Checked(IDC_PARAMS_DECIMAL));
    EXPECT_EQ(d.Text(IDC_PATTERN1_TEXT), kPattern1);
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(it::ReadFileBytes(plugin.Settings()), before);
}

TEST(ParvelConfigDialog, OkSavesWhatEachControlChangedAndListingsFollow) {
  Plugin plugin;  // no settings file: the built-in options
  std::string image = WriteImage(plugin);
  // The default listing: hexadecimal values after pattern 1, with the gap filled so that the
  // columns align.
  const std::string hexGame = "game.3" + std::string(31, ' ') + "09C4 6000 8000 1234 FF 11";
  // Directory 0 is entered automatically, so the file appears without a directory in front, and
  // the deleted file is left out.
  EXPECT_EQ(Listing(plugin, image), std::vector<std::string>{hexGame});

  const std::string pattern2 = std::string(30, ' ') + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>!";
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    // This has to come before the plain view is chosen, because that choice disables the box and a
    // disabled control cannot be clicked.
    EXPECT_TRUE(d.Click(IDC_AUTO_ENTER_DIR0));
    EXPECT_TRUE(d.Click(IDC_VIEW_PLAIN));
    EXPECT_FALSE(d.Enabled(IDC_AUTO_ENTER_DIR0));
    EXPECT_TRUE(d.Click(IDC_PARAMS_DECIMAL));
    EXPECT_TRUE(d.Click(IDC_GAP_FIXED_FONT));
    EXPECT_TRUE(!d.Checked(IDC_GAP_ALIGNED) && d.Checked(IDC_GAP_FIXED_FONT)) << "one gap button at a time";
    EXPECT_TRUE(d.Click(IDC_SHOW_DELETED));
    d.SetText(IDC_PATTERN2_TEXT, pattern2);
    EXPECT_TRUE(d.Click(IDC_PATTERN2));
    EXPECT_TRUE(!d.Checked(IDC_PATTERN1) && d.Checked(IDC_PATTERN2)) << "one pattern button at a time";
    // Pattern 1 is no longer active, so its text need not follow the naming rules, yet it must
    // still be saved.
    d.SetText(IDC_PATTERN1_TEXT, "inactive, so any text");
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kRestart);
    EXPECT_TRUE(d.Enabled(IDOK));
    EXPECT_TRUE(d.Click(IDOK));
  });
  EXPECT_TRUE(MessageBoxes(log).empty());

  ParvelConfig expected = Defaults();
  expected.DirStructViewMode = kDirStructPlain;
  expected.AutoEnterDir0 = false;
  expected.ShowDeleted = true;
  expected.ParamsPatternN = 2;
  // The compiled form follows the active pattern, here pattern 2 with its added exclamation mark,
  // and not the text left in pattern 1.
  expected.FileNamingMode = Naming(1, 3, pattern2);
  SetText(expected.ParamsPattern1, "inactive, so any text");
  SetText(expected.ParamsPattern2, pattern2);
  // No settings file existed before, so the keys stand in the order of the save and no sorting is
  // needed.
  EXPECT_EQ(it::ReadLines(plugin.Settings()), SavedLines(expected));

  // A listing opened afterwards: plain view, deleted entries, decimal
  // parameters after pattern 2 with the gap of a fixed-width font.
  std::vector<std::string> names = Listing(plugin, image);
  // The plain view gives 256 lines besides the two files, although the image defines just one
  // directory. The size is asserted because the next checks index into the list.
  ASSERT_EQ(names.size(), 256u + 2u);
  EXPECT_EQ(names[0], " 000 TOP");
  EXPECT_EQ(names[1], " 000 TOP\\game.3" + std::string(27, ' ') +
                          "LEN=02500 STA=24576 VAR=32768 BOD=04660 FLA=255 ATT=017!");
  // The 24 characters end right after the type, so the parameters of the deleted file are left out
  // of the comparison.
  EXPECT_EQ(names[2].substr(0, 24), " 000 TOP\\old [deleted].3");
}

TEST(ParvelConfigDialog, TheMessageLineAndOkFollowThePatternsAndWhatChanged) {
  Plugin plugin;
  std::vector<std::string> problems;
  // Checks the message and the OK button together: OK is disabled exactly when the message is the
  // one for an invalid pattern. Mismatches are collected with the name of their step, so one run
  // reports them all.
  auto expectLine = [&](host::DialogDriver& d, const char* message, const char* after) {
    std::string shown = d.Text(IDC_MESSAGE_LINE);
    if (shown != message) problems.push_back(std::string(after) + ": \"" + shown + "\"");
    if (d.Enabled(IDOK) != (std::string(message) != kInvalid)) problems.push_back(std::string(after) + ": OK state");
  };
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    // `back` is the control that undoes the click. A check box undoes itself, while a radio button
    // needs the other button of its group that was checked at the start.
    struct Toggle {
      int id, back;
    } toggles[] = {{IDC_VIEW_PLAIN, IDC_VIEW_TREE},
                   {IDC_PARAMS_DECIMAL, IDC_PARAMS_DECIMAL},
                   {IDC_GAP_VARIABLE_FONT, IDC_GAP_ALIGNED},
                   {IDC_GAP_FIXED_FONT, IDC_GAP_ALIGNED},
                   {IDC_SHOW_DELETED, IDC_SHOW_DELETED},
                   {IDC_AUTO_ENTER_DIR0, IDC_AUTO_ENTER_DIR0}};
    for (const Toggle& t : toggles) {
      std::string name = std::to_string(t.id);
      EXPECT_TRUE(d.Click(t.id)) << name;
      expectLine(d, kRestart, ("after " + name).c_str());
      EXPECT_TRUE(d.Click(t.back)) << name;
      // The message must vanish again: it compares the controls with the options in effect and
      // does not merely remember that something was clicked.
      expectLine(d, "", ("back from " + name).c_str());
    }
    // The inactive pattern's text changes no listing; a pattern of the same
    // text selected instead neither.
    d.SetText(IDC_PATTERN2_TEXT, kPattern1);
    expectLine(d, "", "pattern 2 changed");
    EXPECT_TRUE(d.Click(IDC_PATTERN2));
    expectLine(d, "", "pattern 2 of the same text selected");
    // Emptying the active pattern disables OK at once; a valid one enables it.
    d.SetText(IDC_PATTERN2_TEXT, "");
    expectLine(d, kInvalid, "active pattern emptied");
    EXPECT_TRUE(d.Bold(IDC_MESSAGE_LINE));
    // The button is disabled, so the click is refused. The command sent next goes past the
    // button's state and reaches the dialog's own check.
    EXPECT_FALSE(d.Click(IDOK));
    d.Command(IDOK, BN_CLICKED);  // as a program could send it: validated all the same
    EXPECT_TRUE(IsWindowVisible(d.window())) << "an invalid pattern is not accepted";
    EXPECT_TRUE(d.Click(IDC_PATTERN1));
    expectLine(d, "", "the valid pattern selected");
    // Patterns the naming rules reject, typed into the active edit.
    for (const char* bad : {"<len> <start> <vars> <body> <flag>", "<start> <len> <vars> <body> <flag> <attr>",
                            "<len>.<start> <vars> <body> <flag> <attr>", "<len>*<start> <vars> <body> <flag> <attr>"}) {
      // In turn these lack a placeholder, change the order of two, and put a dot or an asterisk
      // between them. Each bad pattern replaces the one before it, so the message has to hold
      // through every change.
      d.Type(IDC_PATTERN1_TEXT, bad);
      expectLine(d, kInvalid, bad);
    }
    d.Type(IDC_PATTERN1_TEXT, "<len>-<start>-<vars>-<body>-<flag>-<attr>");
    expectLine(d, kRestart, "a valid pattern typed");
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(problems, std::vector<std::string>{});
  // The plug-in started without a settings file, so even a save of unchanged options would show
  // here.
  EXPECT_FALSE(it::FileExists(plugin.Settings())) << "nothing was accepted, nothing saved";
}

TEST(ParvelConfigDialog, TheLongestPatternIsTakenWholeAndALongerOneIsRefused) {
  Plugin plugin;
  const std::string placeholders = "<len> <start> <vars> <body> <flag> <attr>";
  // The placeholders take 41 characters, so 158 tildes bring the text to 199, the most a 200-byte
  // field can hold with its terminating zero. One more tilde makes it too long.
  const std::string longest = placeholders + std::string(199 - placeholders.size(), '~');
  const std::string tooLong = placeholders + std::string(200 - placeholders.size(), '~');
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    // 206 characters are typed and the last seven are dropped. What remains is a valid pattern, so
    // the message asks for a restart and reports no error.
    d.Type(IDC_PATTERN1_TEXT, tooLong + "~~~~~~");
    EXPECT_EQ(d.Text(IDC_PATTERN1_TEXT), longest) << "typing stops at 199 characters";
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kRestart);
    // Set by a program, past the typing limit: refused, in either edit, rather
    // than saved cut.
    d.SetText(IDC_PATTERN1_TEXT, tooLong);
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kInvalid);
    EXPECT_FALSE(d.Enabled(IDOK));
    // Pattern 1 is made valid again first, so the refusal that follows can only come from pattern
    // 2.
    d.SetText(IDC_PATTERN1_TEXT, longest);
    d.SetText(IDC_PATTERN2_TEXT, std::string(250, 'x'));
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kInvalid);
    EXPECT_FALSE(d.Enabled(IDOK));
    // Not a valid pattern, but pattern 2 is inactive and the text fits, so OK accepts it. An
    // inactive text is checked for length and not for content.
    d.SetText(IDC_PATTERN2_TEXT, std::string(199, 'x'));
    EXPECT_TRUE(d.Click(IDOK));
  });
  ParvelConfig expected = Defaults();
  SetText(expected.ParamsPattern1, longest);
  SetText(expected.ParamsPattern2, std::string(199, 'x'));
  // The saved record holds the compiled form of the active pattern, so the expected one must be
  // compiled from the new text too.
  EXPECT_TRUE(CompilePattern(expected.ParamsPattern1, expected.FileNamingMode.compiledPattern));
  EXPECT_EQ(it::ReadLines(plugin.Settings()), SavedLines(expected));
}

TEST(ParvelConfigDialog, StoredValuesAreTakenAsTheyActAndSavedClean) {
  // A gap mode out of its range acts as 1: no gap button is checked, choosing
  // 1 asks for no restart, and OK stores 1. Texts stored with bytes after
  // their end go back without them.
  FileNamingMode gap7 = Naming(0, 7, kPattern1);
  char pattern1[kPatternTextSize] = {};
  memcpy(pattern1, kPattern1.data(), kPattern1.size());
  // The text takes 71 bytes and the byte after it stays zero, so STALE lies behind the end of the
  // text, where reading it as a string never gets.
  memcpy(pattern1 + kPattern1.size() + 1, "STALE", 5);
  Plugin plugin({it::ProfileRecord("FileNamingMode", &gap7, 208), it::ProfileRecord("ParamsPattern1", pattern1, 200)});
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_FALSE(d.Checked(IDC_GAP_ALIGNED) || d.Checked(IDC_GAP_VARIABLE_FONT) || d.Checked(IDC_GAP_FIXED_FONT));
    // No button is checked, yet the message line is empty: an out-of-range mode alone is not a
    // change made by the user.
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "");
    EXPECT_TRUE(d.Click(IDC_GAP_ALIGNED));
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "") << "the gap acts as it did";
    EXPECT_TRUE(d.Click(IDC_GAP_VARIABLE_FONT));
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kRestart);
    EXPECT_TRUE(d.Click(IDC_GAP_ALIGNED));
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "");
    EXPECT_TRUE(d.Click(IDOK));
  });
  // The stored keys keep their places in the file.
  EXPECT_EQ(it::Sorted(it::ReadLines(plugin.Settings())), it::Sorted(SavedLines(Defaults())));
}

TEST(ParvelConfigDialog, ASaveThatFailsIsShownOverTheHostWindowAndTheOptionsStayInEffect) {
  Plugin plugin({"ShowDeleted=0"});
  std::string image = WriteImage(plugin);
  std::vector<uint8_t> before = it::ReadFileBytes(plugin.Settings());
  // Declared outside the handler because the file must stay held until the dialog has finished its
  // save.
  HANDLE held = INVALID_HANDLE_VALUE;
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_TRUE(d.Click(IDC_VIEW_PLAIN));
    // Taken only now, with the dialog already open, so that the stored settings could be read
    // normally and just the save meets the lock.
    held = it::HoldWithoutSharing(plugin.Settings());
    EXPECT_TRUE(d.Click(IDOK));
  });
  // Must come before the file is read back, since the handle shares it with no one.
  CloseHandle(held);
  it::ExpectSharingViolationShown(log, "Parvel error");
  EXPECT_EQ(it::ReadFileBytes(plugin.Settings()), before);
  // With the default view the first line would be the file game.3, so a directory line in front
  // proves that the plain view is active.
  EXPECT_EQ(Listing(plugin, image).front(), " 000 TOP") << "the new options are in effect all the same";
}

// Runs the configuration start-up of this program from `module`, so that its
// settings file is the one next to that copy of the plug-in.
void StartUpFrom(HMODULE module) {
  (void)SetConfig(ParvelDefaults(), false);
  host::BoxLog log;
  // The module passed in decides which settings file is used, so each test works on the file of
  // its own plug-in copy. An empty log means that start-up had nothing to report.
  host::RunOnWorker([&] { EXPECT_TRUE(ParvelStartUp(module)); }, log);
  EXPECT_TRUE(log.boxes.empty());
}

// Returns a copy, so later changes to the configuration do not alter what a test has already read.
ParvelConfig Current() {
  ParvelConfig config;
  return GetConfig(config);
}

TEST(ParvelConfigDialog, NewImageChoicesStoredWhileItIsOpenSurviveItsOk) {
  Plugin plugin;
  // The test uses the dialog and configuration compiled into this program: ChangeConfig called
  // here could not reach the configuration inside the DLL. The plug-in copy only supplies the
  // place of the settings file.
  StartUpFrom(plugin.copy.module());
  host::BoxLog log;
  bool driven = false;
  log.onDialog = [&](host::DialogDriver& d) {
    driven = true;
    EXPECT_TRUE(d.Click(IDC_VIEW_PLAIN));
    // Packing stores its new-image choices meanwhile, from a worker thread.
    std::thread packing([] {
      Status saved = ChangeConfig(
          [](ParvelConfig& c) {
            // The dialog has no control for these two fields. Were OK to write back the whole
            // configuration as it was on opening, both would be lost.
            c.NewImageFormat = 5;
            strcpy(c.NewImageTemplate, "tree.mbd");
          },
          true);
      EXPECT_TRUE(saved.ok());
    });
    // Waiting here fixes the order: the choices are stored after the dialog has opened and before
    // OK is pressed. It also requires that the open dialog does not keep other writers out.
    packing.join();
    EXPECT_TRUE(d.Click(IDOK));
  };
  host::RunHere(
      [&] {
        RunConfigDialog(reinterpret_cast<WindowHandle>(host::HostWindow()),
                        reinterpret_cast<ModuleHandle>(GetModuleHandleW(nullptr)));
      },
      log);
  // Without this, a dialog that never opened would leave the handler's checks unrun.
  ASSERT_TRUE(driven);
  ParvelConfig expected = Defaults();
  expected.DirStructViewMode = kDirStructPlain;
  expected.NewImageFormat = 5;
  strcpy(expected.NewImageTemplate, "tree.mbd");
  ParvelConfig now = Current();
  EXPECT_EQ(now.DirStructViewMode, kDirStructPlain);
  EXPECT_EQ(now.NewImageFormat, 5u);
  EXPECT_STREQ(now.NewImageTemplate, "tree.mbd");
  // Memory and file are checked apart, since the merged options could be right in one and missing
  // from the other.
  EXPECT_EQ(it::ReadLines(plugin.Settings()), SavedLines(expected));
}

TEST(ParvelConfigStore, TwoWritersOfTheSettingsFileLoseNothingAndItEndsWithTheLatest) {
  Plugin plugin;
  StartUpFrom(plugin.copy.module());
  // Each writer counts in a field of its own and saves every change.
  constexpr int kChanges = 40;
  // Adds one to the number kept as text in the field. An empty field counts as 0, so the first
  // call gives "1" and the fortieth "40". The new value depends on the old one, so an update made
  // from an outdated copy lowers the final count.
  auto count = [](char* field) { snprintf(field, 16, "%d", atoi(field) + 1); };
  std::thread newImages([&] {
    for (int k = 0; k < kChanges; ++k)
      EXPECT_TRUE(ChangeConfig([&](ParvelConfig& c) { count(c.NewImageTemplate); }, true).ok());
  });
  std::thread dialog([&] {
    for (int k = 0; k < kChanges; ++k)
      EXPECT_TRUE(ChangeConfig([&](ParvelConfig& c) { count(c.ParamsPattern2); }, true).ok());
  });
  // Both writers must have finished before the configuration is read.
  newImages.join();
  dialog.join();
  ParvelConfig now = Current();
  // Anything below 40 means that one writer put back an older copy of the other's field.
  EXPECT_STREQ(now.NewImageTemplate, "40");
  EXPECT_STREQ(now.ParamsPattern2, "40");
  // The file has to match the final state in memory: if saves reached the disk in another order
  // than the changes were made, an older count would be left there.
  EXPECT_EQ(it::ReadLines(plugin.Settings()), SavedLines(now));
}

}  // namespace
