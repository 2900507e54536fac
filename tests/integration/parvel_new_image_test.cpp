// New disk images through the real 64-bit Parvel DLL: packing into a name that
// does not exist yet (or an empty file) shows the new-image dialog over the host
// window; what the user picks there is built, packed into or only created,
// remembered in Parvel.cfg and offered again; Cancel and refusals leave nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bsdos/new_image_ids.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/support.h"

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;

constexpr int kTemplates = IDC_NEW_IMAGE_TEMPLATES, kFormats = IDC_NEW_IMAGE_FORMATS;
constexpr int kCreateAndPack = IDC_NEW_IMAGE_CREATE_AND_PACK, kCreateOnly = IDC_NEW_IMAGE_CREATE_ONLY;

// Builds repeatable content from a seed. i * 7 alone repeats every 256 bytes, which would make
// each 1024-byte sector of a file alike; the i / 1000 term shifts the pattern, so sectors stored
// in the wrong order show up. With seed 1, byte 0 is 1, byte 1 is 8 and byte 1000 is 7002 mod 256
// = 90.
std::vector<uint8_t> Data(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + i / 1000);
  return data;
}

// A template with a directory tree and a file in it.
std::vector<uint8_t> TreeTemplate() {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "ROOT", 0);
  disk.AddDirectory(1, "GAMES", 0);
  MbdFile elite;
  elite.name = "ELITE";
  // 3000 bytes need three sectors of 1024, so a copied template has to carry over a chain and not
  // just one sector.
  elite.data = Data(3000, 5);
  disk.AddFile(1, elite);
  return disk.Build();
}

// Gives the exact settings line for a stored template name. The name is padded with zeros to 100
// bytes, so comparing lines also checks the padding; an empty name gives the all-zero field
// expected for "Empty template". The name must not be longer than the field.
std::string TemplateRecord(const std::string& name) {
  char field[100] = {};
  memcpy(field, name.data(), name.size());
  return it::ProfileRecord("NewImageTemplate", field, sizeof field);
}

// A copy of the plug-in with its templates folder and settings, and a source folder.
struct Parvel {
  // Settings lines go to the plug-in copy, so a test can start from a stored choice. The folders,
  // the template tree.mbd and the two source files are made here, before any Pack call needs them.
  explicit Parvel(const std::vector<std::string>& settings = {})
      : copy(folder.path(), IT_DLL("Parvel.wcx"), "Parvel", settings), src(folder.Path("src")),
        templates(folder.Path("mbd_templates")) {
    CreateDirectoryA(src.c_str(), nullptr);
    CreateDirectoryA(templates.c_str(), nullptr);
    it::WriteFileBytes(templates + "\\tree.mbd", TreeTemplate());
    // The two source files have different lengths, 2500 and 40000 bytes, because the tests tell
    // them apart by length when they check the packed content.
    it::WriteFileBytes(src + "\\one", Data(2500, 1));
    CreateDirectoryA((src + "\\dir").c_str(), nullptr);
    it::WriteFileBytes(src + "\\dir\\two", Data(40000, 2));
  }

  // PackFiles as the file manager calls it, the dialog driven by `drive`.
  int Pack(const std::string& image, const std::vector<std::string>& names, int flags,
           const std::function<void(host::DialogDriver&)>& drive) {
    // Names are relative to the source folder, which is passed with a trailing backslash, so
    // "dir\\two" means src\dir\two.
    host::PackRequest request;
    request.image = image;
    request.srcPath = src + "\\";
    request.names = names;
    request.flags = flags;
    // A fresh log and count for each call make Messages() and dialogs describe the latest Pack
    // only. The caption and owner keep their earlier values if no dialog appears.
    log = host::BoxLog();
    dialogs = 0;
    log.onDialog = [&](host::DialogDriver& d) {
      ++dialogs;
      // Caption and owner are read before the test drives the dialog, since pressing a button may
      // close the window they belong to.
      caption = d.Caption();
      owner = GetWindow(d.window(), GW_OWNER);
      drive(d);
    };
    host::CallOutcome outcome = host::Pack(copy.plugin(), request, log);
    // These checks hold for each Pack in the tests, whatever its result: the call came back by
    // itself, in time, and left no dialog behind.
    EXPECT_FALSE(outcome.call.threadEnded);
    EXPECT_FALSE(outcome.call.timedOut);
    EXPECT_EQ(log.dialogsLeftOpen, 0);
    return outcome.result;
  }

