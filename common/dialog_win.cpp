#include <windows.h>

#include <cstring>

#include "common/dialog_logic.h"
#include "common/heap.h"
#include "common/plugin_identity.h"

namespace {

// The longest list line measured or read; a longer one counts as unreadable.
constexpr LRESULT kLongestLine = 1000000000;

// A text buffer on the guarded heap that only grows.
class TextBuffer {
 public:
  ~TextBuffer() { Free(units_); }
  // Room for `count` UTF-16 units; null when the heap refuses.
  wchar_t* Room(size_t count) {
    if (count > capacity_) {
      void* grown = units_ == nullptr ? Allocate(count * sizeof(wchar_t))
                                      : Resize(units_, count * sizeof(wchar_t));
      if (grown == nullptr) return nullptr;
      units_ = static_cast<wchar_t*>(grown);
      capacity_ = count;
    }
    return units_;
  }

 private:
  wchar_t* units_ = nullptr;
  size_t capacity_ = 0;
};

HWND AsWindow(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// Sets a list box's horizontal scroll range so that its longest line can be
// scrolled into view; false (the range unchanged) when a line cannot be measured.
bool FitListBoxExtent(HWND list) {
  int border = GetSystemMetrics(SM_CXBORDER);
  if (border < 0) border = 0;
  HDC dc = GetDC(list);
  if (dc == nullptr) return false;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  LONG style = GetWindowLongW(list, GWL_STYLE);

  TextBuffer text;
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  bool measured = count >= 0;
  int widest = 0;
  for (LRESULT i = 0; measured && i < count; ++i) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    wchar_t* units = length >= 0 && length < kLongestLine ? text.Room(size_t(length) + 5) : nullptr;
    if (units == nullptr) {
      measured = false;
      break;
    }
    LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(units));
    if (got < 0 || got > length) {
      measured = false;
      break;
    }
    int width;
    if (style & LBS_USETABSTOPS) {
      DWORD extent = GetTabbedTextExtentW(dc, units, static_cast<int>(got), 0, nullptr);
      if (extent == 0 && got != 0) {
        measured = false;
        break;
      }
      width = LOWORD(extent) + 3;
    } else {
      SIZE size;
      if (!GetTextExtentPoint32W(dc, units, static_cast<int>(got), &size)) {
        measured = false;
        break;
      }
      width = size.cx + 2;
    }
    width += 3 * border + 5;
    if (width > widest) widest = width;
  }
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  ReleaseDC(list, dc);
  if (!measured) return false;
  SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
  return true;
}

// The text of list line `index` in a field of `size` characters, its length
// asked first; false when there is no such line or its text cannot be read.
// The text of list line `index` in a field of `size` characters, its length
// asked first; false when there is no such line or its text cannot be read.
bool ReadListLine(HWND list, int index, char* field, size_t size) {
  if (size == 0) return false;
  memset(field, 0, size);
  LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR || length < 0 || length >= kLongestLine) return false;
  // LB_GETTEXT writes the whole line: the buffer is made to its length first.
  void* line = Allocate(size_t(length) + 1);
  if (line == nullptr) return false;
  LRESULT got = SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(line));
  bool read = got != LB_ERR && got >= 0 && got <= length;
  if (read) {
    size_t copy = size_t(got) < size - 1 ? size_t(got) : size - 1;
    memcpy(field, line, copy);
  }
  Free(line);
  return read;
}

}  // namespace

const char kHostProductName[] = "Total Commander";

// The host draws no dialog here: the plug-in shows its templates itself.
bool HostDrawsDialogs() { return true; }

namespace {

// One dialog template driven by a DialogLogic. The one dialog procedure of
// every dialog finds the object in the window's user data (it comes with
// WM_INITDIALOG); the logic fills the controls before the dialog is ready, and
// gets every WM_COMMAND after, so that the notices its filling causes are not
// taken for the user's.
class LogicDialog final : public DialogControls {
 public:
  explicit LogicDialog(DialogLogic& logic) : logic_(logic) {}

  // Runs the dialog of template `id`; its end code, or 0 / -1 when it could
  // not be shown (a missing template), which callers take as not accepted.
  intptr_t Run(int id, WindowHandle owner, ModuleHandle from) {
    module_ = from;
#if COMMON_TEXT_WIDE
    INT_PTR code = DialogBoxParamW(reinterpret_cast<HINSTANCE>(from), MAKEINTRESOURCEW(id), AsWindow(owner),
                                   Procedure, reinterpret_cast<LPARAM>(this));
#else
    INT_PTR code = DialogBoxParamA(reinterpret_cast<HINSTANCE>(from), MAKEINTRESOURCEA(id), AsWindow(owner),
                                   Procedure, reinterpret_cast<LPARAM>(this));
#endif
    // A dialog that ended some other way than through Close still must not
    // leave its font behind.
    if (boldFont_ != nullptr) {
      DeleteObject(boldFont_);
      boldFont_ = nullptr;
    }
    window_ = nullptr;
    return code;
  }

  void SetText(int id, const char* text) override { SetDlgItemTextA(AsWindow(window_), id, text); }
  void SetText(int id, const char16_t* text) override {
    SetDlgItemTextW(AsWindow(window_), id, reinterpret_cast<const wchar_t*>(text));
  }

