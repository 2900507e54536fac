// The viewer (Vidok) through the real 64-bit DLL as the lister calls it, on
// the thread that owns the lister's window: a screen shown (ListLoadW, the
// first paint, ListCloseWindow) against the floor of reading the file and
// drawing a bitmap of the same size into a window; a listing shown against
// reading the file and showing a text of the listing's length in a
// fixed-width font with scroll bars (an edit control), for programs of 0.4, 4
// and 40 KB; a thumbnail against reading the file and making a bitmap of its
// size. Medians of interleaved runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tools/host/driver.h"
#include "tools/host/wlx_session.h"

namespace {

constexpr int kRuns = 41;
constexpr int kWidth = 800, kHeight = 600;  // a screen fits three times
constexpr int kFactor = 3;

int gFailures = 0;

// Medians of `ours` and `floor`, each run in turn (the machine's load then
// weighs on both alike).
std::pair<double, double> Interleaved(const std::function<void()>& ours, const std::function<void()>& floor) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times[2];
  for (int run = 0; run < kRuns; ++run) {
    for (int which = 0; which < 2; ++which) {
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      (which == 0 ? ours : floor)();
      QueryPerformanceCounter(&end);
      times[which].push_back(double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
  }
  for (auto& list : times) std::sort(list.begin(), list.end());
  return {times[0][kRuns / 2], times[1][kRuns / 2]};
}

std::string BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return host::ToUtf8(folder.substr(0, folder.find_last_of(L'\\')).c_str());
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) ++gFailures;
  CloseHandle(file);
  return bytes;
}

