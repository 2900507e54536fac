// Lumeck's start-up and settings on real settings files, through copies of the
// real DLL loaded as the file manager loads them: what a stored value makes the
// new-image dialog offer, what a confirmed dialog stores, the plug-in path at
// its limit, and the configuration dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "lumeck_wcx/lumeck_ids.h"
#include "tests/integration/lumeck_images.h"
#include "tests/integration/support.h"

namespace {

constexpr int kCount = IDC_NEW_DISK_COUNT, kSize = IDC_NEW_IMAGE_SIZE, kFill = IDC_NEW_FILL_FROM_TEMPLATE,
              kTemplate = IDC_NEW_TEMPLATE_PATH;
const char kDll[] = IT_DLL("Lumeck.wcx");

using lumeck_it::TemplatePathField;
using lumeck_it::TemplatePathLine;

// What the new-image dialog offers, read by packing into a new image and
// answering with `answer` (Cancel when none).
struct Offer {
  std::string count, size, path;
  bool fill = false;
  int result = -1;
};

// Packs into an image that does not exist yet, which brings up the new-image dialog. The fields
// are copied before `answer` runs, so the returned Offer holds what the dialog opened with and not
// what the answer typed; only `result` reflects the answer.
Offer Ask(const it::PluginCopy& lumeck, const std::string& image,
          std::function<void(host::DialogDriver&)> answer = nullptr) {
  Offer offer;
  host::BoxLog log;
  // The handler runs inside host::Pack below and writes to `offer` by reference, so both locals
  // have to live until that call returns.
  log.onDialog = [&](host::DialogDriver& d) {
    offer.count = d.Text(kCount);
    offer.size = d.Text(kSize);
    offer.path = d.Text(kTemplate);
    offer.fill = d.Checked(kFill);
    if (answer)
      answer(d);
    else
      d.Click(IDCANCEL);
  };
  host::PackRequest request;
  request.image = image;
  request.srcPath = "C:\\";
  // Nothing here creates these two sources. The path limit test still expects result 0 with them,
  // so their absence does not stop a new image from being made.
  request.names = {"a", "b"};
  offer.result = host::Pack(lumeck.plugin(), request, log).result;
  EXPECT_EQ(log.dialogsLeftOpen, 0);
  return offer;
}

// Every call uses a fresh folder and a fresh copy of the DLL, because settings are taken up at
// load: a copy reused between cases would still hold the values of the previous one.
Offer OfferFrom(const std::vector<std::string>& lines) {
  it::ScratchFolder folder;
  it::PluginCopy lumeck(folder.path(), kDll, "Lumeck", lines);
  // A value that is ignored is ignored silently, without a message at load.
  EXPECT_TRUE(lumeck.loadLog().boxes.empty());
  return Ask(lumeck, folder.Path("new.mbh"));
}

TEST(LumeckSettings, StoredValuesOutsideTheirRangeAreIgnored) {
  // The accepted range is 1 to 1,000,000,000, both ends included, and anything else gives the
  // default of 125. The size shown is the count times 2 MB, so 40 gives 80 MB. Two cases would
  // land in range if cut to 32 bits: 4294967297 - 4294967296 = 1, and 5000000000 - 4294967296 =
  // 705032704.
  struct Case {
    std::vector<std::string> lines;
    const char* count;
    const char* size;
    std::string path;
  } cases[] = {
      {{}, "125", "250 MB", ""},
      {{"NewImage_DiskCount=40"}, "40", "80 MB", ""},
      {{"NewImage_DiskCount=1000000000"}, "1000000000", "2 000 000 000 MB", ""},
      {{"NewImage_DiskCount=0"}, "125", "250 MB", ""},
      {{"NewImage_DiskCount=1000000001"}, "125", "250 MB", ""},
      {{"NewImage_DiskCount=-5"}, "125", "250 MB", ""},
      {{"NewImage_DiskCount=4294967297"}, "125", "250 MB", ""},  // not 1
      {{"NewImage_DiskCount=5000000000"}, "125", "250 MB", ""},  // not 705,032,704
      {{"NewImage_DiskCount=many"}, "125", "250 MB", ""},
      {{TemplatePathLine("D:\\images\\blank.mbd")}, "125", "250 MB", "D:\\images\\blank.mbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "(no file)" : c.lines[0]);
    Offer offer = OfferFrom(c.lines);
    EXPECT_EQ(offer.count, c.count);
    EXPECT_EQ(offer.size, c.size);
    EXPECT_EQ(offer.path, c.path);
    EXPECT_FALSE(offer.fill);
    EXPECT_EQ(offer.result, E_EABORTED);
  }
  // A template record whose checksum or size is wrong is ignored.
  std::string damaged = TemplatePathLine("D:\\x.mbd");
  // A '0' becomes '1' and anything else becomes '0', so the record is certain to differ in exactly
  // one character.
  damaged.back() = damaged.back() == '0' ? '1' : '0';
  EXPECT_EQ(OfferFrom({damaged}).path, "");
  std::vector<uint8_t> shorter = TemplatePathField("D:\\x.mbd");
  shorter.resize(518);
  // The record is built from the shortened buffer and its new length, so this case is about the
  // size, while the one above spoils a finished record.
  EXPECT_EQ(OfferFrom({it::ProfileRecord("NewImage_LastMbdTemplate", shorter.data(), shorter.size())}).path, "");
}

TEST(LumeckSettings, AConfirmedImageStoresItsAnswersForTheNextLoad) {
  it::ScratchFolder folder;
  // 3 + 252 + 4 = 259, the longest template path that is stored whole.
  std::string path259 = "C:\\" + std::string(252, 't') + ".mbd";  // 259 characters
  ASSERT_EQ(path259.size(), 259u);
  {
    // The inner block ends this copy's lifetime before the settings are read back and the next
    // copy is loaded, so the second dialog can only know the values through Lumeck.cfg.
    it::PluginCopy lumeck(folder.path(), kDll);
    // The template does not exist, so no image is made; the answers stand.
    Offer first = Ask(lumeck, folder.Path("a.mbh"), [&](host::DialogDriver& d) {
      d.SetText(kCount, "40");
      // The box starts unticked, so one click turns filling on; that is what makes the missing
      // template matter and the pack end with E_EOPEN.
      d.Click(kFill);
      d.SetText(kTemplate, path259);
      EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(first.result, E_EOPEN);
    EXPECT_FALSE(it::FileExists(folder.Path("a.mbh")));
  }
  EXPECT_EQ(it::ReadLines(folder.Path("Lumeck.cfg")),
            (std::vector<std::string>{"[Lumeck]", "NewImage_DiskCount=40", TemplatePathLine(path259)}));
  {
    it::PluginCopy lumeck(folder.path(), kDll);
    Offer again = Ask(lumeck, folder.Path("b.mbh"), [&](host::DialogDriver& d) {
      // Longer than the field: what is stored is its first 259 characters.
      d.Click(kFill);
      // 262 characters are typed. Cut to 259 they equal the path already stored, so the template
      // line of the file must come out the same as before.
      d.SetText(kTemplate, path259 + "xyz");
      d.Click(IDOK);
    });
    EXPECT_EQ(again.count, "40");
    EXPECT_EQ(again.path, path259);
    EXPECT_FALSE(again.fill);  // never stored
  }
  EXPECT_EQ(it::ReadLines(folder.Path("Lumeck.cfg"))[2], TemplatePathLine(path259));
}

TEST(LumeckSettings, APluginPathAtTheLimitKeepsTheDefaultsAndSavesNothing) {
  // The plug-in's path (folder, "\", its file name) and "Lumeck.cfg": 260
  // characters are fine, 261 are too many.
  for (size_t total : {260u, 261u}) {
    SCOPED_TRACE(total);
    it::ScratchFolder scratch;
    // Solves folder + 1 + DLL name + "Lumeck.cfg" = total for the folder. The sum counts the DLL's
    // name as well as the settings name, so the limit is reached while the settings path itself is
    // still shorter than `total`.
    std::string folder = it::FolderOfLength(scratch, total - strlen("Lumeck.cfg") - 1 - strlen(kDll));
    // Written before the DLL is loaded, with a count that differs from the default, so 9 in the
    // dialog proves the file was read and 125 proves it was not.
    it::WriteSettingsFile(folder + "\\Lumeck.cfg", "Lumeck", {"NewImage_DiskCount=9"});
    it::PluginCopy lumeck(folder, kDll);
    const std::vector<host::CaughtBox>& boxes = lumeck.loadLog().boxes;
    std::string settings = folder + "\\Lumeck.cfg";
    if (total == 260) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(Ask(lumeck, scratch.Path("a.mbh")).count, "9");
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Lumeck error");
    EXPECT_EQ(boxes[0].text, "Path of plugin DLL is too long.");
    // Confirming with 2 makes a real image, so the plug-in still works past the limit. A save
    // would have turned the stored 9 into 2, which the last check rules out.
    Offer offer = Ask(lumeck, scratch.Path("b.mbh"), [](host::DialogDriver& d) {
      d.SetText(kCount, "2");
      d.Click(IDOK);
    });
    EXPECT_EQ(offer.count, "125");  // the defaults, not the file
    EXPECT_EQ(offer.result, 0);
    EXPECT_EQ(it::ReadLines(settings), (std::vector<std::string>{"[Lumeck]", "NewImage_DiskCount=9"}));
  }
}

TEST(LumeckConfigure, TheDialogSaysWhatTheSettingsFileIsAndStoresNothing) {
  it::ScratchFolder folder;
  it::PluginCopy lumeck(folder.path(), kDll);
  for (int close : {IDOK, IDCANCEL}) {
    host::BoxLog log;
    // Expectations inside the handler prove nothing if it is not called, so the flag is checked
    // afterwards.
    bool shown = false;
    log.onDialog = [&](host::DialogDriver& d) {
      shown = true;
      EXPECT_EQ(d.Caption(), "Lumeck config");
      EXPECT_NE(d.Text(IDC_CONFIG_ABOUT).find("Lumeck 1.0.0 ("), std::string::npos) << d.Text(IDC_CONFIG_ABOUT);
      EXPECT_EQ(d.Text(IDC_CONFIG_SETTINGS_PATH), folder.Path("Lumeck.cfg"));
      EXPECT_FALSE(d.Visible(IDC_MESSAGE_LINE));
      EXPECT_TRUE(d.Enabled(IDOK));
      bool noOptions = false;
      for (const std::string& line : d.Describe())
        noOptions |= line.find("Currently there are no options.") != std::string::npos;
      EXPECT_TRUE(noOptions);
      if (close == IDOK)
        EXPECT_TRUE(d.Click(IDOK));
      else
        d.Command(IDCANCEL, BN_CLICKED);  // Esc
    };
    host::RunHere([&] { lumeck.plugin().ConfigurePacker(host::HostWindow(), lumeck.module()); }, log);
    EXPECT_TRUE(shown);
    EXPECT_EQ(log.dialogsLeftOpen, 0);
    // The log records the dialog itself as a box, so the one entry is the dialog and no message
    // box came with it.
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_FALSE(log.boxes[0].isMessageBox);
    EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
  }
  // The path is displayed although no such file exists, and neither OK nor Esc creates it.
  EXPECT_FALSE(it::FileExists(folder.Path("Lumeck.cfg")));
}

}  // namespace
