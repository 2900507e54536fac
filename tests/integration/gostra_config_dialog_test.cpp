// The Gostra configuration dialog and its about box where they really run:
// ConfigurePacker of a copy of the real DLL, called on this thread over the
// host window as the file manager calls it, driven through window messages;
// the settings file it saves and the listings that follow.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "common/naming.h"
#include "gostra_wcx/config_dialog_ids.h"
#include "project_version.h"
#include "tests/fixtures/tap_builder.h"
#include "tests/integration/config_dialog_support.h"

namespace {

using it::Configure;
using it::Listing;
using it::MessageBoxes;

const char kInvalid[] = "\nInvalid file name pattern!";
const char kRestart[] = "\nPlease restart all instances of Total Commander to fully apply new Gostra settings!";
const std::string kPattern1 = std::string(30, ' ') + "<len> <start> <vars> <body> <flag> <attr>";
const std::string kPattern2 = std::string(30, ' ') + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";
const int kTrdosOnly[] = {IDC_NUMBERING_NONE, IDC_NUMBERING_HEX, IDC_NUMBERING_DEC, IDC_EXTRACT_HOBETA};
const int kBsdosOnly[] = {IDC_PARAMS_DECIMAL, IDC_PATTERN1,    IDC_PATTERN2,          IDC_PATTERN1_TEXT,
                          IDC_PATTERN2_TEXT,  IDC_GAP_ALIGNED, IDC_GAP_VARIABLE_FONT, IDC_GAP_FIXED_FONT};

struct Plugin : it::ConfiguredPlugin {
  explicit Plugin(const std::vector<std::string>& settings = {})
      : ConfiguredPlugin(IT_DLL("Gostra.wcx"), "Gostra", settings) {}
};

// The file as a save writes it, key by key in order.
struct Saved {
  bool parvelCompatible = false;
  uint32_t numbering = 2;
  char separator[9] = "!   ";
  bool smartLength = true, detectHobeta = true, extractHobeta = false;
  uint8_t decimal = 0;
  uint32_t gapMode = 1;
  uint8_t patternNumber = 1;
  std::string pattern1 = kPattern1, pattern2 = kPattern2;

  std::vector<std::string> Lines() const {
    FileNamingMode naming;
    memset(&naming, 0, sizeof naming);
    naming.tag = FileNamingMode::kTag;
    naming.decimal = decimal;
    naming.gapMode = gapMode;
    EXPECT_TRUE(CompilePattern((patternNumber == 2 ? pattern2 : pattern1).c_str(), naming.compiledPattern));
    char text1[200] = {}, text2[200] = {};
    memcpy(text1, pattern1.data(), pattern1.size());
    memcpy(text2, pattern2.data(), pattern2.size());
    return {"[Gostra]",
            std::string("ParvelCompatible=") + (parvelCompatible ? "1" : "0"),
            "FileNameNumbering=" + std::to_string(numbering),
            it::ProfileRecord("FileNameNumberingSeparator", separator, 9),
            std::string("SmartLenDetect=") + (smartLength ? "1" : "0"),
            std::string("DetectHobeta=") + (detectHobeta ? "1" : "0"),
            std::string("ExtractHobeta=") + (extractHobeta ? "1" : "0"),
            it::ProfileRecord("FileNamingMode", &naming, 208),
            "ParamsPatternN=" + std::to_string(patternNumber),
            it::ProfileRecord("ParamsPattern1", text1, 200),
            it::ProfileRecord("ParamsPattern2", text2, 200)};
  }
};

std::string WriteTape(const Plugin& plugin) {
  std::string path = plugin.folder.Path("code.tap");
  it::WriteFileBytes(path, fixtures::Join({fixtures::TapHeader(3, "ABC", 1, 0, 0), fixtures::TapData({1})}));
  return path;
}

TEST(GostraConfigDialog, OpensWithTheStoredOptionsItsAboutBoxShowsThePathAndCancelChangesNothing) {
  Plugin plugin({"FileNameNumbering=1", "ExtractHobeta=1", "SmartLenDetect=0"});
  std::vector<uint8_t> before = it::ReadFileBytes(plugin.settingsPath);
  std::string about;
  bool aboutShown = false;
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    if (d.Caption() == "About Gostra") {
      aboutShown = true;
      EXPECT_NE(GetWindow(d.window(), GW_OWNER), host::HostWindow()) << "owned by the configuration dialog";
      about = d.Text(IDC_ABOUT_TEXT);
      EXPECT_EQ(d.Text(IDC_SETTINGS_PATH), plugin.settingsPath);
      EXPECT_TRUE(d.Click(IDOK));
      return;
    }
    EXPECT_EQ(d.Caption(), "Gostra config");
    EXPECT_EQ(GetWindow(d.window(), GW_OWNER), host::HostWindow());
    EXPECT_FALSE(d.Checked(IDC_PARVEL_COMPATIBLE));
    EXPECT_TRUE(!d.Checked(IDC_NUMBERING_NONE) && d.Checked(IDC_NUMBERING_HEX) && !d.Checked(IDC_NUMBERING_DEC));
    EXPECT_EQ(d.Text(IDC_SEPARATOR), "!   ");
    EXPECT_TRUE(d.Checked(IDC_EXTRACT_HOBETA) && d.Checked(IDC_DETECT_HOBETA) && !d.Checked(IDC_SMART_LENGTH));
    EXPECT_TRUE(d.Checked(IDC_PATTERN1) && d.Checked(IDC_GAP_ALIGNED) && !d.Checked(IDC_PARAMS_DECIMAL));
    EXPECT_EQ(d.Text(IDC_PATTERN1_TEXT), kPattern1);
    EXPECT_EQ(d.Text(IDC_PATTERN2_TEXT), kPattern2);
    for (int id : kTrdosOnly) EXPECT_TRUE(d.Enabled(id)) << id;
    for (int id : kBsdosOnly) EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "");
    EXPECT_TRUE(d.Bold(IDC_MESSAGE_LINE));
    EXPECT_TRUE(d.Click(IDC_ABOUT));  // returns once the about box has been closed
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(IsWindowVisible(d.window())) << "the configuration dialog stays open";
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    d.SetText(IDC_SEPARATOR, "~");
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_TRUE(std::regex_match(about, std::regex("\nGostra " PROJECT_VERSION_TEXT
                                                 " \\(built 20[0-9][0-9]-[01][0-9]-[0-3][0-9]\\)\n\n"
                                                 "Opens ZX Spectrum tape images \\(\\.tap, \\.tzx\\) as archives\n"
                                                 "\\(ZX Spectrum image plug-ins for Total Commander\\)")))
      << about;
  EXPECT_TRUE(MessageBoxes(log).empty());
  EXPECT_EQ(it::ReadFileBytes(plugin.settingsPath), before);
}

