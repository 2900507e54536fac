// The dialog layer's Windows back end where it really runs: a dialog of this
// program's own resources, driven by a DialogLogic, shown modally over the host
// window from a worker thread and driven through window messages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/dialog_logic.h"
#include "tests/integration/support.h"

namespace {

constexpr int kTemplate = 900, kMissingTemplate = 977;
constexpr int kEdit = 901, kTabList = 902, kPlainList = 903;

// What the window procedures of this thread are sent: the logic cannot see
// the notices the back end keeps from it, so they are counted here.
thread_local int gCommandsSent = 0;
thread_local HWND gCommandWindow = nullptr;

LRESULT CALLBACK CountCommands(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message->message == WM_COMMAND) {
    ++gCommandsSent;
    gCommandWindow = message->hwnd;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HFONT FontOf(HWND dialog, int id) { return reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, id, WM_GETFONT, 0, 0)); }

// Fills the edit while the dialog opens: the EN_CHANGE that this sends must
// not reach the logic. The message line is bold, and gets its font back when
// the dialog closes.
class TestLogic : public DialogLogic {
 public:
  int commandsWhileFilling = 0;  // sent to the dialog while Init filled it
  int changesActedOn = 0;
  HWND dialog = nullptr;
  HFONT dialogFont = nullptr;
  HFONT bold = nullptr;
  HFONT lineFontAfterClose = nullptr;
  size_t wholeLength = 0;
  struct {
    char field[8];
    char after[8];  // must stay untouched by a read into `field`
  } read = {{}, {'g', 'u', 'a', 'r', 'd', '!', '!', 0}};

  bool BoldMessageLine() const override { return true; }

  void Init(DialogControls& c) override {
    gCommandsSent = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountCommands, nullptr, GetCurrentThreadId());
    c.SetText(kEdit, "filled while not ready");
    UnhookWindowsHookEx(hook);
    commandsWhileFilling = gCommandsSent;
    dialog = gCommandWindow;
    dialogFont = FontOf(dialog, kEdit);
    bold = FontOf(dialog, kMessageLineId);
  }

  void Command(DialogControls& c, int id, DialogNotice notice) override {
    if (id == kEdit && notice == DialogNotice::Changed) {
      ++changesActedOn;
      memset(read.field, 'x', sizeof read.field);  // stale bytes the read must clear
      wholeLength = c.ReadText(kEdit, read.field, sizeof read.field);
    } else if (id == kDialogOk || id == kDialogCancel) {
      c.Close(id);
      lineFontAfterClose = FontOf(dialog, kMessageLineId);
    }
  }
};

// Ends with OK or Cancel, and does nothing else.
class PlainLogic : public DialogLogic {
 public:
  void Init(DialogControls&) override {}
  void Command(DialogControls& c, int id, DialogNotice) override {
    if (id == kDialogOk || id == kDialogCancel) c.Close(id);
  }
};

intptr_t ShowOnWorker(int templateId, DialogLogic& logic, host::BoxLog& log) {
  intptr_t result = -7;
  host::CallResult call = host::RunOnWorker(
      [&] { result = ShowDialog(templateId, logic, host::HostWindow(), GetModuleHandleW(nullptr)); }, log);
  EXPECT_FALSE(call.timedOut);
  EXPECT_FALSE(call.threadEnded);
  return result;
}

TEST(DialogFramework, ModalOverTheHostWindowWithItsConventions) {
  TestLogic logic;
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
  intptr_t result = ShowOnWorker(kTemplate, logic, log);
  ASSERT_TRUE(driven);
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(logic.commandsWhileFilling, 1) << "the edit's change while the dialog opened reached the dialog";
  EXPECT_EQ(logic.changesActedOn, 1) << "only the change made once the dialog is open reaches the logic";
  EXPECT_STREQ(logic.read.field, "a text ");
  EXPECT_EQ(std::string(logic.read.after), "guard!!");
  EXPECT_EQ(logic.wholeLength, strlen("a text far longer than eight characters")) << "the whole length told";
  EXPECT_NE(logic.bold, logic.dialogFont);
  EXPECT_EQ(logic.lineFontAfterClose, logic.dialogFont) << "the message line gets its font back";
  LOGFONTW font;
  EXPECT_EQ(GetObjectW(logic.bold, sizeof font, &font), 0) << "bold font deleted";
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
  TestLogic logic;
  host::BoxLog log;
  RECT frame = {};
  bool saved = false;
  log.onDialog = [&](host::DialogDriver& driver) {
    GetWindowRect(driver.window(), &frame);
    saved = driver.SavePicture(path);
    driver.Click(IDCANCEL);
  };
  ShowOnWorker(kTemplate, logic, log);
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
  TestLogic logic;
  host::BoxLog log;
  log.onDialog = [](host::DialogDriver& driver) { EXPECT_TRUE(driver.Click(IDCANCEL)); };
  EXPECT_EQ(ShowOnWorker(kTemplate, logic, log), IDCANCEL);

  PlainLogic missing;
  host::BoxLog quiet;
  EXPECT_LE(ShowOnWorker(kMissingTemplate, missing, quiet), 0);
  EXPECT_TRUE(quiet.boxes.empty());
}

// OK opens a second dialog over this one, as an about box opens over a
// configuration dialog; the driver gets both.
TEST(DialogFramework, ADialogOpenedFromADialogIsDrivenToo) {
  struct Opener : PlainLogic {
    intptr_t innerResult = -7;
    void Command(DialogControls& c, int id, DialogNotice notice) override {
      if (id == kDialogOk) {
        TestLogic inner;
        innerResult = c.Nested(kTemplate, inner);
      }
      PlainLogic::Command(c, id, notice);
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
  intptr_t result = ShowOnWorker(kTemplate, opener, log);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(opener.innerResult, IDCANCEL);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(log.dialogsLeftOpen, 0);
}

// The lines of `list`, then FitListWidth on it.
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
    struct Lists : PlainLogic {
      const ExtentCase* c;
      Measured* out;
      void Init(DialogControls& controls) override {
        for (const std::string& line : c->lines) controls.ListAdd(c->list, line.c_str());
        out->fitted = controls.FitListWidth(c->list);
      }
    } logic;
    logic.c = &c;
    logic.out = &measured;
    host::BoxLog log;
    log.onDialog = [&](host::DialogDriver& driver) {
      measured.extent = static_cast<int>(SendDlgItemMessageW(driver.window(), c.list, LB_GETHORIZONTALEXTENT, 0, 0));
      driver.Click(IDCANCEL);
    };
    ShowOnWorker(kTemplate, logic, log);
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
