// The new-image dialog where it really runs: over the host window on a worker
// thread, offering the formats and the templates of a folder, checking the
// chosen template before it closes, and building the image chosen. The dialog's
// code and template are compiled into this program, as into the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bsdos/new_image_dialog.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/support.h"

namespace {

using bsdos::NewImageChoice;
using bsdos::TemplateWorkspace;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

// The same ids serve for lists and buttons, and a button's id is also what the dialog returns when
// that button closes it.
constexpr int kTemplates = IDC_NEW_IMAGE_TEMPLATES, kFormats = IDC_NEW_IMAGE_FORMATS;
constexpr int kCreateAndPack = IDC_NEW_IMAGE_CREATE_AND_PACK, kCreateOnly = IDC_NEW_IMAGE_CREATE_ONLY;
const std::vector<std::string> kFormatLines = {"From template",   "82x11x2", "82x11x2 (2.0Mb)",
                                               "127x8x2",         "127x8x2 (2.0Mb)", "93x11x2",
                                               "93x11x2 (2.0Mb)", "128x8x2", "80x5x2 (DD)"};

// The structure starts zeroed and at most size - 1 characters are copied, so the name keeps its
// terminating zero and a longer name is cut.
NewImageChoice Choice(uint32_t format, const std::string& templateName = "") {
  NewImageChoice choice = {};
  choice.format = format;
  strncpy(choice.templateName, templateName.c_str(), sizeof choice.templateName - 1);
  return choice;
}

// Builds the same bytes on every call, so a test can call it again and compare a created image
// with the template that was written to disk.
std::vector<uint8_t> TreeImage() {
  MbdBuilder disk;
  disk.AddDirectory(0, "ROOT", 0);
  disk.AddDirectory(1, "GAMES", 0);
  MbdFile elite;
  elite.name = "ELITE";
  elite.data.assign(5000, 0x42);
  disk.AddFile(1, elite);
  return disk.Build();
}

// A template whose highest used sector is 2040.
std::vector<uint8_t> HighImage() {
  // Sectors count from 0, so an entry for sector 2040 needs a disk of at least 2041 sectors. That
  // is more than the 2032 of format 3 and fits the 2048 of format 7.
  MbdBuilder disk(fixtures::MbdFormat{128, 8, 2, 2048});
  disk.AddDirectory(0, "ROOT", 0);
  disk.SetFatEntry(2040, 0x8001);
  return disk.Build();
}

// A templates folder: a blank image, a tree, a damaged image, a file that is
// no image, a template that needs a large disk, names at and over the length
// the list takes, a folder that looks like an image, and a file of another kind.
struct TemplatesFolder {
  // Members are initialised in the order they are declared, so scratch must stay ahead of folder,
  // which takes its path from it.
  it::ScratchFolder scratch;
  std::string folder = scratch.Path("mbd_templates");
  std::string longest = std::string(90, 'L') + ".mbd";   // 94 characters: offered
  std::string tooLong = std::string(91, 'T') + ".mbd";   // 95: not offered
  TemplatesFolder() {
    // The folder has to exist before the files can be written into it.
    CreateDirectoryA(folder.c_str(), nullptr);
    it::WriteFileBytes(folder + "\\blank.mbd", MbdBuilder().Build());
    it::WriteFileBytes(folder + "\\tree.mbd", TreeImage());
    std::vector<uint8_t> damaged = TreeImage();
    // XOR with a nonzero value is sure to change the byte, whatever the builder put there. The
    // rest of the image stays that of tree.mbd.
    damaged[2 * 1024 + 1] ^= 0x33;  // the FAT checksum
    it::WriteFileBytes(folder + "\\damaged.mbd", damaged);
    it::WriteFileBytes(folder + "\\notes.mbd", std::vector<uint8_t>(3000, 'n'));
    it::WriteFileBytes(folder + "\\high.mbd", HighImage());
    it::WriteFileBytes(folder + "\\" + longest, MbdBuilder().Build());
    it::WriteFileBytes(folder + "\\" + tooLong, MbdBuilder().Build());
    it::WriteFileBytes(folder + "\\readme.txt", {'h', 'i'});
    // The name matches *.mbd, so only the directory attribute can keep this entry out of the list.
    CreateDirectoryA((folder + "\\sub.mbd").c_str(), nullptr);
  }
};

// What one run of the dialog leaves behind. The result starts at -7, which is no button id, so a
// call that never returned cannot pass for a button press.
struct DialogRun {
  intptr_t result = -7;
  NewImageChoice choice = {};
  host::BoxLog log;
  bool driven = false;
};

// Shows the dialog as the packing call does, from a worker thread over the
// host window, and drives it with `drive`.
void ShowDialog(DialogRun& run, TemplateWorkspace& workspace, NewImageChoice initial,
                const std::string& folder, const std::function<void(host::DialogDriver&)>& drive) {
  // The choice goes in as the saved selection and comes back as the accepted one, so it must be
  // set before the call.
  run.choice = initial;
  // The handler must be in the log before the worker starts, because the dialog blocks that thread
  // until something closes it. Each `drive` therefore has to end with a click that closes the
  // dialog.
  run.log.onDialog = [&](host::DialogDriver& driver) {
    run.driven = true;
    drive(driver);
  };
  host::CallResult call = host::RunOnWorker(
      [&] {
        run.result = bsdos::runNewImageDialog(workspace, run.choice, folder.c_str(),
                                              reinterpret_cast<ModuleHandle>(GetModuleHandleW(nullptr)),
                                              reinterpret_cast<WindowHandle>(host::HostWindow()));
      },
      run.log);
  // The checks on the controls live in `drive`, so without the check of `driven` a dialog that
  // never opened would let them pass unseen.
  EXPECT_FALSE(call.timedOut);
  EXPECT_FALSE(call.threadEnded);
  EXPECT_TRUE(run.driven) << "the dialog did not appear";
  EXPECT_EQ(run.log.dialogsLeftOpen, 0);
}

// The log records the dialog itself as a box too, so only message boxes are taken, in the order
// they were logged. It can be called from within `drive` to see what has been shown so far.
std::vector<std::string> MessageTexts(const host::BoxLog& log) {
  std::vector<std::string> texts;
  for (const auto& box : log.boxes)
    if (box.isMessageBox) texts.push_back(box.text);
  return texts;
}

TEST(NewImageDialog, OffersTheFormatsAndTheFoldersTemplatesWithTheSavedSelection) {
  TemplatesFolder templates;
  TemplateWorkspace workspace;
  std::vector<std::string> offered;
  int extent = 0, listWidth = 0;
  DialogRun run;
  ShowDialog(run, workspace, Choice(3, "tree.mbd"), templates.folder, [&](host::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Parvel - Creating new image");
    EXPECT_EQ(GetWindow(d.window(), GW_OWNER), host::HostWindow());
    EXPECT_EQ(d.ListLines(kFormats), kFormatLines);
    EXPECT_EQ(d.ListSelection(kFormats), 3);
    offered = d.ListLines(kTemplates);
    int selected = d.ListSelection(kTemplates);
    // Guards the index into `offered` on the next line, since a list without a selection gives a
    // negative number.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(offered[selected], "tree.mbd");
    EXPECT_TRUE(d.Enabled(kCreateAndPack) && d.Enabled(kCreateOnly));
    // The window's measures have to be taken while it is open; they are compared after the run.
    extent = d.ListHorizontalExtent(kTemplates);
    RECT client;
    GetClientRect(d.Control(kTemplates), &client);
    listWidth = client.right;
    EXPECT_TRUE(GetWindowLongW(d.Control(kTemplates), GWL_STYLE) & WS_HSCROLL);
    // A sorted list would move the lines and break the rule that a line's index is the format
    // number.
    EXPECT_FALSE(GetWindowLongW(d.Control(kFormats), GWL_STYLE) & LBS_SORT);
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_TRUE(run.log.boxes.size() == 1 && !run.log.boxes[0].isMessageBox) << "no message box";
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0], "Empty template");
  // The fixed first line is set aside, and both lists are sorted because the order of the files is
  // not part of what is tested.
  std::vector<std::string> files(offered.begin() + 1, offered.end());
  std::sort(files.begin(), files.end());
  // damaged.mbd and notes.mbd belong here: the list goes by name and kind of entry, and the
  // contents are looked at only when a button is pressed.
  std::vector<std::string> expected = {"blank.mbd", "damaged.mbd", "high.mbd", "notes.mbd", "tree.mbd",
                                       templates.longest};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected) << "files only, *.mbd only, names of at most 94 characters";
  EXPECT_GT(extent, listWidth) << "the longest name can be scrolled into view";
  EXPECT_FALSE(workspace.loaded);
}