TEST(GostraConfigDialog, ControlsAreEnabledAndTheMessageLineSetAsTheOptionsSay) {
  Plugin plugin;
  std::vector<std::string> problems;
  auto expectLine = [&](host::DialogDriver& d, const char* message, const std::string& after) {
    std::string shown = d.Text(IDC_MESSAGE_LINE);
    if (shown != message) problems.push_back(after + ": \"" + shown + "\"");
    if (d.Enabled(IDOK) != (std::string(message) != kInvalid)) problems.push_back(after + ": OK state");
  };
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    // The Parvel-compatible form: the TR-DOS numbering and hobeta extraction
    // give way to the BS-DOS options, and back.
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    for (int id : kTrdosOnly) EXPECT_FALSE(d.Enabled(id)) << id;
    for (int id : kBsdosOnly) EXPECT_TRUE(d.Enabled(id)) << id;
    expectLine(d, kRestart, "Parvel compatible");
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    for (int id : kTrdosOnly) EXPECT_TRUE(d.Enabled(id)) << id;
    for (int id : kBsdosOnly) EXPECT_FALSE(d.Enabled(id)) << id;
    expectLine(d, "", "back to TR-DOS");

    // Without hobeta detection there is no length to detect smartly; the
    // check mark stays as it was.
    EXPECT_TRUE(d.Click(IDC_DETECT_HOBETA));
    EXPECT_FALSE(d.Enabled(IDC_SMART_LENGTH));
    EXPECT_TRUE(d.Checked(IDC_SMART_LENGTH));
    expectLine(d, "", "detection off");
    EXPECT_TRUE(d.Click(IDC_DETECT_HOBETA));
    EXPECT_TRUE(d.Enabled(IDC_SMART_LENGTH));

    struct Toggle {
      int id, back;
    } toggles[] = {{IDC_SMART_LENGTH, IDC_SMART_LENGTH},
                   {IDC_EXTRACT_HOBETA, IDC_EXTRACT_HOBETA},
                   {IDC_NUMBERING_NONE, IDC_NUMBERING_DEC},
                   {IDC_NUMBERING_HEX, IDC_NUMBERING_DEC}};
    for (const Toggle& t : toggles) {
      EXPECT_TRUE(d.Click(t.id)) << t.id;
      expectLine(d, kRestart, "after " + std::to_string(t.id));
      EXPECT_TRUE(d.Click(t.back)) << t.id;
      expectLine(d, "", "back from " + std::to_string(t.id));
    }
    EXPECT_TRUE(!d.Checked(IDC_NUMBERING_NONE) && !d.Checked(IDC_NUMBERING_HEX) && d.Checked(IDC_NUMBERING_DEC));
    d.Type(IDC_SEPARATOR, "~");
    expectLine(d, kRestart, "separator");
    d.Type(IDC_SEPARATOR, "!   ");
    expectLine(d, "", "separator back");

    // The BS-DOS options, in the Parvel-compatible form.
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    d.Type(IDC_PATTERN1_TEXT, "<len> <start> <vars> <body> <flag>");
    expectLine(d, kInvalid, "pattern without <attr>");
    EXPECT_FALSE(d.Click(IDOK));
    d.Type(IDC_PATTERN1_TEXT, kPattern1);
    expectLine(d, kRestart, "pattern fixed");
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    expectLine(d, "", "nothing changed in the end");
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_FALSE(it::FileExists(plugin.settingsPath));
}

