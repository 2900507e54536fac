// The Vidok viewer through its real DLL, called as the file manager's lister
// calls it: on the thread that owns the lister's window. What it shows is read
// back as a user would get it: the listing through select all and copy (and
// the text control), the screen as a picture of the window, compared pixel by
// pixel with the core's decoding at the scale the viewer chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/trdos_file.h"
#include "tests/integration/support.h"
#include "tests/unit/vidok_fixture.h"
#include "tools/host/wlx_session.h"
#include "vidok_wlx/document.h"
#include "vidok_wlx/lister.h"
#include "vidok_wlx/screen.h"

namespace {

using vidok_fixture::Bytes;
using vidok_fixture::Cat;
using vidok_fixture::Int;
using vidok_fixture::Line;
using vidok_fixture::Text;

const host::WlxPlugin& Vidok() {
  static std::unique_ptr<host::WlxPlugin> plugin = [] {
    auto loaded = std::make_unique<host::WlxPlugin>();
    std::string error;
    if (!loaded->Load(host::FromUtf8(it::BinFolder() + "\\" IT_DLL("Vidok.wlx")), &error)) ADD_FAILURE() << error;
    return loaded;
  }();
  return *plugin;
}

constexpr uint8_t kPrint = 0xF5, kRem = 0xEA, kLet = 0xF1, kGoTo = 0xEC;

// 10 REM hello World / 20 PRINT "HELLO world" / 30 LET score=10 /
// 40 PRINT score;"scores" / 50 GO TO 20
Bytes Program() {
  return Cat({Line(10, Cat({{kRem}, Text("hello World")})), Line(20, Cat({{kPrint}, Text("\"HELLO world\"")})),
              Line(30, Cat({{kLet}, Text("score="), Int(10)})),
              Line(40, Cat({{kPrint}, Text("score;\"scores\"")})), Line(50, Cat({{kGoTo}, Int(20)}))});
}

// A TR-DOS program: the lines, then the autostart trailer (line 10).
Bytes TrdosProgram() { return Cat({Program(), {0x80, 0xAA, 10, 0}}); }

// Every attribute there is (FLASH and BRIGHT among them) over a bitmap of
// stripes and dots; the first cell BRIGHT red INK on blue PAPER.
Bytes Screen(uint8_t seed) {
  Bytes screen(6912);
  uint32_t state = 0x12345u + seed;
  for (size_t k = 0; k < 6144; ++k) {
    state = state * 1103515245u + 12345u;
    screen[k] = uint8_t(state >> 16);
  }
  for (size_t k = 0; k < 768; ++k) screen[6144 + k] = uint8_t(k * 37 + seed);
  screen[0] = 0xF0;                  // pixel row 0 of cell (0, 0): four INK, four PAPER
  screen[6144] = 0x40 | (1 << 3) | 2;  // BRIGHT, PAPER blue, INK red
  return screen;
}

// The Parvel-form name of code of `length` bytes loaded at `start`.
std::string ParvelCodeName(const std::string& name, int length, int start) {
  char numbers[64];
  snprintf(numbers, sizeof numbers, "%04X %04X 8000 0000 FF 00", length, start);
  return name + ".3        " + numbers;
}

std::string Write(const it::ScratchFolder& folder, const std::string& name, const Bytes& bytes) {
  std::string path = folder.Path(name);
  it::WriteFileBytes(path, bytes);
  return path;
}

// What the core makes of a file: the viewer must show exactly this.
struct Expected {
  vidok::Document document;
  explicit Expected(const std::string& path) {
    std::wstring wide = host::FromUtf8(path);
    EXPECT_TRUE(document.Load(reinterpret_cast<const char16_t*>(wide.c_str()), vidok::LineEnds::CrLf).ok()) << path;
  }
  std::string Text() const { return std::string(document.Text(), document.TextLength()); }
};

// The screen as the viewer must draw it in a client area of `width` x `height`.
host::Picture ExpectedPicture(const vidok::Document& document, int width, int height, int flags) {
  vidok::Placement place = vidok::PlaceScreen(width, height, flags);
  vidok::RgbImage picture;
  EXPECT_TRUE(picture.Make(document.Indices(), place.factor).ok());
  host::Picture expected;
  expected.width = width;
  expected.height = height;
  expected.pixels.assign(size_t(width) * height, vidok::kCanvasColour);
  for (uint32_t y = 0; y < place.height; ++y)
    for (uint32_t x = 0; x < place.width; ++x) {
      int64_t tx = place.left + int64_t(x), ty = place.top + int64_t(y);
      if (tx < width && ty < height) expected.pixels[size_t(ty) * width + tx] = picture.Pixels()[y * place.width + x];
    }
  return expected;
}

// The first differing pixel of two pictures, or "" when they are equal.
std::string Difference(const host::Picture& shown, const host::Picture& expected) {
  if (shown.width != expected.width || shown.height != expected.height)
    return "size " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (shown.At(x, y) != expected.At(x, y)) {
        char text[96];
        snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y, shown.At(x, y), expected.At(x, y));
        return text;
      }
  return "";
}

