// The viewer's window on Windows: a child of the lister's window that shows a
// listing in a read-only edit control (fixed-width font, its own scrolling and
// selection) or paints a screen from one bitmap on a plain canvas. Keys the
// viewer does not use go on to the lister (Esc, "n", "p", its mode keys).
#include <windows.h>

#include "common/heap.h"
#include "common/string.h"
#include "vidok_wlx/lister.h"
#include "vidok_wlx/screen.h"
#include "vidok_wlx/viewer_window.h"
#include "vidok_wlx/viewer_window_win.h"

namespace vidok {
namespace {

// StateOf compares a window's class name with this before it trusts the stored pointer, so
// registration, creation and that check must all use this one constant.
constexpr wchar_t kClassName[] = L"VidokViewer";
constexpr int kFontPoints = 10;

// The instance that registered the class; creating the windows and unregistering the class need
// the same one.
HINSTANCE viewerModule = nullptr;
bool classRegistered = false;

// One per viewer window, allocated in OpenViewerWindow and owned by the window from then on:
// WM_NCDESTROY frees it. The document must outlive each search and copy, which read its text
// rather than the edit's.
struct ViewerState {
  Document document;
  ListerSearch search;
  RgbImage picture;  // the screen at its own size; the system enlarges it
  bool pictureMade = false;
  // Computed by Layout and only read by Paint, so whatever changes the window's size or the show
  // flags has to go through Layout.
  Placement placement;
  int showFlags = 0;
  HWND window = nullptr;
  // Null while a screen is shown. The focus code relies on this to tell who takes the keys.
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;
  // Made with the first edit and kept when that edit is destroyed, so a later listing reuses it.
  HFONT font = nullptr;
};

ViewerState* StateOf(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  // Only windows of our class carry our state.
  wchar_t name[sizeof kClassName / sizeof kClassName[0] + 1];
  // The buffer has one place more than the class name needs, so a longer name cannot be cut down
  // to a match. "VidokViewer" is 11 characters and the buffer holds 12 plus the terminator: a
  // class named "VidokViewer2" is read in full and differs.
  if (GetClassNameW(window, name, sizeof name / sizeof name[0]) == 0 || lstrcmpW(name, kClassName) != 0)
    return nullptr;
  return reinterpret_cast<ViewerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A COLORREF keeps red in the lowest byte, the reverse of the picture's order: 0x123456 becomes
// 0x00563412.
COLORREF AsColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The bitmap header of a picture of 0x00RRGGBB pixels, rows from the top.
BITMAPINFO PictureInfo(uint32_t width, uint32_t height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // A negative height tells the system that the first row in memory is the top one, as in the
  // picture.
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// ---- the clipboard ----

bool PutOnClipboard(HWND owner, UINT format, HGLOBAL data) {
  // Takes over the memory in every case: the system owns it once SetClipboardData succeeds, and
  // each failure frees it here. Callers must not touch the handle afterwards.
  if (data == nullptr) return false;
  if (!OpenClipboard(owner)) {
    GlobalFree(data);
    return false;
  }
  // Drops the former contents in all formats and makes the opening window the clipboard's owner,
  // so this comes before the new data is set.
  EmptyClipboard();
  bool put = SetClipboardData(format, data) != nullptr;
  CloseClipboard();
  if (!put) GlobalFree(data);
  return put;
}

// The listing's characters [start, end) as Unicode text.
bool CopyText(HWND owner, const char* text, size_t start, size_t end) {
  // One extra character for the terminator that CF_UNICODETEXT requires: a range of 5 characters
  // takes 12 bytes, and an empty range still gives a valid empty string. The clipboard wants
  // movable memory.
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (end - start + 1) * sizeof(wchar_t));
  if (data == nullptr) return false;
  auto* out = static_cast<wchar_t*>(GlobalLock(data));
  if (out == nullptr) {
    GlobalFree(data);
    return false;
  }
  // Through unsigned char, a byte of 0x80 or more keeps its value instead of being sign-extended
  // to 0xFF80 and up.
  for (size_t k = start; k < end; ++k) *out++ = static_cast<unsigned char>(text[k]);
  *out = 0;
  GlobalUnlock(data);
  return PutOnClipboard(owner, CF_UNICODETEXT, data);
}

// The screen at its own size, as a device-independent bitmap.
bool CopyScreen(HWND owner, const RgbImage& picture) {
  BITMAPINFO info = PictureInfo(picture.Width(), picture.Height());
  info.bmiHeader.biHeight = static_cast<LONG>(picture.Height());  // rows from the bottom, as readers expect
  // Four bytes a pixel keep each row a multiple of four, so the bitmap needs no row padding. A 320
  // by 200 picture has rows of 1280 bytes and takes 256000 bytes after the header.
  size_t rowBytes = size_t{picture.Width()} * 4;
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof info.bmiHeader + rowBytes * picture.Height());
  if (data == nullptr) return false;
  auto* out = static_cast<uint8_t*>(GlobalLock(data));
  if (out == nullptr) {
    GlobalFree(data);
    return false;
  }
  CopyMemory(out, &info.bmiHeader, sizeof info.bmiHeader);
  out += sizeof info.bmiHeader;
  // The test comes before the decrement, so y runs from Height() - 1 down to 0 without the
  // unsigned counter wrapping in the body, and a height of 0 copies nothing.
  for (uint32_t y = picture.Height(); y-- > 0; out += rowBytes)
    CopyMemory(out, picture.Pixels() + size_t{y} * picture.Width(), rowBytes);
  GlobalUnlock(data);
  return PutOnClipboard(owner, CF_DIB, data);
}

int Copy(ViewerState* state) {
  if (state->document.Kind() == FileKind::Screen)
    return state->pictureMade && CopyScreen(state->window, state->picture) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
  DWORD start = 0, end = 0;
  // The positions are fetched through pointers because the message's return value has only 16 bits
  // for each. They index the document's text directly, since ShowListing puts one character in the
  // edit for each byte.
  SendMessageW(state->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  TextRange range = CopyRange(start, end, state->document.TextLength());
  return CopyText(state->window, state->document.Text(), range.start, range.end) ? LISTPLUGIN_OK
                                                                                  : LISTPLUGIN_ERROR;
}

// ---- the listing's edit control ----

bool IsEditKey(WPARAM key) {
  // Keys for moving and selecting, which EditProc leaves to the edit. A key missing here goes to
  // the lister, unless EditProc handles it as a shortcut first.
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_SHIFT:
    case VK_CONTROL:
      return true;
    default:
      return false;
  }
}

// Stands in front of the edit's own procedure and sorts the keys: select-all and copy are done
// here, movement goes to the edit, the rest to the lister. Messages other than keys and characters
// pass through unchanged.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ViewerState*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (message == WM_KEYDOWN && control && wParam == 'A') {
        SendMessageW(edit, EM_SETSEL, 0, -1);
        return 0;
      }
      // Copy is called rather than the edit's own command, so the keyboard and lc_copy follow the
      // same rule for the range.
      if (message == WM_KEYDOWN && control && (wParam == 'C' || wParam == VK_INSERT)) {
        Copy(state);
        return 0;
      }
      if (message == WM_KEYDOWN && IsEditKey(wParam)) break;
      // The lister's own keys.
      PostMessageW(GetParent(state->window), message, wParam, lParam);
      return 0;
    // Ctrl+C also arrives as a character, which the edit would take as a copy command of its own,
    // after Copy has already run.
    case WM_CHAR:
    case WM_SYSCHAR:
      // Nothing is typed into the listing; the keys went to the lister.
      return 0;
    default:
      break;
  }
  return CallWindowProcW(state->editProc, edit, message, wParam, lParam);
}