  // Picks the message boxes out of the log, which also holds entries of other kinds. It may be
  // called from inside a drive function, while Pack is still running, to see what has been shown
  // so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : log.boxes)
      if (box.isMessageBox) texts.push_back(box.text);
    return texts;
  }

  std::vector<std::string> Settings() const { return it::ReadLines(folder.Path("Parvel.cfg")); }

  // Declared first because copy, src and templates are initialised from it, and members are built
  // in declaration order. It is also destroyed last, after the plug-in copy that lives in it.
  it::ScratchFolder folder;
  it::PluginCopy copy;
  std::string src, templates;
  host::BoxLog log;
  int dialogs = 0;
  std::string caption;
  HWND owner = nullptr;
};

// Picks a format line and a template line by its text, then presses `button`.
std::function<void(host::DialogDriver&)> Choose(int format, const std::string& templ, int button) {
  // Captures by value, since the returned function runs later, inside Pack, when the arguments of
  // Choose may be gone.
  return [=](host::DialogDriver& d) {
    d.SelectListLine(kFormats, format);
    std::vector<std::string> lines = d.ListLines(kTemplates);
    // The template is found by its text because its line depends on which files lie in the
    // templates folder. If it is missing, the ASSERT leaves only this function, and no button is
    // pressed.
    auto at = std::find(lines.begin(), lines.end(), templ);
    ASSERT_NE(at, lines.end()) << templ;
    d.SelectListLine(kTemplates, int(at - lines.begin()));
    EXPECT_TRUE(d.Click(button));
  };
}

// Names come back padded with spaces, which are cut here; for an all-blank name find_last_not_of
// gives npos, npos + 1 wraps to 0 and the result is empty. Sorting makes the comparison
// independent of directory order, with capitals first: "ELITE" before "one".
std::vector<std::string> Names(const fixtures::MbdReading& reading) {
  std::vector<std::string> names;
  for (const auto& file : reading.files) names.push_back(file.name.substr(0, file.name.find_last_not_of(' ') + 1));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ParvelNewImage, CancelLeavesNoFileAndAnEmptyFileEmpty) {
  Parvel parvel;
  std::string missing = parvel.folder.Path("new.mbd");
  auto cancel = [](host::DialogDriver& d) { EXPECT_TRUE(d.Click(IDCANCEL)); };
  // Move mode is the stricter case: a cancelled call that still counted as packed would delete the
  // source file.
  EXPECT_EQ(parvel.Pack(missing, {"one"}, PK_PACK_MOVE_FILES, cancel), E_EABORTED);
  EXPECT_EQ(parvel.dialogs, 1);
  EXPECT_EQ(parvel.caption, "Parvel - Creating new image");
  EXPECT_EQ(parvel.owner, host::HostWindow()) << "over the file manager's window";
  EXPECT_FALSE(it::FileExists(missing));
  EXPECT_TRUE(it::FileExists(parvel.src + "\\one")) << "nothing was packed, nothing is moved";

  std::string empty = parvel.folder.Path("empty.mbd");
  // A file of zero length must lead to the same dialog as a missing one, but here Cancel has to
  // leave the file in place and still empty.
  it::WriteFileBytes(empty, {});
  EXPECT_EQ(parvel.Pack(empty, {"one"}, 0, cancel), E_EABORTED);
  EXPECT_TRUE(it::FileExists(empty));
  EXPECT_EQ(it::FileSize(empty), 0u);
  EXPECT_TRUE(parvel.Messages().empty());
  // Checked after both calls, which share one folder, so neither cancel may have written the
  // settings.
  EXPECT_FALSE(it::FileExists(parvel.folder.Path("Parvel.cfg"))) << "a cancelled choice is not stored";
}

