// What a dialog does, apart from how it is drawn. Each dialog is one
// DialogLogic: it fills its controls when the dialog opens, and it answers the
// commands of its controls (a click, a selection, a changed text; OK and
// Cancel), reading and setting them only through DialogControls. The same
// logic runs under the Windows dialog templates and under the host's own forms
// on Linux; the tests drive it through a recording set of controls.
//
//   class AboutLogic : public DialogLogic {
//     void Init(DialogControls& c) override { c.SetText(1001, "..."); }
//     void Command(DialogControls& c, int id, DialogNotice) override {
//       if (id == kDialogOk || id == kDialogCancel) c.Close(id);
//     }
//   };
//   AboutLogic about;
//   ShowDialog(103, about, owner, module);   // 1 OK, 2 Cancel, 0 / -1 not shown
//
// Controls are named by the ids of the Windows templates; texts are the
// plug-in's 8-bit text (ANSI on Windows, UTF-8 on Linux) or UTF-16.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/error_display.h"
#include "common/status.h"

struct HINSTANCE__;
using ModuleHandle = HINSTANCE__*;

constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;
constexpr int kMessageLineId = 1003;

// The host the plug-in runs in, as texts that name it say it: "Total
// Commander" on Windows, "Double Commander" on Linux.
extern const char kHostProductName[];

// What a control reports: an edit's text changed, or anything else (a button
// or box clicked, a list line selected, an edit's other notices).
enum class DialogNotice { Clicked, Changed };

class DialogLogic;

class DialogControls {
 public:
  virtual void SetText(int id, const char* text) = 0;
  virtual void SetText(int id, const char16_t* text) = 0;
  // Reads a control's text into a field of `size` characters (terminator
  // included): the field is zeroed first and never overrun. Returns the whole
  // text's length, so a caller sees a text longer than its field.
  virtual size_t ReadText(int id, char* field, size_t size) = 0;
  virtual size_t ReadText(int id, char16_t* field, size_t size) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void SetVisible(int id, bool visible) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  // The typing limit of an edit, in characters.
  virtual void LimitText(int id, size_t characters) = 0;
  // List boxes: a line added (its index, negative when refused), the selected
  // line (-1 when none), and a line's text into a field as ReadText does
  // (false when there is no such line or it cannot be read).
  virtual int ListAdd(int id, const char* line) = 0;
  virtual void ListSelect(int id, int line) = 0;
  virtual int ListSelection(int id) = 0;
  virtual bool ListLine(int id, int line, char* field, size_t size) = 0;
  // Lets the list's longest line be scrolled into view; false when a line
  // could not be measured.
  virtual bool FitListWidth(int id) = 0;
  // Moves the keyboard focus to a control once the dialog is shown.
  virtual void Focus(int id) = 0;
  // Message boxes over the dialog (ShowErrorBox, ShowError).
  virtual void ErrorBox(const char* text) = 0;
  virtual void Error(const Status& status) = 0;
  // Another dialog over this one; its end code as ShowDialog gives it.
  virtual intptr_t Nested(int templateId, DialogLogic& logic) = 0;
  // Ends the dialog with `code`.
  virtual void Close(int code) = 0;

 protected:
  ~DialogControls() = default;
};

class DialogLogic {
 public:
  DialogLogic() = default;
  DialogLogic(const DialogLogic&) = delete;
  DialogLogic& operator=(const DialogLogic&) = delete;
  virtual ~DialogLogic() = default;

  // Whether the message line (1003) is drawn in bold.
  virtual bool BoldMessageLine() const { return false; }
  // Fills the controls from the dialog's data and shows what depends on them.
  // Commands that filling causes are not passed on.
  virtual void Init(DialogControls& controls) = 0;
  // A command from control `id`; OK is 1, Cancel 2 (also Esc and the close box).
  virtual void Command(DialogControls& controls, int id, DialogNotice notice) = 0;
};

// Whether the dialogs can be shown: always on Windows; on Linux when the host
// handed over its forms (DialogBoxLFM and SendDlgMsg). A host without them
// (our command-line host) shows no dialog of ours, and the plug-ins do without.
bool HostDrawsDialogs();

// Runs the dialog of template `templateId` with `logic`, modal over `owner`;
// its end code (the one given to Close), or 0 / -1 when it could not be shown,
// which callers take as not accepted.
intptr_t ShowDialog(int templateId, DialogLogic& logic, WindowHandle owner, ModuleHandle module);