HFONT ListingFont(HWND window) {
  HDC dc = GetDC(window);
  // Points to pixels: at 96 dots per inch, 10 * 96 / 72 rounds to 13. The minus sign asks for that
  // character height without the internal leading.
  int height = -MulDiv(kFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(window, dc);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
}

bool ShowListing(ViewerState* state) {
  // The edit is made once and refilled for each further listing; Present destroys it when a screen
  // takes its place.
  if (state->edit == nullptr) {
    RECT client;
    GetClientRect(state->window, &client);
    // ES_AUTOHSCROLL keeps long lines from wrapping, and ES_NOHIDESEL keeps a search hit visible
    // while the focus is elsewhere. Without WS_VISIBLE the edit starts hidden.
    state->edit = CreateWindowExW(0, L"EDIT", L"",
                                  WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                      ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                                  0, 0, client.right, client.bottom, state->window, nullptr, viewerModule, nullptr);
    if (state->edit == nullptr) return false;
    // Must be set before the procedure is replaced: EditProc uses this pointer without a null
    // test.
    SetWindowLongPtrW(state->edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(state->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    if (state->font == nullptr) state->font = ListingFont(state->window);
    SendMessageW(state->edit, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  }
  // The edit's own limit is for typing; a listing may be longer. Filled while
  // hidden: an edit on screen draws itself again on every change.
  ShowWindow(state->edit, SW_HIDE);
  SendMessageW(state->edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  WString text;
  // Widened to 64 bits before the addition, so the place for the terminator cannot overflow a
  // 32-bit length.
  Status made = text.Reserve(uint64_t{state->document.TextLength()} + 1);
  const char* source = state->document.Text();
  for (size_t k = 0; k < state->document.TextLength() && made.ok(); ++k)
    made = text.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(source[k])));
  if (made.failed()) return false;
  SetWindowTextW(state->edit, reinterpret_cast<const wchar_t*>(text.CStr()));
  SendMessageW(state->edit, EM_SETSEL, 0, 0);
  // Shows the edit without activating it; Present decides about the focus.
  ShowWindow(state->edit, SW_SHOWNA);
  return true;
}

// ---- layout and painting ----

void Layout(ViewerState* state) {
  RECT client;
  GetClientRect(state->window, &client);
  if (state->document.Kind() == FileKind::Program) {
    MoveWindow(state->edit, 0, 0, client.right, client.bottom, TRUE);
    return;
  }
  // The placement depends on the client size and the flags, so it is worked out here on each
  // change and not on each paint.
  state->placement = PlaceScreen(client.right, client.bottom, state->showFlags);
  InvalidateRect(state->window, nullptr, FALSE);
}

// Draws the picture first, then takes its rectangle out of the clip region and fills the rest. No
// pixel is painted twice, which avoids flicker; filling first would flash the canvas colour
// through the picture.
void Paint(ViewerState* state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(state->window, &paint);
  RECT client;
  GetClientRect(state->window, &client);
  if (state->document.Kind() == FileKind::Screen && state->pictureMade) {
    // One bitmap of the screen's own size, enlarged by the system by whole
    // steps: each pixel becomes a square of the factor's side.
    const Placement& place = state->placement;
    BITMAPINFO info = PictureInfo(state->picture.Width(), state->picture.Height());
    // Repeats pixels as they are and does not blend neighbours.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, place.left, place.top, static_cast<int>(place.width), static_cast<int>(place.height), 0, 0,
                  static_cast<int>(state->picture.Width()), static_cast<int>(state->picture.Height()),
                  state->picture.Pixels(), &info, DIB_RGB_COLORS, SRCCOPY);
    ExcludeClipRect(dc, place.left, place.top, place.left + static_cast<int>(place.width),
                    place.top + static_cast<int>(place.height));
  }
  HBRUSH canvas = CreateSolidBrush(AsColorRef(kCanvasColour));
  FillRect(dc, &client, canvas);
  DeleteObject(canvas);
  EndPaint(state->window, &paint);
}

// Shows the state's document anew: the edit for a listing, the canvas for a screen.
bool Present(ViewerState* state) {
  state->search.Reset();
  // Cleared first, so if the picture cannot be made, Paint draws the bare canvas and Copy reports
  // an error.
  state->pictureMade = false;
  // The keys stay with the viewer when it had them (the next file shown in
  // the same window).
  HWND focus = GetFocus();
  // Asked before the edit may be destroyed below, since the focus would be lost with it.
  bool focused = focus != nullptr && (focus == state->window || focus == state->edit);
  if (state->document.Kind() == FileKind::Program) {
    if (!ShowListing(state)) return false;
  } else {
    if (state->edit != nullptr) {
      DestroyWindow(state->edit);
      state->edit = nullptr;
    }
    if (state->picture.Make(state->document.Indices(), 1).failed()) return false;
    state->pictureMade = true;
  }
  if (focused) SetFocus(state->edit != nullptr ? state->edit : state->window);
  // Comes after the edit has been made or removed, because for a listing Layout moves that edit.
  Layout(state);
  InvalidateRect(state->window, nullptr, TRUE);
  return true;
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state passed to CreateWindowExW arrives here and is attached at once, so messages sent
  // during the rest of the creation already find it.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* state = static_cast<ViewerState*>(create->lpCreateParams);
    state->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  auto* state = reinterpret_cast<ViewerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // No state is attached before WM_NCCREATE or after WM_NCDESTROY.
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      Layout(state);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      Paint(state);
      return 0;
    case WM_SETFOCUS:
      // The host gives the focus to the outer window. A listing hands it on to the edit; for a
      // screen this window keeps it and gets the keys below.
      if (state->edit != nullptr) SetFocus(state->edit);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) != 0 && wParam == 'C') {
        Copy(state);
        return 0;
      }
      // Posted, not sent: this procedure returns before the lister acts on the key, which may
      // close this very window.
      PostMessageW(GetParent(window), message, wParam, lParam);
      return 0;
    case WM_CTLCOLORSTATIC: {
      // A read-only edit is drawn as a static control: the listing keeps the
      // colours of a text window.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      // A system brush, which is not ours to delete.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    // The last message a window gets, after its child edit is gone, so the font and the state are
    // no longer in use. The pointer is cleared first, so StateOf cannot return freed memory.
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (state->font != nullptr) DeleteObject(state->font);
      Delete(state);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

void RegisterViewerClass(HINSTANCE module) {
  viewerModule = module;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ViewerProc;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  // A failure is only remembered here; OpenViewerWindow then returns null.
  classRegistered = RegisterClassExW(&windowClass) != 0;
}

void UnregisterViewerClass() {
  if (classRegistered) UnregisterClassW(kClassName, viewerModule);
  classRegistered = false;
}

// The edit control breaks lines only at CR LF. With these ends already in the document, its text
// goes in unchanged and offsets in both agree.
LineEnds WindowLineEnds() { return LineEnds::CrLf; }

WlxWindow OpenViewerWindow(WlxWindow parent, Document& document, int showFlags) {
  if (!classRegistered || parent == nullptr) return nullptr;
  ViewerState* state = New<ViewerState>();
  if (state == nullptr) return nullptr;
  // The document is taken from the caller, who is left with the new state's own one, even if a
  // later step fails.
  state->document.Swap(document);
  state->showFlags = showFlags;
  RECT area;
  if (!GetClientRect(parent, &area)) area = RECT{0, 0, 0, 0};
  // WS_CLIPCHILDREN keeps the canvas from being painted over the edit. The last argument is what
  // WM_NCCREATE picks up.
  HWND window = CreateWindowExW(0, kClassName, L"Vidok", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, area.right,
                                area.bottom, parent, nullptr, viewerModule, state);
  if (window == nullptr) {
    Delete(state);
    return nullptr;
  }
  if (!Present(state)) {
    // Destroying the window also frees the state through WM_NCDESTROY, so it must not be deleted
    // here as well.
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

bool ShowInViewerWindow(WlxWindow window, Document& document, int showFlags) {
  ViewerState* state = StateOf(window);
  if (state == nullptr) return false;
  // The caller gets the former document back in exchange. If the window is not ours, nothing has
  // been swapped.
  state->document.Swap(document);
  state->showFlags = showFlags;
  return Present(state);
}

void CloseViewerWindow(WlxWindow window) {
  if (StateOf(window) != nullptr) DestroyWindow(window);
}

int SearchViewerWindow(WlxWindow window, const char* needle, size_t needleLength, int searchParameter) {
  ViewerState* state = StateOf(window);
  if (state == nullptr || state->document.Kind() != FileKind::Program) return LISTPLUGIN_ERROR;
  size_t at = 0;
  // The search object keeps its own state between calls; Present resets it when the document
  // changes.
  if (!state->search.Find(state->document.Text(), state->document.TextLength(), needle, needleLength,
                          searchParameter, &at))
    return LISTPLUGIN_ERROR;
  // A hit at 120 for a needle of 5 selects 120 to 125. Selecting does not scroll, hence the next
  // message.
  SendMessageW(state->edit, EM_SETSEL, at, at + needleLength);
  SendMessageW(state->edit, EM_SCROLLCARET, 0, 0);
  return LISTPLUGIN_OK;
}

int CommandViewerWindow(WlxWindow window, int command, int parameter) {
  ViewerState* state = StateOf(window);
  if (state == nullptr) return LISTPLUGIN_ERROR;
  bool listing = state->document.Kind() == FileKind::Program;
  switch (command) {
    case lc_copy:
      return Copy(state);
    case lc_selectall:
      if (!listing) return LISTPLUGIN_ERROR;
      SendMessageW(state->edit, EM_SETSEL, 0, -1);
      return LISTPLUGIN_OK;
    case lc_newparams:
      state->showFlags = parameter;
      Layout(state);
      return LISTPLUGIN_OK;
    case lc_setpercent: {
      if (!listing || parameter < 0 || parameter > 100) return LISTPLUGIN_ERROR;
      LRESULT lines = SendMessageW(state->edit, EM_GETLINECOUNT, 0, 0);
      LRESULT first = SendMessageW(state->edit, EM_GETFIRSTVISIBLELINE, 0, 0);
      SendMessageW(state->edit, EM_LINESCROLL, 0, static_cast<LPARAM>(lines * parameter / 100 - first));
      return LISTPLUGIN_OK;
    }
    default:
      return LISTPLUGIN_ERROR;
  }
}

}  // namespace vidok