TEST(ParvelNewImage, AFormatIsLaidOutPackedAndRemembered) {
  Parvel parvel;
  std::string image = parvel.folder.Path("new.mbd");
  EXPECT_EQ(parvel.Pack(image, {"one", "dir\\two"}, PK_PACK_SAVE_PATHS | PK_PACK_MOVE_FILES,
                        Choose(1, "Empty template", kCreateAndPack)),
            0);
  std::vector<uint8_t> bytes = it::ReadFileBytes(image);
  // 1847296 bytes are 1804 sectors of 1024. A wrong size ends the test here, before the image is
  // read as a disk.
  ASSERT_EQ(bytes.size(), 1847296u);
  fixtures::MbdReading reading = fixtures::ReadMbd(bytes);
  EXPECT_EQ(reading.problems, std::vector<std::string>{});
  EXPECT_EQ(Names(reading), (std::vector<std::string>{"one", "two"}));
  // Content is matched by stored length. A file of any other length than 2500 is compared with the
  // 40000-byte data, so a truncated file fails as well.
  for (const auto& file : reading.files)
    EXPECT_EQ(file.data, file.dataLength == 2500 ? Data(2500, 1) : Data(40000, 2));
  EXPECT_FALSE(it::FileExists(parvel.src + "\\one")) << "moved once the image was written";
  std::vector<std::string> settings = parvel.Settings();
  EXPECT_NE(std::find(settings.begin(), settings.end(), "NewImageFormat=1"), settings.end());
  // "Empty template" is stored as an empty name, not as the text shown in the list.
  EXPECT_NE(std::find(settings.begin(), settings.end(), TemplateRecord("")), settings.end());

  // The next new image offers the stored choice, and gets its own identity.
  std::string second = parvel.folder.Path("second.mbd");
  int offeredFormat = -1;
  // No names are passed and nothing is selected in the dialog; its opening selection is noted and
  // then accepted with "Create only".
  EXPECT_EQ(parvel.Pack(second, {}, 0,
                        [&](host::DialogDriver& d) {
                          offeredFormat = d.ListSelection(kFormats);
                          EXPECT_TRUE(d.Click(kCreateOnly));
                        }),
            0);
  EXPECT_EQ(offeredFormat, 1);
  std::vector<uint8_t> again = it::ReadFileBytes(second);
  // Must be an ASSERT: the ranges compared next need at least 0x60 bytes in both images.
  ASSERT_EQ(again.size(), bytes.size());
  EXPECT_NE(std::vector<uint8_t>(bytes.begin() + 0x40, bytes.begin() + 0x60),
            std::vector<uint8_t>(again.begin() + 0x40, again.begin() + 0x60));
}