TEST(GostraConfigDialog, OkSavesEveryOptionAndListingsFollow) {
  Plugin plugin;
  std::string tape = WriteTape(plugin);
  EXPECT_EQ(Listing(plugin, tape), std::vector<std::string>{"000!   ABC.C"});

  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_TRUE(d.Click(IDC_NUMBERING_HEX));
    d.Type(IDC_SEPARATOR, "--");
    EXPECT_TRUE(d.Click(IDC_EXTRACT_HOBETA));
    EXPECT_TRUE(d.Click(IDC_SMART_LENGTH));
    EXPECT_TRUE(d.Click(IDOK));
  });
  Saved trdos;
  trdos.numbering = 1;
  memcpy(trdos.separator, "--\0\0\0\0\0\0", 9);
  trdos.extractHobeta = true;
  trdos.smartLength = false;
  EXPECT_EQ(it::ReadLines(plugin.settingsPath), trdos.Lines());
  EXPECT_EQ(Listing(plugin, tape), std::vector<std::string>{"00--ABC.$C"});

  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_TRUE(d.Click(IDC_PARVEL_COMPATIBLE));
    EXPECT_TRUE(d.Click(IDC_DETECT_HOBETA));
    EXPECT_TRUE(d.Click(IDC_PARAMS_DECIMAL));
    EXPECT_TRUE(d.Click(IDC_PATTERN2));
    EXPECT_TRUE(d.Click(IDC_GAP_FIXED_FONT));
    EXPECT_TRUE(!d.Checked(IDC_PATTERN1) && !d.Checked(IDC_GAP_ALIGNED));
    EXPECT_TRUE(d.Click(IDOK));
  });
  EXPECT_TRUE(MessageBoxes(log).empty());
  Saved parvel = trdos;
  parvel.parvelCompatible = true;
  parvel.detectHobeta = false;
  parvel.decimal = 1;
  parvel.patternNumber = 2;
  parvel.gapMode = 3;
  EXPECT_EQ(it::ReadLines(plugin.settingsPath), parvel.Lines());
  EXPECT_EQ(Listing(plugin, tape),
            std::vector<std::string>{"ABC.3" + std::string(28, ' ') +
                                     "LEN=00001 STA=00000 VAR=00000 BOD=00000 FLA=255 ATT=000"});
}

TEST(GostraConfigDialog, ASaveThatFailsIsShownOverTheHostWindowAndTheOptionsStayInEffect) {
  Plugin plugin({"DetectHobeta=1"});
  std::string tape = WriteTape(plugin);
  std::vector<uint8_t> before = it::ReadFileBytes(plugin.settingsPath);
  HANDLE held = INVALID_HANDLE_VALUE;
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_TRUE(d.Click(IDC_NUMBERING_NONE));
    held = it::HoldWithoutSharing(plugin.settingsPath);
    EXPECT_TRUE(d.Click(IDOK));
  });
  CloseHandle(held);
  it::ExpectSharingViolationShown(log, "Gostra error");
  EXPECT_EQ(it::ReadFileBytes(plugin.settingsPath), before);
  EXPECT_EQ(Listing(plugin, tape), std::vector<std::string>{"ABC.C"}) << "the new options are in effect all the same";
}

TEST(GostraConfigDialog, StoredValuesAreTakenAsTheyActAndTextsReadWithinTheirFields) {
  // A separator stored with bytes after its end, a gap mode out of its range.
  char separator[9] = {'a', 'b', 0, 'J', 'U', 'N', 'K', '!', 0};
  FileNamingMode gap7;
  memset(&gap7, 0, sizeof gap7);
  gap7.tag = FileNamingMode::kTag;
  gap7.gapMode = 7;
  Plugin plugin({it::ProfileRecord("FileNameNumberingSeparator", separator, 9),
                 it::ProfileRecord("FileNamingMode", &gap7, 208), "ParvelCompatible=1"});
  host::BoxLog log;
  Configure(plugin, log, [&](host::DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_SEPARATOR), "ab");
    EXPECT_FALSE(d.Checked(IDC_GAP_ALIGNED) || d.Checked(IDC_GAP_VARIABLE_FONT) || d.Checked(IDC_GAP_FIXED_FONT));
    EXPECT_TRUE(d.Click(IDC_GAP_ALIGNED));
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), "") << "the gap acts as it did";
    // Set by a program past the typing limit of 8: read within the field.
    d.SetText(IDC_SEPARATOR, "0123456789AB");
    EXPECT_EQ(d.Text(IDC_MESSAGE_LINE), kRestart);
    EXPECT_TRUE(d.Click(IDOK));
  });
  Saved expected;
  expected.parvelCompatible = true;
  memcpy(expected.separator, "01234567", 9);
  EXPECT_EQ(it::Sorted(it::ReadLines(plugin.settingsPath)), it::Sorted(expected.Lines()));
}

}  // namespace