// A program of lines like 10 PRINT "...": 10 REM ..., `size` bytes or a little more.
std::vector<uint8_t> Program(size_t size) {
  std::vector<uint8_t> program;
  for (int number = 10; program.size() < size && number < 10000; number += 10) {
    std::string text = (number % 20 == 0 ? std::string("\xF5\"LINE ") : std::string("\xEA remark ")) +
                       std::to_string(number) + " OF THE BENCH PROGRAM" + (number % 20 == 0 ? "\"" : "");
    uint32_t length = uint32_t(text.size()) + 1;
    program.insert(program.end(), {uint8_t(number >> 8), uint8_t(number), uint8_t(length), uint8_t(length >> 8)});
    program.insert(program.end(), text.begin(), text.end());
    program.push_back(0x0D);
  }
  return program;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The least a viewer does for a screen: the file read, a child window, one
// bitmap of the shown size drawn into it.
void ScreenFloor(HWND parent, const std::wstring& file, const std::vector<uint32_t>& pixels) {
  if (ReadFileBytes(file).size() != 6912) ++gFailures;
  HWND child = CreateWindowExW(0, L"VidokBenchPlain", L"", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 256 * kFactor;
  info.bmiHeader.biHeight = -192 * kFactor;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(child);
  SetDIBitsToDevice(dc, 16, 12, 256 * kFactor, 192 * kFactor, 0, 0, 0, 192 * kFactor, pixels.data(), &info,
                    DIB_RGB_COLORS);
  ReleaseDC(child, dc);
  DestroyWindow(child);
}

// The least a viewer does for a listing: the file read, the text shown as a
// listing must be, in a fixed-width font and scrollable both ways (an edit
// control of that kind, filled while hidden, then shown).
void ListingFloor(HWND parent, const std::wstring& file, const std::wstring& text) {
  if (ReadFileBytes(file).empty()) ++gFailures;
  static HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
  HWND edit = CreateWindowExW(0, L"EDIT", L"",
                              WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_MULTILINE |
                                  ES_READONLY,
                              0, 0, kWidth, kHeight, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  SetWindowTextW(edit, text.c_str());
  ShowWindow(edit, SW_SHOWNA);
  UpdateWindow(edit);
  DestroyWindow(edit);
}

// The least a thumbnail takes: the file read, a bitmap of its size made.
void ThumbnailFloor(const std::wstring& file, const std::vector<uint32_t>& pixels) {
  if (ReadFileBytes(file).size() != 6912) ++gFailures;
  HDC display = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(display, 96, 72);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 96;
  info.bmiHeader.biHeight = -72;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  SetDIBits(display, bitmap, 0, 72, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, display);
  DeleteObject(bitmap);
}

void Shown(const host::WlxPlugin& vidok, HWND parent, const std::string& file, int flags) {
  HWND window = vidok.Open(parent, file, flags);
  if (window == nullptr) {
    ++gFailures;
    return;
  }
  UpdateWindow(window);
  vidok.ListCloseWindow(window);
}

}  // namespace

int wmain() {
  host::WlxPlugin vidok;
  std::string error;
  if (!vidok.Load(host::FromUtf8(BinFolder() + "\\Vidok.wlx64"), &error)) {
    printf("bench_vidok_view: %s\n", error.c_str());
    return 2;
  }
  WNDCLASSW plain = {};
  plain.lpfnWndProc = PlainProc;
  plain.hInstance = GetModuleHandleW(nullptr);
  plain.lpszClassName = L"VidokBenchPlain";
  RegisterClassW(&plain);
  std::string folder = bench::ScratchFolder("vidok");
  host::ListerWindow lister(kWidth, kHeight);
  HWND parent = lister.window();

  // A screen, shown three times its size (the fitting factor of the window).
  std::vector<uint8_t> screen(6912);
  for (size_t k = 0; k < screen.size(); ++k) screen[k] = uint8_t(k * 131 + (k >> 5));
  std::string screenFile = folder + "\\BENCH.scr";
  std::wstring screenWide = host::FromUtf8(screenFile);
  if (!WriteFileBytes(screenWide, screen)) ++gFailures;
  std::vector<uint32_t> pixels(size_t(256 * kFactor) * 192 * kFactor, 0x00C0C0C0u);
  std::pair<double, double> times;
  for (int pass = 0; pass < 2; ++pass)  // the first pass warms up
    times = Interleaved([&] { Shown(vidok, parent, screenFile, lcp_fittowindow | lcp_center); },
                        [&] { ScreenFloor(parent, screenWide, pixels); });
  bench::ReportRatio("screen shown at 3x (file read, one bitmap drawn)", times.first, times.second, 3.0);

  // Thumbnails of the screen.
  times = Interleaved(
      [&] {
        HBITMAP bitmap = vidok.ListGetPreviewBitmapW(&screenWide[0], 96, 96, nullptr, 0);
        if (bitmap == nullptr) ++gFailures;
        DeleteObject(bitmap);
      },
      [&] { ThumbnailFloor(screenWide, pixels); });
  bench::ReportRatio("thumbnail 96x72 of a screen", times.first, times.second, 5.0);

  // Listings of programs growing by factors of 10.
  for (size_t size : {400u, 4000u, 40000u}) {
    std::string file = folder + "\\BENCH" + std::to_string(size) + ".B";
    std::vector<uint8_t> program = Program(size);
    program.insert(program.end(), {0x80, 0xAA, 10, 0});  // TR-DOS's autostart trailer
    if (!WriteFileBytes(host::FromUtf8(file), program)) ++gFailures;
    // The listing's length, as the viewer copies it.
    HWND window = vidok.Open(parent, file, 0);
    host::EmptyTheClipboard();
    vidok.ListSendCommand(window, lc_selectall, 0);
    vidok.ListSendCommand(window, lc_copy, 0);
    std::wstring text = host::FromUtf8(host::ClipboardText());
    vidok.ListCloseWindow(window);
    if (text.empty()) ++gFailures;
    std::wstring wide = host::FromUtf8(file);
    for (int pass = 0; pass < 2; ++pass)
      times = Interleaved([&] { Shown(vidok, parent, file, 0); }, [&] { ListingFloor(parent, wide, text); });
    char what[96];
    snprintf(what, sizeof what, "listing of a %zu-byte program (%zu characters)", program.size(), text.size());
    bench::ReportRatio(what, times.first, times.second, 2.0);
  }
  bench::RemoveTree(folder);
  if (gFailures != 0) printf("bench_vidok_view: %d calls failed\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
