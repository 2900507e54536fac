// The dialog framework where it really runs: a dialog of this program's own
// resources shown modally over the host window from a worker thread, driven
// through window messages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/dialog.h"
#include "tests/integration/support.h"

namespace {

constexpr int kEdit = 901, kTabList = 902, kPlainList = 903;

// Fills the edit during OnInit, before it is ready: the EN_CHANGE that this
// sends must not be acted on.
class TestDialog : public Dialog<900> {
 public:
  int commandsBeforeReady = 0;
  int changesActedOn = 0;
  FontHandle lineFontBefore = nullptr;
  FontHandle lineFontAfterClose = nullptr;
  FontHandle bold = nullptr;
  struct {
    char field[8];
    char after[8];  // must stay untouched by a read into `field`
  } read = {{}, {'g', 'u', 'a', 'r', 'd', '!', '!', 0}};

  bool OnInit(uintptr_t, intptr_t) override {
    lineFontBefore = reinterpret_cast<FontHandle>(SendItem(kMessageLineId, WM_GETFONT, 0, 0));
    MakeMessageLineBold();
    bold = boldFont;
    SetItemText(kEdit, "filled while not ready");
    ready = true;
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND) return false;
    if (!ready) {
      ++commandsBeforeReady;
      return false;
    }
    int id = CommandId(wParam);
    if (id == kEdit && Notification(wParam) == EN_CHANGE) {
      ++changesActedOn;
      memset(read.field, 'x', sizeof read.field);  // stale bytes the read must clear
      ReadItemText(kEdit, read.field, sizeof read.field);
    } else if (id == IDOK || id == IDCANCEL) {
      CloseWith(id);
      lineFontAfterClose = reinterpret_cast<FontHandle>(SendItem(kMessageLineId, WM_GETFONT, 0, 0));
    }
    return true;
  }
};

intptr_t ShowOnWorker(DialogBase& dialog, const std::function<intptr_t()>& show, host::BoxLog& log) {
  intptr_t result = -7;
  host::CallResult call = host::RunOnWorker([&] { result = show(); }, log);
  EXPECT_FALSE(call.timedOut);
  EXPECT_FALSE(call.threadEnded);
  (void)dialog;
  return result;
}

TEST(DialogFramework, ModalOverTheHostWindowWithItsConventions) {
  TestDialog dialog;
  host::BoxLog log;
  bool driven = false;
  log.onDialog = [&](host::DialogDriver& driver) {
    driven = true;
    EXPECT_EQ(driver.Caption(), "Framework test");
    EXPECT_EQ(GetWindow(driver.window(), GW_OWNER), host::HostWindow()) << "owned by the host window";
    EXPECT_TRUE(driver.Bold(kMessageLineId));
    EXPECT_FALSE(driver.Bold(kEdit));
    // A text set by a program is longer than the field it is read into.
    driver.SetText(kEdit, "a text far longer than eight characters");
    EXPECT_TRUE(driver.Click(IDOK));
  };
  intptr_t result = ShowOnWorker(
      dialog, [&] { return dialog.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, log);
  ASSERT_TRUE(driven);
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(dialog.commandsBeforeReady, 1) << "the edit's change during OnInit reached the dialog";
  EXPECT_EQ(dialog.changesActedOn, 1) << "only the change made once ready is acted on";
  EXPECT_STREQ(dialog.read.field, "a text ");
  EXPECT_EQ(std::string(dialog.read.after), "guard!!");
  EXPECT_EQ(dialog.lineFontAfterClose, dialog.lineFontBefore) << "the message line gets its font back";
  EXPECT_EQ(dialog.boldFont, nullptr);
  LOGFONTW font;
  EXPECT_EQ(GetObjectW(reinterpret_cast<HFONT>(dialog.bold), sizeof font, &font), 0) << "bold font deleted";
  EXPECT_EQ(log.dialogsLeftOpen, 0);
}

// The pixels of a PNG written by the driver (stored deflate blocks, RGB).
std::vector<uint32_t> PngPixels(const std::vector<uint8_t>& file, uint32_t* width, uint32_t* height) {
  auto big32 = [&](size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  *width = big32(16);
  *height = big32(20);
  std::vector<uint8_t> raw;
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t length = big32(at);
    if (memcmp(&file[at + 4], "IDAT", 4) == 0) {
      size_t block = at + 8 + 2;  // after the zlib header
      while (block < at + 8 + length - 4) {
        bool last = file[block] & 1;
        size_t count = file[block + 1] | file[block + 2] << 8;
        raw.insert(raw.end(), file.begin() + block + 5, file.begin() + block + 5 + count);
        block += 5 + count;
        if (last) break;
      }
    }
    at += 12 + length;
  }
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < *height; ++y)
    for (uint32_t x = 0; x < *width; ++x) {
      size_t at = size_t{y} * (*width * 3 + 1) + 1 + x * 3;
      if (at + 2 < raw.size()) pixels.push_back(raw[at] << 16 | raw[at + 1] << 8 | raw[at + 2]);
    }
  return pixels;
}

