// Windows: modal dialogs from the plug-in's dialog templates, shown over the
// host's window; the back end under ShowDialog (dialog_logic.h). One dialog
// procedure routes every message to the dialog object kept with the window;
// the dialog fills its controls in OnInit and acts on WM_COMMAND in OnMessage
// once it is ready.
//
//   class AboutDialog : public Dialog<103> {
//     bool OnInit(uintptr_t, intptr_t) override { ...; ready = true; return true; }
//     bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {...}
//   };
//   AboutDialog about;
//   if (about.Show(FindHostWindow(), module) == 1) ...   // 1 OK, 2 Cancel
//
// The text of controls can be set and read in both widths whatever the
// plug-in's own width; the dialog itself is created with DialogBoxParamW in a
// UTF-16 plug-in and DialogBoxParamA otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/dialog_logic.h"
#include "common/error_display.h"

struct HFONT__;
using FontHandle = HFONT__*;

class DialogBase {
 public:
  DialogBase() = default;
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;
  virtual ~DialogBase();

  // Fills the controls; the result is WM_INITDIALOG's (true lets the system set the focus).
  virtual bool OnInit(uintptr_t wParam, intptr_t lParam) = 0;
  // Handles one message after WM_INITDIALOG; the result is the dialog procedure's.
  virtual bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

  WindowHandle window = nullptr;
  WindowHandle parent = nullptr;
  ModuleHandle module = nullptr;
  bool ready = false;
  FontHandle boldFont = nullptr;

 protected:
  // Runs the dialog of template `id`; its end code, or 0 / -1 when it could not
  // be shown (a missing template), which callers take as not accepted.
  intptr_t ShowTemplate(int id, WindowHandle owner, ModuleHandle from);

  // The message line (1003) in bold: the font is made once, the line's own
  // font remembered so that closing can give it back.
  void MakeMessageLineBold();
  // Restores the message line's font, deletes the bold one and ends the dialog.
  void CloseWith(int code);

  // Controls.
  WindowHandle Item(int id) const;
  void SetItemText(int id, const char* text);
  void SetItemText(int id, const char16_t* text);
  // Reads a control's text into a field of `size` characters (terminator
  // included): the field is zeroed first and never overrun, whatever the text.
  void ReadItemText(int id, char* field, size_t size);
  void ReadItemText(int id, char16_t* field, size_t size);
  void EnableItem(int id, bool enabled);
  void ShowItem(int id, bool shown);
  bool IsItemChecked(int id);
  void CheckItem(int id, bool checked);
  // A message to a control, in the plug-in's text width (texts in lParam are
  // UTF-16 in a UTF-16 plug-in, ANSI otherwise).
  intptr_t SendItem(int id, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // WM_COMMAND's parts.
  static int CommandId(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
  static int Notification(uintptr_t wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }
  static constexpr int kEditChanged = 0x0300;  // EN_CHANGE

  // Radio buttons first..last: checks `id` and clears the others (none when
  // `id` is outside the range); the first checked id, or 0 when none is.
  void CheckRadio(int first, int last, int id);
  int CheckedRadio(int first, int last);
  // The typing limit of an edit, in characters.
  void LimitItemText(int id, size_t characters);

 private:
  FontHandle previousFont_ = nullptr;
};

template <int Id>
class Dialog : public DialogBase {
 public:
  static constexpr int kTemplateId = Id;
  intptr_t Show(WindowHandle owner, ModuleHandle from) { return ShowTemplate(Id, owner, from); }
};

// Sets a list box's horizontal scroll range so that its longest line can be
// scrolled into view; false (the range unchanged) when a line cannot be measured.
bool FitListBoxExtent(WindowHandle list);

// The text of list line `index` in a field of `size` characters, its length
// asked first; false when there is no such line or its text cannot be read.
bool ReadListLine(WindowHandle list, int index, char* field, size_t size);
