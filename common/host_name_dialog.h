// The host-name options of a configuration dialog, alike in the Parvel and
// Gostra plug-ins: parameters in decimal (a check box), two pattern texts with
// a radio button each for the active one, and the gap before the parameters
// (three radio buttons). Every radio button starts a group of its own, so the
// dialog keeps exactly one of each set checked itself.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/dialog_logic.h"
#include "common/host_name_dialog_ids.h"
#include "common/naming.h"
#include "common/naming_settings.h"

// Gap modes outside 1..3 act as 1 (aligned extensions).
inline uint32_t EffectiveGapMode(uint32_t gapMode) { return gapMode >= 1 && gapMode <= 3 ? gapMode : 1; }

// Room for "\nPlease restart all instances of <host> to fully apply new <plug-in> settings!".
constexpr size_t kRestartNoteSize = 120;

// Whether two naming records give different host names: the base of the
// parameters, the gap and the compiled pattern, compared as they act.
inline bool HostNamesDiffer(const FileNamingMode& a, const FileNamingMode& b) {
  return (a.decimal != 0) != (b.decimal != 0) || EffectiveGapMode(a.gapMode) != EffectiveGapMode(b.gapMode) ||
         strncmp(a.compiledPattern, b.compiledPattern, kCompiledPatternSize) != 0;
}

// Fills the controls from `fields`; a gap mode outside 1..3 checks no gap button.
void FillHostNameControls(DialogControls& c, NamingFields fields);

// Reads the controls over `fields` and compiles the active pattern into the
// record (empty when it does not compile). False when the options are not
// valid: the active pattern does not compile, or a text is longer than its
// field holds (set by a program past the typing limit), which is refused
// rather than saved cut.
bool ReadHostNameControls(DialogControls& c, NamingFields fields);

// A command from one of the controls: radio buttons are checked within their
// set. True when the dialog should update what depends on the options.
bool OnHostNameCommand(DialogControls& c, int id, DialogNotice notice);

// Enables or disables all of the controls.
void EnableHostNameControls(DialogControls& c, bool enabled);

// Radio buttons first..last: checks `id` and clears the others (none when `id`
// is outside the range); the first checked id, or 0 when none is.
void CheckRadio(DialogControls& c, int first, int last, int id);
int CheckedRadio(DialogControls& c, int first, int last);

// A configuration dialog with the host-name options (Parvel's, Gostra's):
// `record` holds the options when the dialog opened and, once OK is pressed
// with options that can be accepted, the accepted ones; Cancel closes; the
// commands of the host-name controls and of the plug-in's own controls update
// what depends on the options. A plug-in supplies its own controls' reading,
// commands and updating.
template <typename Record>
class HostNameConfigLogic : public DialogLogic {
 public:
  explicit HostNameConfigLogic(const Record& snapshot) : record(snapshot) {}

  Record record;

  bool BoldMessageLine() const override { return true; }
  void Command(DialogControls& c, int id, DialogNotice notice) override {
    if (id == kDialogOk) {
      Record accepted;
      if (!ReadControls(c, accepted)) return;
      record = accepted;
      c.Close(kDialogOk);
    } else if (id == kDialogCancel) {
      c.Close(kDialogCancel);
    } else if (OwnCommand(c, id) || OnHostNameCommand(c, id, notice)) {
      Update(c);
    }
  }

 protected:
  // A command of the plug-in's own controls; true when the dialog is to update.
  virtual bool OwnCommand(DialogControls& c, int id) = 0;
  // The options as the controls show them, over a copy of `record`; false when
  // they cannot be accepted.
  virtual bool ReadControls(DialogControls& c, Record& out) = 0;
  // What depends on the options: enabled controls, the message line, OK.
  virtual void Update(DialogControls& c) = 0;
};

// The message line of a configuration dialog: "\nInvalid file name pattern!"
// while the options are not valid, else the restart note of `plugin` when
// `restart`, else nothing.
const char* ConfigMessage(bool valid, bool restart, const char* plugin, char (&note)[kRestartNoteSize]);