TEST(DialogFramework, APictureShowsTheDialogAsDrawn) {
  it::ScratchFolder scratch;
  std::string path = scratch.Path("dialog.png");
  TestDialog dialog;
  host::BoxLog log;
  RECT frame = {};
  bool saved = false;
  log.onDialog = [&](host::DialogDriver& driver) {
    GetWindowRect(driver.window(), &frame);
    saved = driver.SavePicture(path);
    driver.Click(IDCANCEL);
  };
  ShowOnWorker(dialog, [&] { return dialog.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, log);
  ASSERT_TRUE(saved);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels = PngPixels(it::ReadFileBytes(path), &width, &height);
  EXPECT_EQ(width, uint32_t(frame.right - frame.left));
  EXPECT_EQ(height, uint32_t(frame.bottom - frame.top));
  ASSERT_EQ(pixels.size(), size_t{width} * height);
  std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 4u) << "caption, frame, text and controls, not an empty rectangle";
}

TEST(DialogFramework, CancelAndAMissingTemplateAreNotAcceptance) {
  TestDialog dialog;
  host::BoxLog log;
  log.onDialog = [](host::DialogDriver& driver) { EXPECT_TRUE(driver.Click(IDCANCEL)); };
  EXPECT_EQ(ShowOnWorker(dialog, [&] { return dialog.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, log),
            IDCANCEL);

  struct Missing : Dialog<977> {
    bool OnInit(uintptr_t, intptr_t) override { return true; }
    bool OnMessage(uint32_t, uintptr_t, intptr_t) override { return false; }
  } missing;
  host::BoxLog quiet;
  intptr_t result =
      ShowOnWorker(missing, [&] { return missing.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, quiet);
  EXPECT_LE(result, 0);
  EXPECT_TRUE(quiet.boxes.empty());
}

// OK opens a second dialog over this one, as an about box opens over a
// configuration dialog; the driver gets both.
TEST(DialogFramework, ADialogOpenedFromADialogIsDrivenToo) {
  struct Opener : Dialog<900> {
    intptr_t innerResult = -7;
    bool OnInit(uintptr_t, intptr_t) override {
      ready = true;
      return true;
    }
    bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
      if (message != WM_COMMAND || !ready) return false;
      if (CommandId(wParam) == IDOK) {
        TestDialog inner;
        innerResult = inner.Show(window, module);
        CloseWith(IDOK);
      }
      return true;
    }
  } opener;
  host::BoxLog log;
  std::vector<std::string> seen;
  int depth = 0;
  HWND outer = nullptr;
  log.onDialog = [&](host::DialogDriver& driver) {
    seen.push_back(std::to_string(++depth));
    if (depth == 1) {
      outer = driver.window();
      EXPECT_TRUE(driver.Click(IDOK));  // opens the inner dialog, driven below
    } else {
      EXPECT_EQ(GetWindow(driver.window(), GW_OWNER), outer) << "over the outer dialog";
      EXPECT_TRUE(driver.Click(IDCANCEL));
    }
  };
  intptr_t result =
      ShowOnWorker(opener, [&] { return opener.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, log);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(opener.innerResult, IDCANCEL);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(log.dialogsLeftOpen, 0);
}

// Runs `fill` on the dialog's lists, then FitListBoxExtent on `list`.
struct ExtentCase {
  int list;
  std::vector<std::string> lines;
};

TEST(DialogFramework, ListBoxExtentFitsTheLongestLine) {
  int border = GetSystemMetrics(SM_CXBORDER);
  struct Measured {
    bool fitted;
    int extent;
  };
  auto measure = [&](const ExtentCase& c) {
    Measured measured{false, -1};
    struct Lists : Dialog<900> {
      const ExtentCase* c;
      Measured* out;
      bool OnInit(uintptr_t, intptr_t) override {
        for (const std::string& line : c->lines)
          SendDlgItemMessageA(reinterpret_cast<HWND>(window), c->list, LB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(line.c_str()));
        out->fitted = FitListBoxExtent(Item(c->list));
        out->extent = static_cast<int>(SendItem(c->list, LB_GETHORIZONTALEXTENT, 0, 0));
        ready = true;
        return true;
      }
      bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        if (message != WM_COMMAND || !ready) return false;
        if (CommandId(wParam) == IDCANCEL) CloseWith(IDCANCEL);
        return true;
      }
    } dialog;
    dialog.c = &c;
    dialog.out = &measured;
    host::BoxLog log;
    log.onDialog = [](host::DialogDriver& driver) { driver.Click(IDCANCEL); };
    ShowOnWorker(dialog, [&] { return dialog.Show(host::HostWindow(), GetModuleHandleW(nullptr)); }, log);
    return measured;
  };

  Measured empty = measure({kPlainList, {}});
  EXPECT_TRUE(empty.fitted);
  EXPECT_EQ(empty.extent, 0);
  Measured blanks = measure({kPlainList, {"", "", ""}});
  EXPECT_TRUE(blanks.fitted);
  EXPECT_EQ(blanks.extent, 3 * border + 7);
  Measured shortLine = measure({kPlainList, {"", "W", ""}});
  Measured longLine = measure({kPlainList, {"W", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "WW"}});
  EXPECT_GT(shortLine.extent, blanks.extent);
  EXPECT_GT(longLine.extent, 40 * (shortLine.extent - blanks.extent) - 40) << "the longest line decides";
  Measured tabbed = measure({kTabList, {"name\tvalue", "x"}});
  EXPECT_TRUE(tabbed.fitted);
  EXPECT_GT(tabbed.extent, 3 * border + 6);
}

}  // namespace