TEST(ParvelNewImage, ATemplateAloneOrOnAFormatKeepsItsTree) {
  char name[100] = "tree.mbd";
  // Starts with format 0 and tree.mbd already stored, so the dialog should open with both
  // preselected and the drive function below only has to confirm.
  Parvel parvel({"NewImageFormat=0", it::ProfileRecord("NewImageTemplate", name, sizeof name)});
  std::vector<uint8_t> templ = TreeTemplate();

  // Alone, "Create only", in move mode: the template's image, no source moved.
  std::string alone = parvel.folder.Path("alone.mbd");
  int offeredTemplate = -1;
  std::string offeredName;
  EXPECT_EQ(parvel.Pack(alone, {"one"}, PK_PACK_MOVE_FILES,
                        [&](host::DialogDriver& d) {
                          offeredTemplate = d.ListSelection(kTemplates);
                          // The selection is a line number, so the name is looked up in the list
                          // itself.
                          offeredName = d.ListLines(kTemplates)[offeredTemplate];
                          EXPECT_EQ(d.ListSelection(kFormats), 0);
                          EXPECT_TRUE(d.Click(kCreateOnly));
                        }),
            0);
  EXPECT_EQ(offeredName, "tree.mbd");
  std::vector<uint8_t> bytes = it::ReadFileBytes(alone);
  ASSERT_EQ(bytes.size(), templ.size());
  EXPECT_EQ(Names(fixtures::ReadMbd(bytes)), Names(fixtures::ReadMbd(templ)));
  EXPECT_TRUE(it::FileExists(parvel.src + "\\one")) << "Create only moves nothing";

  // On a 2 MiB format, packed into: the tree, the new file, the rest free.
  std::string onFormat = parvel.folder.Path("big.mbd");
  EXPECT_EQ(parvel.Pack(onFormat, {"one"}, 0, Choose(7, "tree.mbd", kCreateAndPack)), 0);
  bytes = it::ReadFileBytes(onFormat);
  ASSERT_EQ(bytes.size(), 2097152u);
  fixtures::MbdReading reading = fixtures::ReadMbd(bytes);
  EXPECT_EQ(reading.problems, std::vector<std::string>{});
  EXPECT_EQ(Names(reading), (std::vector<std::string>{"ELITE", "one"}));
  // Ends the test if directory 1 is missing, because the next line dereferences the pointer. Only
  // the first five characters are compared there, so name padding does not matter.
  ASSERT_NE(reading.Directory(1), nullptr);
  EXPECT_EQ(reading.Directory(1)->name.substr(0, 5), "GAMES");
  std::vector<std::string> settings = parvel.Settings();
  // The stored format was 0 at the start of this test, so finding 7 shows that the new choice
  // replaced it.
  EXPECT_NE(std::find(settings.begin(), settings.end(), "NewImageFormat=7"), settings.end());
  EXPECT_NE(std::find(settings.begin(), settings.end(), TemplateRecord("tree.mbd")), settings.end());
}

