#include <windows.h>

#include <cstring>

#include "common/dialog.h"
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

// The one window procedure of every dialog: the object comes with
// WM_INITDIALOG and is kept in the window's user data from then on.
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<DialogBase*>(lParam);
    dialog->window = reinterpret_cast<WindowHandle>(window);
    dialog->ready = false;
    dialog->boldFont = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    return dialog->OnInit(wParam, lParam) ? TRUE : FALSE;
  }
  auto* dialog = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog == nullptr) return FALSE;  // messages before WM_INITDIALOG
  return dialog->OnMessage(message, wParam, lParam) ? TRUE : FALSE;
}

}  // namespace

DialogBase::~DialogBase() = default;

intptr_t DialogBase::ShowTemplate(int id, WindowHandle owner, ModuleHandle from) {
  parent = owner;
  module = from;
#if COMMON_TEXT_WIDE
  INT_PTR code = DialogBoxParamW(reinterpret_cast<HINSTANCE>(from), MAKEINTRESOURCEW(id),
                                 AsWindow(owner), DialogProc, reinterpret_cast<LPARAM>(this));
#else
  INT_PTR code = DialogBoxParamA(reinterpret_cast<HINSTANCE>(from), MAKEINTRESOURCEA(id),
                                 AsWindow(owner), DialogProc, reinterpret_cast<LPARAM>(this));
#endif
  // A dialog that ended some other way than through CloseWith still must not
  // leave its font behind.
  if (boldFont != nullptr) {
    DeleteObject(reinterpret_cast<HFONT>(boldFont));
    boldFont = nullptr;
  }
  window = nullptr;
  return code;
}

void DialogBase::MakeMessageLineBold() {
  if (boldFont == nullptr)
    boldFont = reinterpret_cast<FontHandle>(
        CreateFontA(0, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "MS Shell Dlg"));
  previousFont_ = reinterpret_cast<FontHandle>(SendItem(kMessageLineId, WM_GETFONT, 0, 0));
  SendItem(kMessageLineId, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont), FALSE);
}

void DialogBase::CloseWith(int code) {
  if (boldFont != nullptr) {
    SendItem(kMessageLineId, WM_SETFONT, reinterpret_cast<WPARAM>(previousFont_), FALSE);
    DeleteObject(reinterpret_cast<HFONT>(boldFont));
    boldFont = nullptr;
  }
  EndDialog(AsWindow(window), code);
}

WindowHandle DialogBase::Item(int id) const {
  return reinterpret_cast<WindowHandle>(GetDlgItem(AsWindow(window), id));
}

void DialogBase::SetItemText(int id, const char* text) { SetDlgItemTextA(AsWindow(window), id, text); }

void DialogBase::SetItemText(int id, const char16_t* text) {
  SetDlgItemTextW(AsWindow(window), id, reinterpret_cast<const wchar_t*>(text));
}

void DialogBase::ReadItemText(int id, char* field, size_t size) {
  if (size == 0) return;
  memset(field, 0, size);
  // GetDlgItemText cuts to the buffer it is given and terminates the text.
  GetDlgItemTextA(AsWindow(window), id, field, static_cast<int>(size));
  field[size - 1] = 0;
}

void DialogBase::ReadItemText(int id, char16_t* field, size_t size) {
  if (size == 0) return;
  memset(field, 0, size * sizeof(char16_t));
  GetDlgItemTextW(AsWindow(window), id, reinterpret_cast<wchar_t*>(field), static_cast<int>(size));
  field[size - 1] = 0;
}

void DialogBase::EnableItem(int id, bool enabled) { EnableWindow(AsWindow(Item(id)), enabled ? TRUE : FALSE); }

void DialogBase::ShowItem(int id, bool shown) { ShowWindow(AsWindow(Item(id)), shown ? SW_SHOW : SW_HIDE); }

bool DialogBase::IsItemChecked(int id) {
  return IsDlgButtonChecked(AsWindow(window), id) == BST_CHECKED;
}