TEST(NewImageDialog, ButtonsFollowTheSelections) {
  TemplatesFolder templates;
  TemplateWorkspace workspace;
  DialogRun run;
  ShowDialog(run, workspace, Choice(0, ""), templates.folder, [&](host::DialogDriver& d) {
    auto lines = d.ListLines(kTemplates);
    // The position of a file in the list is not fixed, so it is looked up by name.
    int tree = int(std::find(lines.begin(), lines.end(), "tree.mbd") - lines.begin());
    // "From template" with "Empty template": nothing to create from.
    EXPECT_EQ(d.ListSelection(kFormats), 0);
    EXPECT_EQ(d.ListSelection(kTemplates), 0);
    EXPECT_FALSE(d.Enabled(kCreateAndPack));
    EXPECT_FALSE(d.Enabled(kCreateOnly));
    EXPECT_FALSE(d.Click(kCreateAndPack)) << "a disabled button cannot be pressed";
    d.SelectListLine(kTemplates, tree);
    EXPECT_TRUE(d.Enabled(kCreateAndPack) && d.Enabled(kCreateOnly));
    d.SelectListLine(kTemplates, 0);
    EXPECT_FALSE(d.Enabled(kCreateAndPack));
    d.SelectListLine(kFormats, 1);
    EXPECT_TRUE(d.Enabled(kCreateAndPack) && d.Enabled(kCreateOnly));
    // No format line at all is no valid selection either.
    d.SelectListLine(kFormats, -1);
    EXPECT_FALSE(d.Enabled(kCreateOnly));
    d.SelectListLine(kFormats, 7);
    EXPECT_TRUE(d.Click(kCreateOnly));
  });
  EXPECT_EQ(run.result, kCreateOnly);
  EXPECT_EQ(run.choice.format, 7u);
  EXPECT_STREQ(run.choice.templateName, "");
  EXPECT_FALSE(workspace.loaded) << "no template was chosen";
}