// One lister window with the viewer in it, closed again at the end.
class Shown {
 public:
  Shown(const std::string& file, int flags, int width = 640, int height = 480) : lister_(width, height) {
    host::BoxLog log;
    host::RunHere([&] { window_ = Vidok().Open(lister_.window(), file, flags); }, log);
    EXPECT_TRUE(log.boxes.empty());
    lister_.Hold(window_);
    host::PumpMessages(50);
  }
  ~Shown() {
    if (window_ != nullptr && IsWindow(window_)) Vidok().ListCloseWindow(window_);
  }
  HWND window() const { return window_; }
  host::ListerWindow& lister() { return lister_; }
  HWND Edit() const { return FindWindowExW(window_, nullptr, L"EDIT", nullptr); }
  int Command(int command, int parameter = 0) const { return Vidok().ListSendCommand(window_, command, parameter); }
  std::string CopyAll() const {
    host::EmptyTheClipboard();
    EXPECT_EQ(Command(lc_selectall), LISTPLUGIN_OK);
    EXPECT_EQ(Command(lc_copy), LISTPLUGIN_OK);
    return host::ClipboardText();
  }
  host::Picture Capture() {
    host::Picture picture;
    EXPECT_TRUE(host::CaptureClient(lister_.window(), &picture));
    return picture;
  }
  // The edit control's selection.
  std::pair<DWORD, DWORD> Selection() const {
    DWORD start = 0, end = 0;
    SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

 private:
  host::ListerWindow lister_;
  HWND window_ = nullptr;
};

std::string EditText(HWND edit) {
  int length = GetWindowTextLengthW(edit);
  std::wstring text(size_t(length) + 1, L'\0');
  GetWindowTextW(edit, &text[0], length + 1);
  text.resize(size_t(length));
  return host::ToUtf8(text.c_str());
}

TEST(Vidok, ExportsAndDetectString) {
  const host::WlxPlugin& vidok = Vidok();
  EXPECT_TRUE(vidok.ListLoad && vidok.ListLoadW && vidok.ListLoadNext && vidok.ListLoadNextW &&
              vidok.ListCloseWindow && vidok.ListGetDetectString && vidok.ListSearchText && vidok.ListSearchTextW &&
              vidok.ListSendCommand && vidok.ListGetPreviewBitmap && vidok.ListGetPreviewBitmapW);
  // Every file up to 65 KiB is offered; the viewer decides by name and bytes.
  EXPECT_EQ(vidok.DetectString(), "SIZE<66561");
  EXPECT_EQ(vidok.DetectString(10), "");  // no room for its terminator
}

TEST(Vidok, ListingShownCopiedAndInTheTextControl) {
  it::ScratchFolder folder;
  std::string file = Write(folder, "GAME.B", TrdosProgram());
  Expected expected(file);
  ASSERT_EQ(expected.document.Kind(), vidok::FileKind::Program);
  std::string text = expected.Text();
  EXPECT_NE(text.find("# Autostart: line 10\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  20 PRINT \"HELLO world\"\r\n"), std::string::npos) << text;

  for (bool ansi : {false, true}) {
    host::ListerWindow lister(500, 300);
    std::string ansiName = host::AnsiFromUtf8(file);
    HWND window = ansi ? Vidok().ListLoad(lister.window(), &ansiName[0], 0) : Vidok().Open(lister.window(), file, 0);
    ASSERT_NE(window, nullptr) << (ansi ? "ListLoad" : "ListLoadW");
    lister.Hold(window);
    EXPECT_EQ(GetParent(window), lister.window());
    EXPECT_TRUE(IsWindowVisible(window));
    RECT area;
    GetClientRect(window, &area);
    EXPECT_EQ(area.right, 500);
    EXPECT_EQ(area.bottom, 300);
    HWND edit = FindWindowExW(window, nullptr, L"EDIT", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(EditText(edit), text);
    // Nothing selected: a copy takes the whole listing.
    host::EmptyTheClipboard();
    EXPECT_EQ(Vidok().ListSendCommand(window, lc_copy, 0), LISTPLUGIN_OK);
    EXPECT_EQ(host::ClipboardText(), text);
    Vidok().ListCloseWindow(window);
    EXPECT_FALSE(IsWindow(window));
  }

  Shown shown(file, 0);
  EXPECT_EQ(shown.CopyAll(), text);
  // A selection alone is copied.
  SendMessageW(shown.Edit(), EM_SETSEL, 2, 4);
  host::EmptyTheClipboard();
  EXPECT_EQ(shown.Command(lc_copy), LISTPLUGIN_OK);
  EXPECT_EQ(host::ClipboardText(), text.substr(2, 2));
  EXPECT_EQ(shown.Command(lc_setpercent, 50), LISTPLUGIN_OK);
  EXPECT_EQ(shown.Command(99), LISTPLUGIN_ERROR);
}

TEST(Vidok, ScreensDrawnAtTheChosenScale) {
  it::ScratchFolder folder;
  std::string scr = Write(folder, "LOADER.scr", Screen(1));
  std::string parvel = Write(folder, ParvelCodeName("TITLE", 6912, 16384), Screen(2));
  Bytes bitmap = Screen(3);
  bitmap.resize(6144);
  std::string bitmapOnly = Write(folder, ParvelCodeName("BITMAP", 6144, 16384), bitmap);
  struct Case {
    const std::string* file;
    int width, height, flags;
    uint32_t factor;
  } cases[] = {
      {&scr, 640, 480, 0, 1},                                               // its own size, top left
      {&scr, 800, 600, lcp_fittowindow | lcp_center, 3},                    // 768 x 576, centred
      {&parvel, 600, 500, lcp_fittowindow, 2},                              //
      {&parvel, 600, 500, lcp_fittowindow | lcp_fitlargeronly | lcp_center, 1},
      {&bitmapOnly, 530, 400, lcp_fittowindow | lcp_center, 2},             // black on white
      {&scr, 200, 150, lcp_fittowindow | lcp_center, 1},                    // too small: cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.file + " in " + std::to_string(c.width) + "x" + std::to_string(c.height) + " flags " +
                 std::to_string(c.flags));
    Expected expected(*c.file);
    ASSERT_EQ(expected.document.Kind(), vidok::FileKind::Screen);
    ASSERT_EQ(vidok::PlaceScreen(c.width, c.height, c.flags).factor, c.factor);
    Shown shown(*c.file, c.flags, c.width, c.height);
    ASSERT_NE(shown.window(), nullptr);
    EXPECT_EQ(FindWindowExW(shown.window(), nullptr, L"EDIT", nullptr), nullptr);
    host::Picture picture = shown.Capture();
    EXPECT_EQ(Difference(picture, ExpectedPicture(expected.document, c.width, c.height, c.flags)), "");
    if (c.file == &scr) {
      // Cell (0, 0), pixel row 0: bright red INK, then bright blue PAPER.
      vidok::Placement place = vidok::PlaceScreen(c.width, c.height, c.flags);
      EXPECT_EQ(picture.At(place.left, place.top), 0xFF0000u);
      EXPECT_EQ(picture.At(place.left + 4 * int(c.factor), place.top), 0x0000FFu);
    }
    if (c.file == &bitmapOnly) {
      std::vector<uint32_t> colours = picture.pixels;
      std::sort(colours.begin(), colours.end());
      colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
      EXPECT_EQ(colours, (std::vector<uint32_t>{0x000000, vidok::kCanvasColour, 0xC0C0C0}));
    }
  }
}

TEST(Vidok, NewParametersAndResizingPlaceTheScreenAgain) {
  it::ScratchFolder folder;
  std::string file = Write(folder, "PIC.scr", Screen(4));
  Expected expected(file);
  Shown shown(file, 0, 640, 480);
  EXPECT_EQ(Difference(shown.Capture(), ExpectedPicture(expected.document, 640, 480, 0)), "");
  EXPECT_EQ(shown.Command(lc_newparams, lcp_fittowindow | lcp_center), LISTPLUGIN_OK);
  EXPECT_EQ(Difference(shown.Capture(), ExpectedPicture(expected.document, 640, 480, lcp_fittowindow | lcp_center)),
            "");
  shown.lister().Resize(900, 700);  // the display is 1024 x 768
  host::PumpMessages(50);
  EXPECT_EQ(Difference(shown.Capture(), ExpectedPicture(expected.document, 900, 700, lcp_fittowindow | lcp_center)),
            "");
  // Copied as a picture of its own size.
  host::EmptyTheClipboard();
  EXPECT_EQ(shown.Command(lc_copy), LISTPLUGIN_OK);
  host::Picture copied;
  ASSERT_TRUE(host::ClipboardBitmap(&copied));
  EXPECT_EQ(Difference(copied, ExpectedPicture(expected.document, 256, 192, 0)), "");
  EXPECT_EQ(shown.Command(lc_selectall), LISTPLUGIN_ERROR);  // nothing to select in a picture
}

TEST(Vidok, DeclinesWhatIsNeitherProgramNorScreen) {
  it::ScratchFolder folder;
  Bytes longScreen = Screen(5);
  longScreen.resize(vidok::kLargestViewedFile + 1);
  Bytes cutHobeta = Cat({Text("PROG    B"), {0x40, 0, 0x30, 0, 0, 1}});  // 15 bytes of a 17-byte header
  std::vector<std::string> files = {
      Write(folder, "readme.txt", Text("Just text, not BASIC.\r\n")),
      Write(folder, "toolong.scr", longScreen),
      Write(folder, "short.scr", Bytes(6000, 0x55)),
      Write(folder, "cut.$B", cutHobeta),
      Write(folder, "empty.B", {}),
      folder.Path("missing.scr"),
      folder.path(),  // a folder
  };
  for (const std::string& file : files) {
    host::ListerWindow lister(300, 200);
    EXPECT_EQ(Vidok().Open(lister.window(), file, lcp_forceshow), nullptr) << file;
    EXPECT_EQ(GetWindow(lister.window(), GW_CHILD), nullptr) << file << ": a window was left behind";
  }
}

TEST(Vidok, DamagedFilesShowWhatReadsOrNothing) {
  it::ScratchFolder folder;
  Bytes program = Program();
  Bytes cut(program.begin(), program.end() - 5);
  Bytes overlong = Cat({program, Bytes(300, 0xFF)});
  Bytes noise(4000);
  for (size_t k = 0; k < noise.size(); ++k) noise[k] = uint8_t(k * 131 + (k >> 3));
  struct Case {
    std::string name;
    Bytes bytes;
  } cases[] = {
      {"CUT.B", cut},                          // a program cut inside its last line
      {"LONG.B", overlong},                    // bytes after the lines that are no variables
      {"NOISE.B", noise},                      // any bytes under a program's name
      {ParvelCodeName("HALF", 6912, 16384), Bytes(3000, 0x0F)},  // a screen claimed, half there
      {"PROG.0        0200 000A 0100 0000 FF 00", program},         // lengths beyond the file
  };
  for (const Case& c : cases) {
    std::string file = Write(folder, c.name, c.bytes);
    Shown shown(file, 0, 320, 200);
    if (shown.window() == nullptr) continue;  // declined: the host shows it
    // Shown: a readable listing (damage noted in it) whose copy is the text.
    std::string copied = shown.CopyAll();
    EXPECT_FALSE(copied.empty()) << c.name;
    EXPECT_EQ(copied, Expected(file).Text()) << c.name;
  }
  // Still working afterwards.
  Shown after(Write(folder, "OK.B", TrdosProgram()), 0);
  EXPECT_NE(after.window(), nullptr);
}

TEST(Vidok, ReadsAFileOthersHoldOpenForReading) {
  it::ScratchFolder folder;
  std::string file = Write(folder, "HELD.B", TrdosProgram());
  HANDLE held = CreateFileW(host::FromUtf8(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    Shown shown(file, 0);
    EXPECT_NE(shown.window(), nullptr);
  }
  CloseHandle(held);
}

TEST(Vidok, LoadNextSwitchesBetweenListingAndScreen) {
  it::ScratchFolder folder;
  std::string program = Write(folder, "GAME.B", TrdosProgram());
  std::string screen = Write(folder, ParvelCodeName("TITLE", 6912, 16384), Screen(6));
  std::string text = Write(folder, "notes.txt", Text("plain text"));
  int flags = lcp_fittowindow | lcp_center;
  Shown shown(program, flags, 700, 500);
  ASSERT_NE(shown.window(), nullptr);
  std::string listing = Expected(program).Text();
  EXPECT_EQ(shown.CopyAll(), listing);
  SetFocus(shown.Edit());
  ASSERT_EQ(GetFocus(), shown.Edit());

  // The next file in the same window, which keeps the keys.
  EXPECT_EQ(Vidok().OpenNext(shown.lister().window(), shown.window(), screen, flags), LISTPLUGIN_OK);
  EXPECT_EQ(shown.Edit(), nullptr);
  EXPECT_EQ(GetFocus(), shown.window());
  EXPECT_EQ(Difference(shown.Capture(), ExpectedPicture(Expected(screen).document, 700, 500, flags)), "");
  EXPECT_EQ(Vidok().Search(shown.window(), "PRINT", lcs_findfirst), LISTPLUGIN_ERROR);

  // A file that is none of ours: refused, and the host closes the window.
  EXPECT_EQ(Vidok().OpenNext(shown.lister().window(), shown.window(), text, flags), LISTPLUGIN_ERROR);
  EXPECT_EQ(Vidok().OpenNext(shown.lister().window(), shown.window(), program, flags), LISTPLUGIN_OK);
  EXPECT_NE(shown.Edit(), nullptr);
  EXPECT_EQ(GetFocus(), shown.Edit());
  EXPECT_EQ(shown.CopyAll(), listing);
  // A window that is not the viewer's is refused too.
  EXPECT_EQ(Vidok().OpenNext(shown.lister().window(), shown.lister().window(), program, flags), LISTPLUGIN_ERROR);
}

// Where `needle` occurs in `text` as the lister's options ask (all of them, in
// order): an independent reading of "match case" and "whole words".
std::vector<size_t> Occurrences(const std::string& text, const std::string& needle, int flags) {
  auto fold = [&](char c) { return (flags & lcs_matchcase) != 0 ? c : char(tolower(static_cast<unsigned char>(c))); };
  auto word = [](char c) { return isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::vector<size_t> found;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) same = fold(text[at + k]) == fold(needle[k]);
    if (!same) continue;
    if ((flags & lcs_wholewords) != 0 &&
        ((at > 0 && word(text[at - 1])) || (at + needle.size() < text.size() && word(text[at + needle.size()]))))
      continue;
    found.push_back(at);
  }
  return found;
}

TEST(Vidok, SearchSelectsEachHitAndTellsMisses) {
  it::ScratchFolder folder;
  std::string file = Write(folder, "GAME.B", TrdosProgram());
  std::string text = Expected(file).Text();
  Shown shown(file, 0, 400, 60);  // a few lines high: hits below scroll into view
  struct Case {
    const char* needle;
    int flags;
  } cases[] = {
      {"hello", 0}, {"hello", lcs_matchcase}, {"HELLO", lcs_matchcase}, {"score", 0},
      {"score", lcs_wholewords}, {"PRINT", lcs_backwards}, {"world", lcs_backwards | lcs_matchcase},
      {"GO TO 20", lcs_wholewords}, {"score", lcs_wholewords | lcs_backwards}, {"nowhere", 0},
      {"Hello", lcs_matchcase}, {"scor", lcs_wholewords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + " flags " + std::to_string(c.flags));
    std::vector<size_t> hits = Occurrences(text, c.needle, c.flags);
    if ((c.flags & lcs_backwards) != 0) std::reverse(hits.begin(), hits.end());
    size_t length = strlen(c.needle);
    // The first search, then "find next" until the hits run out.
    for (size_t k = 0; k <= hits.size(); ++k) {
      int result = Vidok().Search(shown.window(), c.needle, c.flags | (k == 0 ? lcs_findfirst : 0));
      if (k == hits.size()) {
        EXPECT_EQ(result, LISTPLUGIN_ERROR) << "after " << k << " hits";
        break;
      }
      ASSERT_EQ(result, LISTPLUGIN_OK) << "hit " << k;
      EXPECT_EQ(shown.Selection(), std::make_pair(DWORD(hits[k]), DWORD(hits[k] + length))) << "hit " << k;
    }
  }
  // The 8-bit form finds the same.
  std::string ansi = "LET";
  ASSERT_EQ(Vidok().ListSearchText(shown.window(), &ansi[0], lcs_findfirst | lcs_matchcase), LISTPLUGIN_OK);
  EXPECT_EQ(shown.Selection().first, DWORD(text.find("LET")));
  // The hit was scrolled into view: the edit's first visible line moved.
  ASSERT_EQ(Vidok().Search(shown.window(), "GO TO", lcs_findfirst), LISTPLUGIN_OK);
  EXPECT_GT(SendMessageW(shown.Edit(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST(Vidok, KeysTheViewerDoesNotUseGoToTheLister) {
  it::ScratchFolder folder;
  Shown shown(Write(folder, "GAME.B", TrdosProgram()), 0);
  for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_ESCAPE), WPARAM('N'), WPARAM(VK_F2)})
    SendMessageW(shown.Edit(), WM_KEYDOWN, key, 1);
  host::PumpMessages(50);
  EXPECT_EQ(shown.lister().keys(), (std::vector<WPARAM>{VK_ESCAPE, 'N', VK_F2}));
}

TEST(Vidok, PreviewBitmapsOfScreens) {
  it::ScratchFolder folder;
  std::string screen = Write(folder, "THUMB.scr", Screen(7));
  std::string program = Write(folder, "GAME.B", TrdosProgram());
  Expected expected(screen);
  struct Case {
    int width, height;
    uint32_t expectedWidth, expectedHeight;
  } cases[] = {{96, 96, 96, 72}, {200, 100, 133, 100}, {512, 512, 512, 384}, {256, 192, 256, 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::wstring name = host::FromUtf8(screen);
    HBITMAP bitmap = Vidok().ListGetPreviewBitmapW(&name[0], c.width, c.height, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    host::Picture picture;
    ASSERT_TRUE(host::ReadBitmap(bitmap, &picture));
    DeleteObject(bitmap);
    vidok::RgbImage thumbnail;
    ASSERT_TRUE(thumbnail.MakeScaled(expected.document.Indices(), c.expectedWidth, c.expectedHeight).ok());
    host::Picture want;
    want.width = int(c.expectedWidth);
    want.height = int(c.expectedHeight);
    want.pixels.assign(thumbnail.Pixels(), thumbnail.Pixels() + c.expectedWidth * c.expectedHeight);
    EXPECT_EQ(Difference(picture, want), "");
  }
  // The whole-factor thumbnail is the picture itself: the top left pixel is INK.
  std::string ansi = host::AnsiFromUtf8(screen);
  HBITMAP twice = Vidok().ListGetPreviewBitmap(&ansi[0], 512, 384, nullptr, 0);
  host::Picture picture;
  ASSERT_TRUE(host::ReadBitmap(twice, &picture));
  DeleteObject(twice);
  EXPECT_EQ(picture.At(0, 0), 0xFF0000u);
  EXPECT_EQ(picture.At(8, 0), 0x0000FFu);

  std::wstring programName = host::FromUtf8(program);
  EXPECT_EQ(Vidok().ListGetPreviewBitmapW(&programName[0], 96, 96, nullptr, 0), nullptr);
  std::wstring missing = host::FromUtf8(folder.Path("missing.scr"));
  EXPECT_EQ(Vidok().ListGetPreviewBitmapW(&missing[0], 96, 96, nullptr, 0), nullptr);
  std::wstring name = host::FromUtf8(screen);
  EXPECT_EQ(Vidok().ListGetPreviewBitmapW(&name[0], 0, 96, nullptr, 0), nullptr);
}

}  // namespace