void DialogBase::CheckItem(int id, bool checked) {
  CheckDlgButton(AsWindow(window), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void DialogBase::CheckRadio(int first, int last, int id) {
  if (id >= first && id <= last) {
    CheckRadioButton(AsWindow(window), first, last, id);
  } else {
    for (int each = first; each <= last; ++each) CheckItem(each, false);
  }
}

int DialogBase::CheckedRadio(int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsItemChecked(id)) return id;
  return 0;
}

void DialogBase::LimitItemText(int id, size_t characters) { SendItem(id, EM_LIMITTEXT, characters, 0); }

intptr_t DialogBase::SendItem(int id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
#if COMMON_TEXT_WIDE
  return SendDlgItemMessageW(AsWindow(window), id, message, wParam, lParam);
#else
  return SendDlgItemMessageA(AsWindow(window), id, message, wParam, lParam);
#endif
}

bool FitListBoxExtent(WindowHandle listHandle) {
  HWND list = AsWindow(listHandle);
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

bool ReadListLine(WindowHandle listHandle, int index, char* field, size_t size) {
  if (size == 0) return false;
  memset(field, 0, size);
  HWND list = AsWindow(listHandle);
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

const char kHostProductName[] = "Total Commander";

namespace {

// A dialog template driven by a DialogLogic: the logic fills the controls
// before the dialog is ready, and gets every WM_COMMAND after.
class LogicDialog : public DialogBase, public DialogControls {
 public:
  explicit LogicDialog(DialogLogic& logic) : logic_(logic) {}

  bool OnInit(uintptr_t, intptr_t) override {
    if (logic_.BoldMessageLine()) MakeMessageLineBold();
    logic_.Init(*this);
    ready = true;
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    DialogNotice notice = Notification(wParam) == kEditChanged ? DialogNotice::Changed : DialogNotice::Clicked;
    logic_.Command(*this, CommandId(wParam), notice);
    return true;
  }

  intptr_t Run(int templateId, WindowHandle owner, ModuleHandle module) {
    return ShowTemplate(templateId, owner, module);
  }

  void SetText(int id, const char* text) override { SetItemText(id, text); }
  void SetText(int id, const char16_t* text) override { SetItemText(id, text); }

  size_t ReadText(int id, char* field, size_t size) override {
    ReadItemText(id, field, size);
    int length = GetWindowTextLengthA(AsWindow(Item(id)));
    return length > 0 ? size_t(length) : 0;
  }

  size_t ReadText(int id, char16_t* field, size_t size) override {
    ReadItemText(id, field, size);
    int length = GetWindowTextLengthW(AsWindow(Item(id)));
    return length > 0 ? size_t(length) : 0;
  }

  void Enable(int id, bool enabled) override { EnableItem(id, enabled); }
  void SetVisible(int id, bool visible) override { ShowItem(id, visible); }
  bool IsChecked(int id) override { return IsItemChecked(id); }
  void SetChecked(int id, bool checked) override { CheckItem(id, checked); }
  void LimitText(int id, size_t characters) override { LimitItemText(id, characters); }

  int ListAdd(int id, const char* line) override {
    return static_cast<int>(
        SendDlgItemMessageA(AsWindow(window), id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)));
  }
  void ListSelect(int id, int line) override { SendDlgItemMessageA(AsWindow(window), id, LB_SETCURSEL, line, 0); }
  int ListSelection(int id) override {
    LRESULT line = SendDlgItemMessageA(AsWindow(window), id, LB_GETCURSEL, 0, 0);
    return line >= 0 && line <= INT32_MAX ? static_cast<int>(line) : -1;
  }
  bool ListLine(int id, int line, char* field, size_t size) override {
    return ReadListLine(Item(id), line, field, size);
  }
  void FitListWidth(int id) override { FitListBoxExtent(Item(id)); }

  // Posted, so that the focus moves once the dialog has set its own.
  void Focus(int id) override {
    PostMessageW(AsWindow(window), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
  }

  void ErrorBox(const char* text) override { ShowErrorBox(text, window); }
  void Error(const Status& status) override { ShowError(status, window); }
  intptr_t Nested(int templateId, DialogLogic& logic) override { return ShowDialog(templateId, logic, window, module); }
  void Close(int code) override { CloseWith(code); }

 private:
  DialogLogic& logic_;
};

}  // namespace

intptr_t ShowDialog(int templateId, DialogLogic& logic, WindowHandle owner, ModuleHandle module) {
  LogicDialog dialog(logic);
  return dialog.Run(templateId, owner, module);
}