  // GetDlgItemText cuts to the buffer it is given and terminates the text.
  size_t ReadText(int id, char* field, size_t size) override {
    if (size == 0) return 0;
    memset(field, 0, size);
    GetDlgItemTextA(AsWindow(window_), id, field, static_cast<int>(size));
    field[size - 1] = 0;
    int length = GetWindowTextLengthA(Item(id));
    return length > 0 ? size_t(length) : 0;
  }

  size_t ReadText(int id, char16_t* field, size_t size) override {
    if (size == 0) return 0;
    memset(field, 0, size * sizeof(char16_t));
    GetDlgItemTextW(AsWindow(window_), id, reinterpret_cast<wchar_t*>(field), static_cast<int>(size));
    field[size - 1] = 0;
    int length = GetWindowTextLengthW(Item(id));
    return length > 0 ? size_t(length) : 0;
  }

  void Enable(int id, bool enabled) override { EnableWindow(Item(id), enabled ? TRUE : FALSE); }
  void SetVisible(int id, bool visible) override { ShowWindow(Item(id), visible ? SW_SHOW : SW_HIDE); }
  bool IsChecked(int id) override { return IsDlgButtonChecked(AsWindow(window_), id) == BST_CHECKED; }
  void SetChecked(int id, bool checked) override {
    CheckDlgButton(AsWindow(window_), id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  void LimitText(int id, size_t characters) override { Send(id, EM_LIMITTEXT, characters, 0); }

  int ListAdd(int id, const char* line) override {
    return static_cast<int>(
        SendDlgItemMessageA(AsWindow(window_), id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)));
  }
  void ListSelect(int id, int line) override { SendDlgItemMessageA(AsWindow(window_), id, LB_SETCURSEL, line, 0); }
  int ListSelection(int id) override {
    LRESULT line = SendDlgItemMessageA(AsWindow(window_), id, LB_GETCURSEL, 0, 0);
    return line >= 0 && line <= INT32_MAX ? static_cast<int>(line) : -1;
  }
  bool ListLine(int id, int line, char* field, size_t size) override {
    return ReadListLine(Item(id), line, field, size);
  }
  bool FitListWidth(int id) override { return FitListBoxExtent(Item(id)); }

  // Posted, so that the focus moves once the dialog has set its own.
  void Focus(int id) override {
    PostMessageW(AsWindow(window_), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
  }

  void ErrorBox(const char* text) override { ShowErrorBox(text, window_); }
  void Error(const Status& status) override { ShowError(status, window_); }
  intptr_t Nested(int templateId, DialogLogic& logic) override {
    return ShowDialog(templateId, logic, window_, module_);
  }

  // Gives the message line its own font back, deletes the bold one and ends
  // the dialog.
  void Close(int code) override {
    if (boldFont_ != nullptr) {
      Send(kMessageLineId, WM_SETFONT, reinterpret_cast<WPARAM>(previousFont_), FALSE);
      DeleteObject(boldFont_);
      boldFont_ = nullptr;
    }
    EndDialog(AsWindow(window_), code);
  }

 private:
  static constexpr int kEditChanged = 0x0300;  // EN_CHANGE

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* dialog = reinterpret_cast<LogicDialog*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
      dialog->window_ = reinterpret_cast<WindowHandle>(window);
      dialog->Open();
      return TRUE;  // the system sets the focus
    }
    auto* dialog = reinterpret_cast<LogicDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dialog == nullptr || message != WM_COMMAND || !dialog->ready_) return FALSE;
    int id = static_cast<int>(wParam & 0xFFFF);
    int notification = static_cast<int>((wParam >> 16) & 0xFFFF);
    dialog->logic_.Command(*dialog, id, notification == kEditChanged ? DialogNotice::Changed : DialogNotice::Clicked);
    return TRUE;
  }

  void Open() {
    ready_ = false;
    if (logic_.BoldMessageLine()) MakeMessageLineBold();
    logic_.Init(*this);
    ready_ = true;
  }

  // The font is made once; the line's own font is kept, so that closing can
  // give it back.
  void MakeMessageLineBold() {
    if (boldFont_ == nullptr)
      boldFont_ = CreateFontA(0, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "MS Shell Dlg");
    previousFont_ = reinterpret_cast<HFONT>(Send(kMessageLineId, WM_GETFONT, 0, 0));
    Send(kMessageLineId, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);
  }

  HWND Item(int id) const { return GetDlgItem(AsWindow(window_), id); }

  // A message to a control, in the plug-in's text width.
  intptr_t Send(int id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
#if COMMON_TEXT_WIDE
    return SendDlgItemMessageW(AsWindow(window_), id, message, wParam, lParam);
#else
    return SendDlgItemMessageA(AsWindow(window_), id, message, wParam, lParam);
#endif
  }

  DialogLogic& logic_;
  WindowHandle window_ = nullptr;
  ModuleHandle module_ = nullptr;
  bool ready_ = false;
  HFONT boldFont_ = nullptr;
  HFONT previousFont_ = nullptr;
};

}  // namespace

intptr_t ShowDialog(int templateId, DialogLogic& logic, WindowHandle owner, ModuleHandle module) {
  LogicDialog dialog(logic);
  return dialog.Run(templateId, owner, module);
}
