/*
 * Moves the host-name options between a dialog's controls and the naming fields, and keeps each
 * radio set to one choice. FillHostNameControls and ReadHostNameControls map gap modes 1 to 3 in
 * opposite directions, and both rely on the gap buttons having consecutive ids in mode order.
 */
#include "common/host_name_dialog.h"

#include <cstdio>

namespace {

// The text of a pattern edit into its field; false when the text is longer
// than the field holds.
bool ReadPattern(DialogControls& c, int id, char (&field)[kPatternTextSize]) {
  size_t length = c.ReadText(id, field, kPatternTextSize);
  // A length of kPatternTextSize already fails, as the ending null needs the last place.
  return length < kPatternTextSize;
}

}  // namespace

void CheckRadio(DialogControls& c, int first, int last, int id) {
  for (int each = first; each <= last; ++each) c.SetChecked(each, each == id);
}

int CheckedRadio(DialogControls& c, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (c.IsChecked(id)) return id;
  return 0;
}

void FillHostNameControls(DialogControls& c, NamingFields fields) {
  c.SetChecked(IDC_PARAMS_DECIMAL, fields.mode.decimal != 0);
  uint32_t gap = fields.mode.gapMode;
  // Mode 2 gives 1031 - 1 + 2 = 1032, the variable-font button; 0 lies outside the range and
  // clears all three.
  CheckRadio(c, IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT, gap >= 1 && gap <= 3 ? IDC_GAP_ALIGNED - 1 + int(gap) : 0);
  CheckRadio(c, IDC_PATTERN1, IDC_PATTERN2, fields.patternNumber == 2 ? IDC_PATTERN2 : IDC_PATTERN1);
  c.LimitText(IDC_PATTERN1_TEXT, kPatternTextSize - 1);
  c.LimitText(IDC_PATTERN2_TEXT, kPatternTextSize - 1);
  c.SetText(IDC_PATTERN1_TEXT, fields.pattern1);
  c.SetText(IDC_PATTERN2_TEXT, fields.pattern2);
}

bool ReadHostNameControls(DialogControls& c, NamingFields fields) {
  fields.mode.decimal = c.IsChecked(IDC_PARAMS_DECIMAL) ? 1 : 0;
  int gap = CheckedRadio(c, IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT);
  // The reverse mapping: 1033 - 1030 = 3. With no button checked the mode becomes 1.
  fields.mode.gapMode = gap == 0 ? 1 : static_cast<uint32_t>(gap - (IDC_GAP_ALIGNED - 1));
  bool whole = ReadPattern(c, IDC_PATTERN1_TEXT, fields.pattern1);
  // ReadPattern stands left of && so that the second text is read even when the first was too
  // long.
  whole = ReadPattern(c, IDC_PATTERN2_TEXT, fields.pattern2) && whole;
  // With neither button checked, patternNumber keeps the value it came in with.
  if (c.IsChecked(IDC_PATTERN2)) {
    fields.patternNumber = 2;
  } else if (c.IsChecked(IDC_PATTERN1)) {
    fields.patternNumber = 1;
  }
  const char* active = fields.patternNumber == 2 ? fields.pattern2 : fields.pattern1;
  // Compiled even when a text was too long, so compiledPattern is renewed in both cases.
  bool compiled = CompilePattern(active, fields.mode.compiledPattern);
  return compiled && whole;
}

bool OnHostNameCommand(DialogControls& c, int id, DialogNotice notice) {
  switch (id) {
    case IDC_PATTERN1:
    case IDC_PATTERN2:
      CheckRadio(c, IDC_PATTERN1, IDC_PATTERN2, id);
      return true;
    case IDC_GAP_ALIGNED:
    case IDC_GAP_VARIABLE_FONT:
    case IDC_GAP_FIXED_FONT:
      CheckRadio(c, IDC_GAP_ALIGNED, IDC_GAP_FIXED_FONT, id);
      return true;
    case IDC_PARAMS_DECIMAL:
      return true;
    case IDC_PATTERN1_TEXT:
    case IDC_PATTERN2_TEXT:
      return notice == DialogNotice::Changed;
    default:
      return false;
  }
}

void EnableHostNameControls(DialogControls& c, bool enabled) {
  static const int kIds[] = {IDC_PARAMS_DECIMAL, IDC_PATTERN1,    IDC_PATTERN2,          IDC_PATTERN1_TEXT,
                             IDC_PATTERN2_TEXT,  IDC_GAP_ALIGNED, IDC_GAP_VARIABLE_FONT, IDC_GAP_FIXED_FONT};
  for (int id : kIds) c.Enable(id, enabled);
}

// The result points either to a literal or into note, so the caller must keep note alive while
// using it.
const char* ConfigMessage(bool valid, bool restart, const char* plugin, char (&note)[kRestartNoteSize]) {
  if (!valid) return "\nInvalid file name pattern!";
  if (!restart) return "";
  snprintf(note, sizeof note, "\nPlease restart all instances of %s to fully apply new %s settings!",
           kHostProductName, plugin);
  return note;
}
