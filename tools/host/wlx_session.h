// Driving a lister (viewer) plug-in's exports the way the file manager does:
// on the thread that owns the lister's window, which pumps its messages.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/wlx.h"

namespace host {

using tListLoadW = HWND(WLX_API*)(HWND, wchar_t*, int);
using tListLoad = HWND(WLX_API*)(HWND, char*, int);
using tListLoadNextW = int(WLX_API*)(HWND, HWND, wchar_t*, int);
using tListLoadNext = int(WLX_API*)(HWND, HWND, char*, int);
using tListCloseWindow = void(WLX_API*)(HWND);
using tListGetDetectString = void(WLX_API*)(char*, int);
using tListSearchTextW = int(WLX_API*)(HWND, wchar_t*, int);
using tListSearchText = int(WLX_API*)(HWND, char*, int);
using tListSendCommand = int(WLX_API*)(HWND, int, int);
using tListGetPreviewBitmapW = HBITMAP(WLX_API*)(wchar_t*, int, int, char*, int);
using tListGetPreviewBitmap = HBITMAP(WLX_API*)(char*, int, int, char*, int);

// The lister plug-in's exports, looked up by name as the host does.
struct WlxPlugin {
  HMODULE module = nullptr;
  tListLoad ListLoad = nullptr;
  tListLoadW ListLoadW = nullptr;
  tListLoadNext ListLoadNext = nullptr;
  tListLoadNextW ListLoadNextW = nullptr;
  tListCloseWindow ListCloseWindow = nullptr;
  tListGetDetectString ListGetDetectString = nullptr;
  tListSearchText ListSearchText = nullptr;
  tListSearchTextW ListSearchTextW = nullptr;
  tListSendCommand ListSendCommand = nullptr;
  tListGetPreviewBitmap ListGetPreviewBitmap = nullptr;
  tListGetPreviewBitmapW ListGetPreviewBitmapW = nullptr;

  // Loads the DLL; false (with `error` set) when it or ListLoad is missing.
  bool Load(const std::wstring& path, std::string* error);

  // The Unicode entry points where the plug-in has them, as the host prefers;
  // `file` and `text` are UTF-8 (a Windows path).
  HWND Open(HWND parent, const std::string& file, int showFlags) const;
  int OpenNext(HWND parent, HWND window, const std::string& file, int showFlags) const;
  int Search(HWND window, const std::string& text, int searchParameter) const;
  std::string DetectString(int maxlen = kWlxDetectStringSize) const;
};

// The lister's own window: top-level, visible, with a client area of the size
// given, which it hands to the plug-in's window on every resize as the file
// manager does. It records the keys the plug-in passes on to it.
class ListerWindow {
 public:
  ListerWindow(int width, int height);
  ~ListerWindow();
  ListerWindow(const ListerWindow&) = delete;
  ListerWindow& operator=(const ListerWindow&) = delete;

  HWND window() const { return window_; }
  // The plug-in's window, which is kept the size of the client area.
  void Hold(HWND plugin);
  void Resize(int width, int height);
  const std::vector<WPARAM>& keys() const { return keys_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  HWND plugin_ = nullptr;
  std::vector<WPARAM> keys_;
};

// Handles this thread's waiting messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// A window's client area as drawn (its children too): 0x00RRGGBB pixels,
// rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool CaptureClient(HWND window, Picture* picture);
bool SavePicture(const Picture& picture, const std::string& path);
// The pixels of a bitmap the plug-in handed over.
bool ReadBitmap(HBITMAP bitmap, Picture* picture);

// The clipboard: its Unicode text (UTF-8), and the size of a bitmap on it;
// "" and false when it holds none.
std::string ClipboardText();
bool ClipboardBitmap(Picture* picture);
void EmptyTheClipboard();

// "LISTPLUGIN_OK", "LISTPLUGIN_ERROR" or the number.
std::string WlxCodeName(int code);

}  // namespace host
