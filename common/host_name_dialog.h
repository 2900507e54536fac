// The host-name options of a configuration dialog, alike in the Parvel and
// Gostra plug-ins: parameters in decimal (a check box), two pattern texts with
// a radio button each for the active one, and the gap before the parameters
// (three radio buttons). Every radio button starts a group of its own, so the
// dialog keeps exactly one of each set checked itself.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/dialog.h"
#include "common/host_name_dialog_ids.h"
#include "common/naming.h"
#include "common/naming_settings.h"

// Gap modes outside 1..3 act as 1 (aligned extensions).
inline uint32_t EffectiveGapMode(uint32_t gapMode) { return gapMode >= 1 && gapMode <= 3 ? gapMode : 1; }

// Whether two naming records give different host names: the base of the
// parameters, the gap and the compiled pattern, compared as they act.
inline bool HostNamesDiffer(const FileNamingMode& a, const FileNamingMode& b) {
  return (a.decimal != 0) != (b.decimal != 0) || EffectiveGapMode(a.gapMode) != EffectiveGapMode(b.gapMode) ||
         strncmp(a.compiledPattern, b.compiledPattern, kCompiledPatternSize) != 0;
}

template <int Id>
class HostNameDialog : public Dialog<Id> {
 protected:
  // Fills the controls from `fields`; a gap mode outside 1..3 checks no gap button.
  void FillHostNameControls(NamingFields fields) {
    this->CheckItem(IDC_PARAMS_DECIMAL, fields.mode.decimal != 0);
    uint32_t gap = fields.mode.gapMode;
    this->CheckRadio(IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT, gap >= 1 && gap <= 3 ? IDC_GAP_ALIGNED - 1 + int(gap) : 0);
    this->CheckRadio(IDC_PATTERN1, IDC_PATTERN2, fields.patternNumber == 2 ? IDC_PATTERN2 : IDC_PATTERN1);
    this->LimitItemText(IDC_PATTERN1_TEXT, kPatternTextSize - 1);
    this->LimitItemText(IDC_PATTERN2_TEXT, kPatternTextSize - 1);
    this->SetItemText(IDC_PATTERN1_TEXT, fields.pattern1);
    this->SetItemText(IDC_PATTERN2_TEXT, fields.pattern2);
  }

  // Reads the controls over `fields` and compiles the active pattern into the
  // record (empty when it does not compile). False when the options are not
  // valid: the active pattern does not compile, or a text is longer than its
  // field holds (set by a program past the typing limit), which is refused
  // rather than saved cut.
  bool ReadHostNameControls(NamingFields fields) {
    fields.mode.decimal = this->IsItemChecked(IDC_PARAMS_DECIMAL) ? 1 : 0;
    int gap = this->CheckedRadio(IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT);
    fields.mode.gapMode = gap == 0 ? 1 : static_cast<uint32_t>(gap - (IDC_GAP_ALIGNED - 1));
    bool whole = ReadPattern(IDC_PATTERN1_TEXT, fields.pattern1);
    whole = ReadPattern(IDC_PATTERN2_TEXT, fields.pattern2) && whole;
    if (this->IsItemChecked(IDC_PATTERN2)) {
      fields.patternNumber = 2;
    } else if (this->IsItemChecked(IDC_PATTERN1)) {
      fields.patternNumber = 1;
    }
    const char* active = fields.patternNumber == 2 ? fields.pattern2 : fields.pattern1;
    bool compiled = CompilePattern(active, fields.mode.compiledPattern);
    return compiled && whole;
  }

  // A command from one of the controls: radio buttons are checked within their
  // set. True when the dialog should update what depends on the options.
  bool OnHostNameCommand(int id, int notification) {
    switch (id) {
      case IDC_PATTERN1:
      case IDC_PATTERN2:
        this->CheckRadio(IDC_PATTERN1, IDC_PATTERN2, id);
        return true;
      case IDC_GAP_ALIGNED:
      case IDC_GAP_VARIABLE_FONT:
      case IDC_GAP_FIXED_FONT:
        this->CheckRadio(IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT, id);
        return true;
      case IDC_PARAMS_DECIMAL:
        return true;
      case IDC_PATTERN1_TEXT:
      case IDC_PATTERN2_TEXT:
        return notification == DialogBase::kEditChanged;
      default:
        return false;
    }
  }

  // Enables or disables all of the controls.
  void EnableHostNameControls(bool enabled) {
    static const int kIds[] = {IDC_PARAMS_DECIMAL, IDC_PATTERN1,    IDC_PATTERN2,          IDC_PATTERN1_TEXT,
                               IDC_PATTERN2_TEXT,  IDC_GAP_ALIGNED, IDC_GAP_VARIABLE_FONT, IDC_GAP_FIXED_FONT};
    for (int id : kIds) this->EnableItem(id, enabled);
  }

 private:
  // The text of a pattern edit into its field; false when the text is longer
  // than the field holds.
  bool ReadPattern(int id, char (&field)[kPatternTextSize]) {
    char text[kPatternTextSize + 1];
    this->ReadItemText(id, text, sizeof text);
    memcpy(field, text, kPatternTextSize);
    field[kPatternTextSize - 1] = 0;
    return text[kPatternTextSize - 1] == 0;
  }
};