// Row 8, double density: listed last, laid out with its FAT of two sectors,
// packed into, remembered and offered again; a double-density template alone
// and on a larger format; a template whose FAT is longer than the format's.
TEST(ParvelNewImage, TheDoubleDensityFormatAndDoubleDensityTemplates) {
  Parvel parvel;
  MbdBuilder dd(fixtures::kFormat80x5x2);
  dd.AddDirectory(0, "ROOT", 0);
  dd.AddFile(0, MbdFile{"README", Data(1500, 9)});
  const std::vector<uint8_t> ddTemplate = dd.Build();
  // Has to be in the folder before the calls below that pick dd.mbd by name. The first call picks
  // "Empty template" by text, so the extra line does not disturb it.
  it::WriteFileBytes(parvel.templates + "\\dd.mbd", ddTemplate);

  std::string image = parvel.folder.Path("new.mbd");
  std::vector<std::string> formats;
  EXPECT_EQ(parvel.Pack(image, {"one", "dir\\two"}, PK_PACK_SAVE_PATHS,
                        [&](host::DialogDriver& d) {
                          formats = d.ListLines(kFormats);
                          Choose(8, "Empty template", kCreateAndPack)(d);
                        }),
            0);
  ASSERT_EQ(formats.size(), 9u);
  EXPECT_EQ(formats[8], "80x5x2 (DD)");
  std::vector<uint8_t> bytes = it::ReadFileBytes(image);
  ASSERT_EQ(bytes.size(), 819200u);
  fixtures::MbdReading reading = fixtures::ReadMbd(bytes);
  EXPECT_EQ(reading.problems, std::vector<std::string>{});
  EXPECT_EQ(reading.fatSectors, 2u);
  // 819200 bytes / 1024 = 800 sectors.
  EXPECT_EQ(reading.endMark, 800u);
  EXPECT_EQ(Names(reading), (std::vector<std::string>{"one", "two"}));
  for (const auto& file : reading.files)
    EXPECT_EQ(file.data, file.dataLength == 2500 ? Data(2500, 1) : Data(40000, 2));
  std::vector<std::string> settings = parvel.Settings();
  EXPECT_NE(std::find(settings.begin(), settings.end(), "NewImageFormat=8"), settings.end());

  // A plug-in loaded with the stored choice offers it.
  Parvel again({"NewImageFormat=8"});
  int offered = -1;
  EXPECT_EQ(again.Pack(again.folder.Path("again.mbd"), {}, 0,
                       [&](host::DialogDriver& d) {
                         offered = d.ListSelection(kFormats);
                         EXPECT_TRUE(d.Click(IDCANCEL));
                       }),
            E_EABORTED);
  EXPECT_EQ(offered, 8);

  // Format 0 takes the template's size, format 8 is the same size, and format 1 is a larger disk
  // on which the FAT must still be the template's two sectors.
  struct Case {
    int format;
    uint32_t bytes;
  } cases[] = {{0, 819200}, {8, 819200}, {1, 1847296}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A separate name per case (dd0.mbd, dd8.mbd, dd1.mbd) keeps each image new, so the dialog
    // appears each time. The source file "one" is still there for each pass because no call in
    // this test moves files.
    std::string made = parvel.folder.Path("dd" + std::to_string(c.format) + ".mbd");
    EXPECT_EQ(parvel.Pack(made, {"one"}, 0, Choose(c.format, "dd.mbd", kCreateAndPack)), 0);
    EXPECT_EQ(parvel.Messages(), std::vector<std::string>{});
    bytes = it::ReadFileBytes(made);
    ASSERT_EQ(bytes.size(), c.bytes);
    reading = fixtures::ReadMbd(bytes);
    EXPECT_EQ(reading.problems, std::vector<std::string>{});
    EXPECT_EQ(reading.fatSectors, 2u) << "the template's FAT";
    EXPECT_EQ(Names(reading), (std::vector<std::string>{"README", "one"}));
  }

  // The high-density template's FAT of four sectors needs a disk of 1537 at least.
  std::vector<std::string> whileOpen;
  EXPECT_EQ(parvel.Pack(parvel.folder.Path("small.mbd"), {"one"}, 0,
                        [&](host::DialogDriver& d) {
                          // Format 8 has 800 sectors, fewer than the 1537 this template needs, so
                          // the click is refused and the dialog stays open.
                          Choose(8, "tree.mbd", kCreateAndPack)(d);
                          // Copied between the refused click and Cancel, which shows that both
                          // boxes came from the click.
                          whileOpen = parvel.Messages();
                          EXPECT_TRUE(d.Click(IDCANCEL));
                        }),
            E_EABORTED);
  EXPECT_EQ(whileOpen, (std::vector<std::string>{"Error opening template image.",
                                                 "Choose disk format of at least 1537 sectors\nto use this template."}));
  EXPECT_FALSE(it::FileExists(parvel.folder.Path("small.mbd")));
}

TEST(ParvelNewImage, AnUnusableTemplateKeepsTheDialogOpen) {
  Parvel parvel;
  std::vector<uint8_t> broken = TreeTemplate();
  // Flips one bit of byte 1 in sector 2 (offset 2049). XOR with a non-zero value always changes
  // the byte, so the stored checksum cannot stay as it was.
  broken[2 * 1024 + 1] ^= 0x40;  // its FAT checksum
  it::WriteFileBytes(parvel.templates + "\\broken.mbd", broken);
  std::string image = parvel.folder.Path("new.mbd");
  std::vector<std::string> whileOpen;
  EXPECT_EQ(parvel.Pack(image, {"one"}, 0,
                        [&](host::DialogDriver& d) {
                          Choose(1, "broken.mbd", kCreateAndPack)(d);
                          whileOpen = parvel.Messages();
                          // The refusal must return to the same dialog, which then still accepts
                          // Cancel; without that click the call would not end.
                          EXPECT_TRUE(IsWindowVisible(d.window()));
                          EXPECT_TRUE(d.Click(IDCANCEL));
                        }),
            E_EABORTED);
  // One box only: the second text, about the disk size, belongs to a template that is readable but
  // too large for the format.
  EXPECT_EQ(whileOpen, std::vector<std::string>{"Error opening template image."});
  EXPECT_FALSE(it::FileExists(image));
}

}  // namespace