TEST(NewImageDialog, ATemplateIsCheckedBeforeTheDialogCloses) {
  TemplatesFolder templates;
  TemplateWorkspace workspace;
  std::vector<std::string> afterDamaged, afterNotImage, afterHigh;
  DialogRun run;
  ShowDialog(run, workspace, Choice(3, "damaged.mbd"), templates.folder, [&](host::DialogDriver& d) {
    auto lines = d.ListLines(kTemplates);
    auto line = [&](const std::string& name) { return int(std::find(lines.begin(), lines.end(), name) - lines.begin()); };
    EXPECT_TRUE(d.Click(kCreateAndPack));  // damaged: the FAT checksum
    // The log keeps growing through the run, so each step takes a copy to be judged after the
    // dialog has closed.
    afterDamaged = MessageTexts(run.log);
    d.SelectListLine(kTemplates, line("notes.mbd"));
    EXPECT_TRUE(d.Click(kCreateAndPack));
    afterNotImage = MessageTexts(run.log);
    d.SelectListLine(kTemplates, line("high.mbd"));  // format 3 holds 2032 sectors
    EXPECT_TRUE(d.Click(kCreateAndPack));
    afterHigh = MessageTexts(run.log);
    EXPECT_TRUE(IsWindowVisible(d.window())) << "the dialog stays open";
    // Only the format changes. The 2048 sectors of format 7 cover the 2041 needed, so the same
    // template now passes and the dialog closes.
    d.SelectListLine(kFormats, 7);
    EXPECT_TRUE(d.Click(kCreateAndPack));
  });
  EXPECT_EQ(run.result, kCreateAndPack);
  EXPECT_EQ(afterDamaged, std::vector<std::string>{"Error opening template image."});
  // The size is asserted first because the next line reads the second text, the first one being
  // left from damaged.mbd.
  ASSERT_GE(afterNotImage.size(), 2u);
  EXPECT_EQ(afterNotImage[1], "Error opening template image.");
  ASSERT_GE(afterHigh.size(), 2u);
  // Counted from the end, so it does not matter how many boxes the earlier templates caused: the
  // general error comes first, then the reason.
  EXPECT_EQ(afterHigh[afterHigh.size() - 2], "Error opening template image.");
  EXPECT_EQ(afterHigh.back(), "Choose disk format of at least 2041 sectors\nto use this template.");
  for (const auto& box : run.log.boxes)
    if (box.isMessageBox) {
      EXPECT_EQ(box.caption, "Test error");
      EXPECT_NE(box.owner, host::HostWindow()) << "over the dialog, not the host window";
    }
  EXPECT_EQ(run.choice.format, 7u);
  EXPECT_STREQ(run.choice.templateName, "high.mbd");
  ASSERT_TRUE(workspace.loaded);

  // The image built from the loaded template on the chosen format.
  std::vector<uint8_t> image(bsdos::NewImageBytes(bsdos::DiskFormatOf(7), workspace.analysis));
  // 128 * 8 * 2 sectors of 1024 bytes.
  ASSERT_EQ(image.size(), 2097152u);
  ASSERT_TRUE(bsdos::BuildNewImage(workspace, run.choice, image.data()).ok());
  bsdos::Volume volume;
  EXPECT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  // The entry set in HighImage has to arrive in the new image, which shows that the template's FAT
  // was carried over up to its highest used sector.
  EXPECT_EQ(bsdos::FatEntryOf(volume, 2040), 0x8001);
  // An accepted template stays loaded after the dialog returns, because building the image reads
  // from it. Closing comes last and is the caller's task.
  EXPECT_TRUE(bsdos::CloseTemplate(workspace).ok());
}

