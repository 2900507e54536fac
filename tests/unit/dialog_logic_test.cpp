// What each dialog does, without a window: the controls it fills, what a
// click or typed text changes (enabling, the message line, whether OK can be
// pressed), what it keeps on OK, and what it makes of bad input. The same
// logic runs under the Windows templates and the host's forms on Linux.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bsdos/new_image_dialog.h"
#include "common/host_name_dialog_ids.h"
#include "gostra_wcx/config_dialog.h"
#include "gostra_wcx/config_dialog_ids.h"
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/lumeck_ids.h"
#include "parvel_wcx/config_dialog.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/unit/recording_controls.h"

using namespace parvel;
using namespace gostra;
using namespace lumeck;

namespace {

using dialog_test::RecordingControls;

const std::string kInvalidPattern = "\nInvalid file name pattern!";

std::string RestartNote(const char* plugin) {
  return std::string("\nPlease restart all instances of ") + kHostProductName + " to fully apply new " + plugin +
         " settings!";
}

// Parvel's dialog ids that are not the shared naming ones (their header
// shares names with Gostra's).
constexpr int kViewPlain = 1011, kViewTree = 1012, kAutoEnterDir0 = 1013, kShowDeleted = 1022;

// Walks through one session in order, each step relying on the state left by the one before: the
// view, then the patterns, then OK and the record it leaves.
TEST(DialogLogic, ParvelFollowsTheViewAndThePatternAndKeepsWhatOkAccepts) {
  ParvelConfig stored = ParvelDefaults();
  stored.DirStructViewMode = kDirStructTree;
  ParvelConfigLogic logic(stored);
  RecordingControls c(logic);
  c.CheckBoxes({kAutoEnterDir0, kShowDeleted, IDC_PARAMS_DECIMAL});
  c.Open();
  EXPECT_TRUE(logic.BoldMessageLine());
  EXPECT_TRUE(c.Checked(kViewTree));
  EXPECT_FALSE(c.Checked(kViewPlain));
  EXPECT_TRUE(c.Enabled(kAutoEnterDir0));
  EXPECT_EQ(c.Text(kMessageLineId), "");
  EXPECT_TRUE(c.Enabled(kDialogOk));
  EXPECT_EQ(c.At(IDC_PATTERN1_TEXT).limit, 199u);
  EXPECT_EQ(c.Text(IDC_PATTERN1_TEXT), stored.ParamsPattern1);
  EXPECT_NE(c.Text(1001).find("Parvel"), std::string::npos);

  c.Click(kViewPlain);
  EXPECT_TRUE(c.Checked(kViewPlain));
  EXPECT_FALSE(c.Checked(kViewTree));
  EXPECT_FALSE(c.Enabled(kAutoEnterDir0));
  EXPECT_EQ(c.Text(kMessageLineId), RestartNote("Parvel"));
  // The note goes away because the controls are compared with the stored record each time. It does
  // not remember that something was touched.
  c.Click(kViewTree);
  EXPECT_EQ(c.Text(kMessageLineId), "");

  // The active pattern decides; the inactive one may hold anything.
  c.Type(IDC_PATTERN1_TEXT, "");
  EXPECT_EQ(c.Text(kMessageLineId), kInvalidPattern);
  EXPECT_FALSE(c.Enabled(kDialogOk));
  logic.Command(c, kDialogOk, DialogNotice::Clicked);  // as Enter would
  EXPECT_TRUE(c.IsOpen()) << "OK with an invalid pattern is ignored";
  c.Type(IDC_PATTERN2_TEXT, "<len><start><vars><body><flag><attr>");
  // Choosing the second pattern moves the check to its valid text, so OK comes back. The restart
  // note returns as well, since the active text now differs from the stored one.
  c.Click(IDC_PATTERN2);
  EXPECT_FALSE(c.Checked(IDC_PATTERN1));
  EXPECT_TRUE(c.Enabled(kDialogOk));
  EXPECT_EQ(c.Text(kMessageLineId), RestartNote("Parvel"));
  c.Click(kShowDeleted);
  ASSERT_TRUE(c.Click(kDialogOk));
  EXPECT_EQ(c.closedWith, kDialogOk);
  EXPECT_EQ(logic.record.ParamsPatternN, 2);
  // The empty text is kept as it is, because pattern 1 is no longer the active one.
  EXPECT_STREQ(logic.record.ParamsPattern1, "");
  EXPECT_TRUE(logic.record.ShowDeleted);
  EXPECT_EQ(logic.record.DirStructViewMode, kDirStructTree);
}

TEST(DialogLogic, ParvelRefusesPatternsLongerThanTheirFieldAndActsOnEditsOnlyWhenChanged) {
  ParvelConfig stored = ParvelDefaults();
  ParvelConfigLogic logic(stored);
  RecordingControls c(logic);
  c.Open();
  // Typing stops at the limit, and the pattern stays valid.
  std::string longer = std::string(190, ' ') + "<len><start><vars><body><flag><attr>";
  // 190 spaces and the 36 characters of the placeholders make 226, of which the control keeps 199.
  c.Type(IDC_PATTERN2_TEXT, longer);
  EXPECT_EQ(c.Text(IDC_PATTERN2_TEXT).size(), 199u);
  // Set past the limit by a program: refused rather than saved cut.
  c.Set(IDC_PATTERN2_TEXT, std::string(150, ' ') + "<len><start><vars><body><flag><attr>" + std::string(20, 'x'));
  // 150 + 36 + 20 is 206 characters, past the 199 allowed. The length is checked even for the
  // inactive pattern, although its content is not.
  EXPECT_EQ(c.Text(kMessageLineId), kInvalidPattern);
  EXPECT_FALSE(c.Enabled(kDialogOk));
  c.Set(IDC_PATTERN2_TEXT, "x");
  EXPECT_EQ(c.Text(kMessageLineId), "") << "the inactive pattern is free text";
  // An edit's other notices (focus) change nothing.
  c.At(IDC_PATTERN1_TEXT).text = "";
  // The text was emptied behind the logic's back, so OK staying enabled proves that a notice other
  // than a change does not read the field again.
  logic.Command(c, IDC_PATTERN1_TEXT, DialogNotice::Clicked);
  EXPECT_TRUE(c.Enabled(kDialogOk));
  c.Click(kDialogCancel);
  EXPECT_EQ(c.closedWith, kDialogCancel);
  EXPECT_STREQ(logic.record.ParamsPattern2, stored.ParamsPattern2) << "Cancel keeps nothing";
}

TEST(DialogLogic, ParvelWithAGapModeOutOfRangeChecksNoGapAndStoresOne) {
  ParvelConfig stored = ParvelDefaults();
  stored.FileNamingMode.gapMode = 7;
  ParvelConfigLogic logic(stored);
  RecordingControls c(logic);
  c.Open();
  // Relies on the gap buttons having consecutive ids from the first to the last.
  for (int id = IDC_GAP_ALIGNED; id <= IDC_GAP_FIXED_FONT; ++id) EXPECT_FALSE(c.Checked(id)) << id;
  // The stored 7 acts as 1, and with no button checked the dialog also reads 1, so there is
  // nothing to restart for.
  EXPECT_EQ(c.Text(kMessageLineId), "");
  c.Click(kDialogOk);
  // OK writes the gap mode in effect, so an out-of-range value is replaced although the user chose
  // nothing.
  EXPECT_EQ(logic.record.FileNamingMode.gapMode, 1u);
}

TEST(DialogLogic, GostraEnablesEachGroupByTheFormChosenAndShowsItsAboutBox) {
  GostraConfig stored = GostraDefaults();
  GostraConfigLogic logic(stored);
  RecordingControls c(logic);
  c.CheckBoxes({IDC_PARVEL_COMPATIBLE, IDC_DETECT_HOBETA, IDC_SMART_LENGTH, IDC_EXTRACT_HOBETA, IDC_PARAMS_DECIMAL});
  c.Open();
  // Each group is sampled through a few of its controls. The two groups are expected to be enabled
  // in turn, never together.
  auto trdosEnabled = [&] { return c.Enabled(IDC_EXTRACT_HOBETA) && c.Enabled(IDC_NUMBERING_HEX); };
  auto bsdosEnabled = [&] { return c.Enabled(IDC_PARAMS_DECIMAL) && c.Enabled(IDC_PATTERN1_TEXT) && c.Enabled(IDC_GAP_FIXED_FONT); };
  EXPECT_TRUE(trdosEnabled());
  EXPECT_FALSE(bsdosEnabled());
  EXPECT_EQ(c.At(IDC_SEPARATOR).limit, 8u);

  c.Click(IDC_PARVEL_COMPATIBLE);
  EXPECT_FALSE(trdosEnabled());
  EXPECT_TRUE(bsdosEnabled());
  EXPECT_EQ(c.Text(kMessageLineId), RestartNote("Gostra"));
  c.Click(IDC_PARVEL_COMPATIBLE);
  EXPECT_EQ(c.Text(kMessageLineId), "");

  // Remembered before the click, because the box must keep its mark while disabled and so come
  // back unchanged when detection is switched on again.
  bool smart = c.Checked(IDC_SMART_LENGTH);
  c.Click(IDC_DETECT_HOBETA);
  EXPECT_FALSE(c.Enabled(IDC_SMART_LENGTH));
  EXPECT_EQ(c.Checked(IDC_SMART_LENGTH), smart) << "disabled, not cleared";

  c.Click(1004);
  // The About button opens a nested dialog, recorded here by its template id, and the
  // configuration dialog stays open underneath.
  ASSERT_EQ(c.nested, std::vector<int>{103});
  EXPECT_NE(c.nestedControls[0][1001].text.find("Gostra"), std::string::npos);
  EXPECT_EQ(c.nestedControls[0][1002].text, GostraSettingsPath());
  EXPECT_TRUE(c.IsOpen());

  // A separator set past its eight characters is cut to them.
  c.Set(IDC_SEPARATOR, "0123456789");
  c.Click(IDC_NUMBERING_DEC);
  ASSERT_TRUE(c.Click(kDialogOk));
  // Ten characters were set and the first eight are kept. Unlike an overlong pattern, an overlong
  // separator does not block OK.
  EXPECT_STREQ(logic.record.separator, "01234567");
  EXPECT_EQ(logic.record.numbering, kNumberingDecimal);
  // Switched off by the click further up, so the choice has survived the About box.
  EXPECT_FALSE(logic.record.detectHobeta);
}

TEST(DialogLogic, GostraRefusesAnInvalidPatternOnlyWhereItActs) {
  GostraConfig stored = GostraDefaults();
  GostraConfigLogic logic(stored);
  RecordingControls c(logic);
  c.Open();
  c.Set(IDC_PATTERN1_TEXT, "no placeholders");
  EXPECT_EQ(c.Text(kMessageLineId), kInvalidPattern);
  EXPECT_FALSE(c.Enabled(kDialogOk));
  // Putting the stored text back clears the message line entirely: the pattern is valid again and
  // equal to the stored one, so no restart note takes the place of the error.
  c.Set(IDC_PATTERN1_TEXT, stored.pattern1);
  EXPECT_EQ(c.Text(kMessageLineId), "");
  EXPECT_TRUE(c.Enabled(kDialogOk));
}

// Each disk counts as 2 MB, shown with spaces between thousands: 125 gives "250 MB" and 1000 gives
// "2 000 MB". The range is 1 to 1000000000 inclusive. Signs, blanks and trailing letters are
// refused, and so is a twenty-digit number, which would wrap in 64 bits if it were summed up
// unchecked.
TEST(DialogLogic, LumeckCountsOnlyWholeNumbersInRange) {
  struct Case {
    const char* typed;
    const char* size;  // null: invalid
  } cases[] = {
      {"125", "250 MB"},         {"1", "2 MB"},       {"1000", "2 000 MB"}, {"1000000000", "2 000 000 000 MB"},
      {"0", nullptr},            {"1000000001", nullptr}, {"", nullptr},       {"12a", nullptr},
      {" 5", nullptr},           {"5 ", nullptr},     {"-5", nullptr},      {"99999999999999999999", nullptr},
  };
  for (const Case& each : cases) {
    LumeckConfig start = {};
    // A valid count to begin with, so an invalid result can come only from the typed text.
    start.newImageDiskCount = 7;
    LumeckNewImageLogic logic(start);
    RecordingControls c(logic);
    c.Open();
    c.Set(IDC_NEW_DISK_COUNT, each.typed);
    bool valid = each.size != nullptr;
    EXPECT_EQ(c.Text(IDC_NEW_IMAGE_SIZE), valid ? each.size : "") << each.typed;
    EXPECT_EQ(c.Text(kMessageLineId), valid ? "" : kDiskCountMessage) << each.typed;
    EXPECT_EQ(c.Enabled(kDialogOk), valid) << each.typed;
    // Sent straight to the logic, past the disabled button, so the handler itself has to refuse.
    // closedWith then stays 0 and the dialog open.
    logic.Command(c, kDialogOk, DialogNotice::Clicked);
    EXPECT_EQ(c.closedWith, valid ? kDialogOk : 0) << each.typed;
  }
  // More digits than a person can type, set by a program: still a number.
  LumeckConfig start = {};
  start.newImageDiskCount = 7;
  LumeckNewImageLogic logic(start);
  RecordingControls c(logic);
  c.Open();
  // Seventeen characters, more than the field's limit of ten, yet the value is 40. The range
  // applies to the number, not to the count of digits, so leading zeros do no harm.
  c.Set(IDC_NEW_DISK_COUNT, "00000000000000040");
  EXPECT_EQ(c.Text(IDC_NEW_IMAGE_SIZE), "80 MB");
  c.Click(kDialogOk);
  EXPECT_EQ(logic.config.newImageDiskCount, 40u);
}

TEST(DialogLogic, LumeckNewImageOffersTheDefaultsAndTheTemplateBehindItsBox) {
  LumeckConfig start = {};
  start.newImageDiskCount = 125;
  std::u16string path = u"/images/disk.mbd";
  // copy writes no terminator. The zero-filled config supplies it.
  path.copy(start.lastMbdTemplate, path.size());
  LumeckNewImageLogic logic(start);
  RecordingControls c(logic);
  c.CheckBoxes({IDC_NEW_FILL_FROM_TEMPLATE});
  c.Open();
  EXPECT_TRUE(logic.BoldMessageLine());
  EXPECT_EQ(c.Text(IDC_NEW_DISK_COUNT), "125");
  // Ten characters are just enough for the largest count, 1000000000.
  EXPECT_EQ(c.At(IDC_NEW_DISK_COUNT).limit, 10u);
  EXPECT_EQ(c.At(IDC_NEW_TEMPLATE_PATH).limit, 259u);
  EXPECT_EQ(c.Text(IDC_NEW_IMAGE_SIZE), "250 MB");
  EXPECT_EQ(c.Text(IDC_NEW_TEMPLATE_PATH), "/images/disk.mbd");
  // The path is shown from the last use but stays disabled until its box is checked.
  EXPECT_FALSE(c.Enabled(IDC_NEW_TEMPLATE_PATH));
  EXPECT_EQ(c.focus, IDC_NEW_DISK_COUNT);
  c.Click(IDC_NEW_FILL_FROM_TEMPLATE);
  EXPECT_TRUE(c.Enabled(IDC_NEW_TEMPLATE_PATH));
  // A path longer than its field, set by a program, is cut to 259 units.
  c.Set(IDC_NEW_TEMPLATE_PATH, std::string(300, 'p'));
  c.Type(IDC_NEW_DISK_COUNT, "4");
  ASSERT_TRUE(c.Click(kDialogOk));
  EXPECT_EQ(logic.config.newImageDiskCount, 4u);
  EXPECT_TRUE(logic.config.fillFromTemplate);
  // 300 characters were set and 259 are kept, and the comparison as a string also shows that a
  // terminator follows them.
  EXPECT_EQ(std::u16string(logic.config.lastMbdTemplate), std::u16string(259, u'p'));
}

TEST(DialogLogic, LumeckConfigurationHidesItsMessageLine) {
  LumeckConfigLogic logic;
  RecordingControls c(logic);
  c.Open();
  // There is nothing to validate here, so the message line is hidden and OK is available from the
  // start.
  EXPECT_FALSE(c.At(kMessageLineId).visible);
  EXPECT_TRUE(c.Enabled(kDialogOk));
  EXPECT_NE(c.Text(1001).find("Lumeck"), std::string::npos);
  c.Click(kDialogCancel);
  EXPECT_EQ(c.closedWith, kDialogCancel);
}

// A templates folder on disk: a blank image, a file that is no image, a name
// longer than the list takes, a folder that looks like an image and a file of
// another kind.
class TemplatesFolder {
 public:
  TemplatesFolder() {
    // mkdtemp writes the chosen name into the pattern, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/templatesXXXXXX";
    root_ = mkdtemp(pattern);
    folder = root_ + "/mbd_templates";
    mkdir(folder.c_str(), 0755);
    Write("blank.mbd", fixtures::MbdBuilder().Build());
    // The upper-case extension gets it listed, while its 3000 bytes of 'n' make it fail only when
    // it is opened as a template.
    Write("notes.MBD", std::vector<uint8_t>(3000, 'n'));
    Write(std::string(90, 'L') + ".mbd", fixtures::MbdBuilder().Build());
    // 91 letters and the extension make 95 characters, one more than the 94 of the name above,
    // which still fits the list.
    Write(std::string(91, 'T') + ".mbd", fixtures::MbdBuilder().Build());
    Write("readme.txt", {'h', 'i'});
    mkdir((folder + "/sub.mbd").c_str(), 0755);
  }
  // Removes the root, and with it any folder a test made beside the templates. The negation and
  // cast only quiet the warning about an unused result.
  ~TemplatesFolder() { (void)!system(("rm -rf '" + root_ + "'").c_str()); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string folder;

 private:
  std::string root_;
};

// Sets up a whole dialog run over a folder. The members depend on each other in order: the logic
// works on the workspace and the list, and the controls drive the logic. They are destroyed in
// reverse, so keep this order.
struct NewImageRun {
  bsdos::TemplateWorkspace workspace;
  bsdos::TemplateList templates;
  std::unique_ptr<bsdos::NewImageLogic> logic;
  std::unique_ptr<RecordingControls> c;
  NewImageRun(const std::string& folder, uint32_t format, const char* templateName) {
    bsdos::NewImageChoice choice = {};
    choice.format = format;
    // Copies at most one byte less than the field holds. The zero-filled choice provides the
    // terminator, so a longer name is cut.
    strncpy(choice.templateName, templateName, sizeof choice.templateName - 1);
    // The result is not checked here, because an unreadable or empty folder is something the
    // dialog itself has to deal with when it opens.
    bsdos::ListTemplates(folder.c_str(), templates);
    logic = std::make_unique<bsdos::NewImageLogic>(workspace, choice, folder.c_str(), templates);
    c = std::make_unique<RecordingControls>(*logic);
    c->Open();
  }
  // A successful press leaves the template loaded for the caller, so it is closed here, before the
  // members go. It also runs when nothing was loaded.
  ~NewImageRun() { (void)bsdos::CloseTemplate(workspace); }
};

// Directory entries come in no fixed order, so lists are compared sorted. The argument is taken by
// value to leave the dialog's own lines alone.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(DialogLogic, NewImageOffersTheFormatsAndTheFoldersImageFiles) {
  TemplatesFolder templates;
  NewImageRun run(templates.folder, 3, "blank.mbd");
  RecordingControls& c = *run.c;
  const auto& formats = c.At(IDC_NEW_IMAGE_FORMATS).lines;
  // The first line stands for a template and the other eight are fixed formats, so a line's index
  // is also the format number: the chosen 3 selects "127x8x2".
  ASSERT_EQ(formats.size(), 9u);
  EXPECT_EQ(formats[0], "From template");
  EXPECT_EQ(formats[3], "127x8x2");
  EXPECT_EQ(c.At(IDC_NEW_IMAGE_FORMATS).selection, 3);
  const auto& lines = c.At(IDC_NEW_IMAGE_TEMPLATES).lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Empty template");
  EXPECT_EQ(Sorted({lines.begin() + 1, lines.end()}),
            Sorted({"blank.mbd", "notes.MBD", std::string(90, 'L') + ".mbd"}));
  EXPECT_EQ(lines[c.At(IDC_NEW_IMAGE_TEMPLATES).selection], "blank.mbd");
  EXPECT_TRUE(c.boxes.empty());
  EXPECT_TRUE(c.Enabled(IDC_NEW_IMAGE_CREATE_AND_PACK));
}

TEST(DialogLogic, NewImageButtonsNeedAFormatOrATemplate) {
  TemplatesFolder templates;
  // Format 0 takes its layout from a template and no name is given, so there is nothing to create
  // an image from.
  NewImageRun run(templates.folder, 0, "");
  RecordingControls& c = *run.c;
  EXPECT_FALSE(c.Enabled(IDC_NEW_IMAGE_CREATE_AND_PACK)) << "From template, Empty template";
  EXPECT_FALSE(c.Enabled(IDC_NEW_IMAGE_CREATE_ONLY));
  c.Select(IDC_NEW_IMAGE_FORMATS, 1);
  EXPECT_TRUE(c.Enabled(IDC_NEW_IMAGE_CREATE_ONLY));
  c.Select(IDC_NEW_IMAGE_FORMATS, -1);
  EXPECT_FALSE(c.Enabled(IDC_NEW_IMAGE_CREATE_ONLY)) << "no format selected";
  c.Select(IDC_NEW_IMAGE_FORMATS, 1);
  // Format 1 would be enough by itself, but the selected line does not exist, so the choice cannot
  // be read and the buttons go off.
  c.Select(IDC_NEW_IMAGE_TEMPLATES, 99);
  EXPECT_FALSE(c.Enabled(IDC_NEW_IMAGE_CREATE_ONLY)) << "a template line that cannot be read";
  c.At(IDC_NEW_IMAGE_CREATE_ONLY).enabled = true;  // as a press that raced the update
  c.Click(IDC_NEW_IMAGE_CREATE_ONLY);
  // The press is checked again when it arrives. The disabled button alone is not relied on.
  EXPECT_TRUE(c.IsOpen());
}

TEST(DialogLogic, NewImageChecksTheTemplateBeforeItCloses) {
  TemplatesFolder templates;
  NewImageRun run(templates.folder, 0, "notes.MBD");
  RecordingControls& c = *run.c;
  ASSERT_TRUE(c.Enabled(IDC_NEW_IMAGE_CREATE_AND_PACK));
  c.Click(IDC_NEW_IMAGE_CREATE_AND_PACK);
  EXPECT_TRUE(c.IsOpen()) << "a file that is no image";
  // Two boxes come up for one failure, the general message first.
  ASSERT_EQ(c.boxes.size(), 2u);
  EXPECT_EQ(c.boxes[0], "Error opening template image.");
  EXPECT_FALSE(run.workspace.loaded);

  // The line has to be searched for, since its place depends on the order the directory was read
  // in.
  int blank = -1;
  const auto& lines = c.At(IDC_NEW_IMAGE_TEMPLATES).lines;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "blank.mbd") blank = static_cast<int>(i);
  c.Select(IDC_NEW_IMAGE_TEMPLATES, blank);
  c.Click(IDC_NEW_IMAGE_CREATE_ONLY);
  EXPECT_EQ(c.closedWith, IDC_NEW_IMAGE_CREATE_ONLY);
  // The template stays loaded after the dialog has closed, so the check made at the press also
  // prepares the workspace for its user.
  EXPECT_TRUE(run.workspace.loaded);
  EXPECT_STREQ(run.logic->choice.templateName, "blank.mbd");
  EXPECT_EQ(run.logic->choice.format, 0u);
}

TEST(DialogLogic, NewImageReportsAFolderWithoutImagesButNotAMissingOne) {
  TemplatesFolder templates;
  NewImageRun missing(templates.Path("absent"), 1, "gone.mbd");
  EXPECT_TRUE(missing.c->boxes.empty());
  EXPECT_EQ(missing.c->At(IDC_NEW_IMAGE_TEMPLATES).lines, std::vector<std::string>{"Empty template"});
  EXPECT_EQ(missing.c->At(IDC_NEW_IMAGE_TEMPLATES).selection, 0);

  std::string empty = templates.Path("empty");
  mkdir(empty.c_str(), 0755);
  NewImageRun none(empty, 1, "");
  ASSERT_EQ(none.c->boxes.size(), 2u) << "the folder's path, then the system's text";
  EXPECT_EQ(none.c->boxes[0], "Error reading directory contents:\n" + empty);
  // A fixed format needs no template, so a folder without images does not keep the user from
  // creating one.
  EXPECT_TRUE(none.c->Enabled(IDC_NEW_IMAGE_CREATE_ONLY));
}

}  // namespace
