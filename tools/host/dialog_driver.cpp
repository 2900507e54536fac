/*
 * Reads and operates a live dialog from outside, addressing its controls by id through Win32 calls
 * and window messages. Text is UTF-8 for callers and UTF-16 towards Windows. The actions use
 * synchronous calls, so the dialog has already reacted when they return and a following query sees
 * the new state. List selection and typing imitate the messages a user's input would cause, while
 * SetText writes directly. Describe combines the list queries with window state to give one
 * printable line for each child.
 */
#include <cstdio>

#include "tools/host/driver.h"
#include "tools/host/png.h"

namespace host {
namespace {

std::string TextOf(HWND window) {
  int length = GetWindowTextLengthW(window);
  // One extra character leaves room for the terminator that GetWindowTextW writes; the string is
  // then cut to the length really copied, which is 0 on failure.
  std::wstring text(length + 1, L'\0');
  int got = GetWindowTextW(window, &text[0], length + 1);
  text.resize(got > 0 ? got : 0);
  return ToUtf8(text.c_str());
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return ToUtf8(name);
}

}  // namespace

std::string DialogDriver::Caption() const { return TextOf(dialog_); }

std::string DialogDriver::Text(int id) const { return TextOf(Control(id)); }

// Existence is tested first, so a missing control counts as not enabled.
bool DialogDriver::Enabled(int id) const { return Exists(id) && IsWindowEnabled(Control(id)); }

bool DialogDriver::Visible(int id) const { return Exists(id) && IsWindowVisible(Control(id)); }

bool DialogDriver::Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

std::vector<std::string> DialogDriver::ListLines(int id) const {
  std::vector<std::string> lines;
  HWND list = Control(id);
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    // The length excludes the terminator, hence the extra character. An error length is negative
    // and falls back to a single character.
    std::wstring line(length > 0 ? length + 1 : 1, L'\0');
    LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
    line.resize(got > 0 ? got : 0);
    lines.push_back(ToUtf8(line.c_str()));
  }
  return lines;
}

int DialogDriver::ListSelection(int id) const {
  LRESULT selected = SendDlgItemMessageW(dialog_, id, LB_GETCURSEL, 0, 0);
  // -1 stands for no selection as well as for an error.
  return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

int DialogDriver::ListHorizontalExtent(int id) const {
  return static_cast<int>(SendDlgItemMessageW(dialog_, id, LB_GETHORIZONTALEXTENT, 0, 0));
}

bool DialogDriver::Bold(int id) const {
  HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog_, id, WM_GETFONT, 0, 0));
  LOGFONTW description = {};
  // A null font means that the control draws with the system font, which is reported as not bold.
  if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0) return false;
  return description.lfWeight >= FW_BOLD;
}

void DialogDriver::SelectListLine(int id, int index) {
  SendDlgItemMessageW(dialog_, id, LB_SETCURSEL, index, 0);
  // A list box sends no LBN_SELCHANGE when its selection is set by message, so the notification is
  // sent by hand; without it the dialog would not learn of the new selection.
  Command(id, LBN_SELCHANGE);
}

// Replaces the text in one step, without the edit's limit on typed input.
void DialogDriver::SetText(int id, const std::string& text) {
  SetWindowTextW(Control(id), FromUtf8(text).c_str());
}

void DialogDriver::Type(int id, const std::string& text) {
  HWND edit = Control(id);
  SetFocus(edit);
  // Selecting 0 to -1 takes in the whole text, so WM_CLEAR empties the edit before typing starts.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  // One WM_CHAR per UTF-16 unit takes the path of real keystrokes, so the edit applies its typing
  // limit and notifies its parent as it goes.
  for (wchar_t c : FromUtf8(text)) SendMessageW(edit, WM_CHAR, c, 1);
}

bool DialogDriver::Click(int id) {
  HWND control = Control(id);
  // Refuses what a user could not press. The click is sent synchronously, so the dialog may
  // already be destroyed when this returns true.
  if (control == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

void DialogDriver::Command(int id, int notification) {
  // Has the form of a control's own notification: id in the low word, notification code in the
  // high word and the control's handle in lParam.
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(Control(id)));
}

bool DialogDriver::SavePicture(const std::string& path) const {
  // RDW_UPDATENOW makes the dialog and its children paint before the call returns, so the copy
  // below shows their current state.
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT frame;
  if (!GetWindowRect(dialog_, &frame)) return false;
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return false;
  // The dialog as it is drawn, frame and caption included: read through the
  // window's own device context, which holds what it and its controls painted
  // whether or not the display has caught up yet.
  HDC screen = GetWindowDC(dialog_);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The bitmap owns the memory behind bits. At 32 bits per pixel its rows have no padding, so the
  // pixels can be read as one continuous run.
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (bitmap != nullptr && memory != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != 0;
    // GDI may batch drawing calls, so they are flushed before the pixels are read directly.
    GdiFlush();
    // A bitmap still selected into a device context cannot be deleted, so the old one is put back
    // first.
    SelectObject(memory, old);
  }
  std::vector<uint8_t> rgb;
  if (copied) {
    const auto* pixels = static_cast<const uint8_t*>(bits);
    rgb.resize(size_t(width) * height * 3);
    // Each pixel is stored as blue, green, red and an unused byte; PNG wants red, green, blue.
    // This must be done before DeleteObject frees the memory behind bits.
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      rgb[3 * i] = pixels[4 * i + 2];
      rgb[3 * i + 1] = pixels[4 * i + 1];
      rgb[3 * i + 2] = pixels[4 * i];
    }
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  // A device context from GetWindowDC is released, whereas the created one is deleted.
  ReleaseDC(dialog_, screen);
  return copied && WritePng(path, width, height, rgb);
}

std::vector<std::string> DialogDriver::Describe() const {
  std::vector<std::string> lines;
  // Visits direct children only, in their z-order.
  for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    std::string line = std::to_string(id) + " " + ClassOf(child);
    if (!IsWindowVisible(child)) line += " hidden";
    if (!IsWindowEnabled(child)) line += " disabled";
    // The class is tested too, because a check state means something only for buttons.
    if (IsDlgButtonChecked(dialog_, id) == BST_CHECKED && ClassOf(child) == "Button") line += " checked";
    std::string text = TextOf(child);
    if (ClassOf(child) == "ListBox") {
      std::vector<std::string> rows = ListLines(id);
      int selected = ListSelection(id);
      // A list box shows its rows in place of its window text, the selected one starred, as in
      // "one | *two".
      text.clear();
      for (size_t i = 0; i < rows.size(); ++i)
        text += (i ? " | " : "") + std::string(int(i) == selected ? "*" : "") + rows[i];
    }
    std::string shown;
    // Keeps each control on one line: a line feed becomes a visible \n and a carriage return is
    // dropped, so "a", CR, LF, "b" reads a\nb.
    for (char c : text) shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
    lines.push_back(line + ": \"" + shown + "\"");
  }
  return lines;
}

}  // namespace host