TEST(NewImageDialog, TemplatesFolderMissingOrEmpty) {
  it::ScratchFolder scratch;
  TemplateWorkspace workspace;
  DialogRun missing;
  ShowDialog(missing, workspace, Choice(1, "gone.mbd"), scratch.Path("absent"), [](host::DialogDriver& d) {
    EXPECT_EQ(d.ListLines(kTemplates), std::vector<std::string>{"Empty template"});
    // The saved name gone.mbd is not in the list, so the selection falls back to the first line.
    EXPECT_EQ(d.ListSelection(kTemplates), 0);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(MessageTexts(missing.log).empty()) << "a missing folder is no error";

  std::string empty = scratch.Path("mbd_templates");
  CreateDirectoryA(empty.c_str(), nullptr);
  DialogRun none;
  ShowDialog(none, workspace, Choice(1), empty, [](host::DialogDriver& d) {
    EXPECT_EQ(d.ListLines(kTemplates), std::vector<std::string>{"Empty template"});
    // Format 1 needs no template, so an empty folder does not stop an image from being created.
    EXPECT_TRUE(d.Enabled(kCreateOnly));
    d.Click(IDCANCEL);
  });
  std::vector<std::string> texts = MessageTexts(none.log);
  ASSERT_EQ(texts.size(), 2u) << "the folder's path, then the system's text";
  EXPECT_EQ(texts[0], "Error reading directory contents:\n" + empty);
  // The wording of the system's message depends on the language of Windows, so only its presence
  // is checked.
  EXPECT_FALSE(texts[1].empty());
}

TEST(NewImageDialog, ATemplateAloneOrAFormatAloneBuildsItsImage) {
  TemplatesFolder templates;
  TemplateWorkspace workspace;
  DialogRun run;
  ShowDialog(run, workspace, Choice(0, "tree.mbd"), templates.folder,
                      [](host::DialogDriver& d) { EXPECT_TRUE(d.Click(kCreateOnly)); });
  ASSERT_EQ(run.result, kCreateOnly);
  ASSERT_TRUE(workspace.loaded);
  std::vector<uint8_t> tree = TreeImage();
  // Format 0 has no disk format, hence the null pointer, and the size then comes from the
  // template.
  std::vector<uint8_t> image(bsdos::NewImageBytes(nullptr, workspace.analysis));
  ASSERT_EQ(image.size(), tree.size());
  ASSERT_TRUE(bsdos::BuildNewImage(workspace, run.choice, image.data()).ok());
  // The comparison leaves out the first 1024 bytes. FAIL returns from the test, so only the first
  // differing byte is reported.
  for (size_t at = 1024; at < image.size(); ++at)
    if (image[at] != tree[at]) FAIL() << "byte " << at << " differs from the template";
  EXPECT_TRUE(bsdos::CloseTemplate(workspace).ok());

  NewImageChoice blank = Choice(5);
  std::vector<uint8_t> formatted(bsdos::NewImageBytes(bsdos::DiskFormatOf(5), workspace.analysis));
  ASSERT_TRUE(bsdos::BuildNewImage(workspace, blank, formatted.data()).ok());
  // Format 5 is 93 * 11 * 2 = 2046 sectors. The template has been closed by now, so the format
  // alone decides the size.
  EXPECT_EQ(formatted.size(), 2046u * 1024);
  NewImageChoice nothing = Choice(0);
  // Neither a format nor a template is named, which the dialog prevents by disabling its buttons;
  // the builder itself must refuse it as well.
  EXPECT_STREQ(bsdos::BuildNewImage(workspace, nothing, formatted.data()).text(), "Error 2344");
}

}  // namespace
