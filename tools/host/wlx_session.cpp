/*
 * Loads a lister plug-in DLL, gives it a real top-level window to live in, and reads back what it
 * drew or put on the clipboard. WlxPlugin::Load comes first; Open can then take a ListerWindow's
 * window as parent, and Hold makes the plug-in's window follow its size. Posted messages, such as
 * key presses, reach ListerWindow::Proc only when the owning thread dispatches them, which
 * PumpMessages does. Captured, handed-over and clipboard bitmaps end as a Picture with the same
 * row order and a cleared top byte, so they can be compared pixel by pixel.
 */
#include "tools/host/wlx_session.h"

#include <cstring>

#include "tools/host/driver.h"
#include "tools/host/png.h"

namespace host {
namespace {

constexpr wchar_t kListerClass[] = L"ZxPluginHostLister";

template <typename F>
void Find(HMODULE module, const char* name, F& out) {
  // A missing export leaves null in out, which is how optional entry points are recognized.
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// 32-bit pixels of a bitmap through a DIB header of rows from the top.
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height tells GDI that the first row in memory is the top one.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

bool WlxPlugin::Load(const std::wstring& path, std::string* error) {
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    *error = "cannot load " + ToUtf8(path.c_str()) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  Find(module, "ListLoad", ListLoad);
  Find(module, "ListLoadW", ListLoadW);
  Find(module, "ListLoadNext", ListLoadNext);
  Find(module, "ListLoadNextW", ListLoadNextW);
  Find(module, "ListCloseWindow", ListCloseWindow);
  Find(module, "ListGetDetectString", ListGetDetectString);
  Find(module, "ListSearchText", ListSearchText);
  Find(module, "ListSearchTextW", ListSearchTextW);
  Find(module, "ListSendCommand", ListSendCommand);
  Find(module, "ListGetPreviewBitmap", ListGetPreviewBitmap);
  Find(module, "ListGetPreviewBitmapW", ListGetPreviewBitmapW);
  // One of the two is enough. Open relies on this and calls ListLoad unchecked when ListLoadW is
  // null.
  if (!ListLoad && !ListLoadW) {
    *error = "not a lister plug-in: ListLoad is missing";
    return false;
  }
  return true;
}

HWND WlxPlugin::Open(HWND parent, const std::string& file, int showFlags) const {
  if (ListLoadW) {
    // The export takes a writable pointer, so it gets a copy that lives only until the call
    // returns.
    std::wstring name = FromUtf8(file);
    return ListLoadW(parent, &name[0], showFlags);
  }
  std::string name = AnsiFromUtf8(file);
  return ListLoad(parent, &name[0], showFlags);
}

int WlxPlugin::OpenNext(HWND parent, HWND window, const std::string& file, int showFlags) const {
  if (ListLoadNextW) {
    std::wstring name = FromUtf8(file);
    return ListLoadNextW(parent, window, &name[0], showFlags);
  }
  if (!ListLoadNext) return LISTPLUGIN_ERROR;
  std::string name = AnsiFromUtf8(file);
  return ListLoadNext(parent, window, &name[0], showFlags);
}

int WlxPlugin::Search(HWND window, const std::string& text, int searchParameter) const {
  if (ListSearchTextW) {
    std::wstring needle = FromUtf8(text);
    return ListSearchTextW(window, &needle[0], searchParameter);
  }
  if (!ListSearchText) return LISTPLUGIN_ERROR;
  std::string needle = AnsiFromUtf8(text);
  return ListSearchText(window, &needle[0], searchParameter);
}

std::string WlxPlugin::DetectString(int maxlen) const {
  if (!ListGetDetectString) return "";
  std::vector<char> buffer(static_cast<size_t>(maxlen) + 1, 0);
  ListGetDetectString(buffer.data(), maxlen);
  return std::string(buffer.data());
}

ListerWindow::ListerWindow(int width, int height) {
  // The static initializer runs once per process, so a second ListerWindow does not register the
  // class again, which would fail.
  static const bool registered = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &ListerWindow::Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kListerClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  (void)registered;
  // The size given is that of the client area, so the frame is added around it: with borders of 8
  // pixels, a width of 640 gives left -8 and right 648, a window 656 wide.
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  // Passing this lets Proc find the object from WM_NCCREATE on, while CreateWindowExW is still
  // running and window_ is not yet set.
  window_ = CreateWindowExW(0, kListerClass, L"Lister", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

ListerWindow::~ListerWindow() {
  // DestroyWindow sends WM_NCDESTROY while the members still exist, and Proc clears window_ there,
  // so a window that is already gone is not destroyed twice.
  if (window_ != nullptr) DestroyWindow(window_);
}

void ListerWindow::Hold(HWND plugin) {
  plugin_ = plugin;
  RECT client;
  GetClientRect(window_, &client);
  // The first fit is done here, since WM_SIZE comes only with the next change of size. A null
  // plugin ends the following.
  if (plugin_ != nullptr) MoveWindow(plugin_, 0, 0, client.right, client.bottom, TRUE);
}

void ListerWindow::Resize(int width, int height) {
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
}

LRESULT CALLBACK ListerWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that arrive before WM_NCCREATE find no object here and get just the default handling.
  auto* lister = reinterpret_cast<ListerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (lister != nullptr) {
    // The plug-in may have destroyed its window since Hold, so the handle is tested before use.
    if (message == WM_SIZE && lister->plugin_ != nullptr && IsWindow(lister->plugin_))
      MoveWindow(lister->plugin_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    if (message == WM_KEYDOWN) lister->keys_.push_back(wParam);
    if (message == WM_NCDESTROY) lister->window_ = nullptr;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void PumpMessages(DWORD milliseconds) {
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives 32.
  // The body runs at least once, so 0 milliseconds still empties the queue.
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

bool CaptureClient(HWND window, Picture* picture) {
  // Repaints everything at once; the pump after it gives painting that waits for posted messages
  // or timers a chance to happen.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(50);
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
  int width = client.right, height = client.bottom;
  // Read through the window's own device context, which holds what it and its
  // children painted whether or not the display has caught up yet.
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info = TopDownInfo(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (bitmap != nullptr && memory != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    // GDI may batch drawing calls, so the copy has to be flushed before bits is read directly.
    GdiFlush();
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
  }
  if (copied) {
    picture->width = width;
    picture->height = height;
    picture->pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    for (uint32_t& pixel : picture->pixels) pixel &= 0xFFFFFF;
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(window, source);
  return copied;
}

bool SavePicture(const Picture& picture, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (uint32_t pixel : picture.pixels) {
    rgb.push_back(static_cast<uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<uint8_t>(pixel));
  }
  return WritePng(path, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), rgb);
}

bool ReadBitmap(HBITMAP bitmap, Picture* picture) {
  BITMAP shape;
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof shape, &shape) == 0) return false;
  picture->width = shape.bmWidth;
  picture->height = shape.bmHeight;
  picture->pixels.assign(static_cast<size_t>(shape.bmWidth) * shape.bmHeight, 0);
  BITMAPINFO info = TopDownInfo(shape.bmWidth, shape.bmHeight);
  HDC screen = GetDC(nullptr);
  // GetDIBits converts from the bitmap's own depth to 32 bits. When it delivers fewer rows than
  // asked, the result is false although picture already has its new size.
  int rows = GetDIBits(screen, bitmap, 0, shape.bmHeight, picture->pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (uint32_t& pixel : picture->pixels) pixel &= 0xFFFFFF;
  return rows == shape.bmHeight;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data != nullptr) {
    const auto* wide = static_cast<const wchar_t*>(GlobalLock(data));
    // The locked memory belongs to the clipboard, so the text is converted into a string of its
    // own before the clipboard closes.
    if (wide != nullptr) text = ToUtf8(wide);
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

bool ClipboardBitmap(Picture* picture) {
  if (!OpenClipboard(nullptr)) return false;
  bool read = false;
  HANDLE data = GetClipboardData(CF_DIB);
  const auto* header = data != nullptr ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(data)) : nullptr;
  // Only uncompressed 32-bit pixels are read: they follow the header directly, with no masks
  // between, and their rows need no padding.
  if (header != nullptr && header->biBitCount == 32 && header->biCompression == BI_RGB) {
    int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const auto* rows = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      // With a height of 3 and a positive biHeight, y 0 reads row 2 and y 2 reads row 0.
      int source = header->biHeight < 0 ? y : height - 1 - y;  // rows from the bottom unless said otherwise
      for (int x = 0; x < width; ++x)
        picture->pixels[static_cast<size_t>(y) * width + x] = rows[static_cast<size_t>(source) * width + x] & 0xFFFFFF;
    }
    read = true;
  }
  if (header != nullptr) GlobalUnlock(data);
  CloseClipboard();
  return read;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

std::string WlxCodeName(int code) {
  if (code == LISTPLUGIN_OK) return "LISTPLUGIN_OK";
  if (code == LISTPLUGIN_ERROR) return "LISTPLUGIN_ERROR";
  return std::to_string(code);
}

}  // namespace host
