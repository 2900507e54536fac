/*
 * Runs the configuration dialog on a copy of the options and hands the edited record to SetConfig
 * only when the dialog ends with OK. Init fills the controls from the record and then calls
 * Update, which reads them back through ReadControls into a scratch record and derives from it the
 * message line and which controls are enabled. The record itself thus stays the stored state that
 * RestartNeeded compares against while the user edits. RestartNeeded compares options by their
 * effect, so a difference that the chosen form hides does not count.
 */
#include "gostra_wcx/config_dialog.h"

#include <cstring>

#include "common/about_box.h"
#include "common/about_text.h"
#include "common/host_name_dialog.h"
#include "common/string.h"
#include "gostra_wcx/config_dialog_ids.h"

namespace gostra {

const char kGostraWhatItDoes[] = "Opens ZX Spectrum tape images (.tap, .tzx) as archives";

namespace {

// The numbering acts only in the TR-DOS form. Two records that are both Parvel compatible, one
// with numbering 2 and one with 0, therefore both yield 0 and compare equal.
uint32_t EffectiveNumbering(const GostraConfig& config) {
  return config.parvelCompatible ? kNumberingNone : config.numbering;
}

bool EffectiveExtractHobeta(const GostraConfig& config) { return config.extractHobeta && !config.parvelCompatible; }

bool TrdosNamingChanged(const GostraConfig& edited, const GostraConfig& stored) {
  return edited.parvelCompatible != stored.parvelCompatible ||
         EffectiveNumbering(edited) != EffectiveNumbering(stored) ||
         strncmp(edited.separator, stored.separator, kSeparatorSize) != 0 ||
         edited.smartLength != stored.smartLength || EffectiveExtractHobeta(edited) != EffectiveExtractHobeta(stored);
}

// The result gives the shared host-name code access to the fields of this very record, so `config`
// must outlive its use.
NamingFields Naming(GostraConfig& config) {
  return NamingFields{config.namingMode, config.patternNumber, config.pattern1, config.pattern2};
}

}  // namespace

// Hobeta detection is not compared, so changing it alone asks for no restart.
bool RestartNeeded(const GostraConfig& edited, const GostraConfig& stored) {
  return TrdosNamingChanged(edited, stored) || HostNamesDiffer(edited.namingMode, stored.namingMode);
}

void RunConfigDialog(WindowHandle parent, ModuleHandle module) {
  if (!HostDrawsDialogs()) return ShowAboutBox("Gostra", kGostraWhatItDoes, GostraSettingsPath());
  GostraConfig snapshot;
  GostraConfigLogic logic(GetConfig(snapshot));
  // Any ending other than OK leaves without SetConfig, so the current options and the settings
  // file stay as they were.
  if (ShowDialog(IDD_GOSTRA_CONFIG, logic, parent, module) != kDialogOk) return;
  (void)SetConfig(logic.record, true, true, parent);
}

void GostraAboutLogic::Init(DialogControls& c) {
  String about;
  // The text is set only when it could be composed; the path below is shown either way.
  if (ComposeAboutText(about, "Gostra", kGostraWhatItDoes).ok()) c.SetText(IDC_ABOUT_TEXT, about.CStr());
  c.SetText(IDC_SETTINGS_PATH, GostraSettingsPath());
}

void GostraAboutLogic::Command(DialogControls& c, int id, DialogNotice) {
  if (id == kDialogOk || id == kDialogCancel) c.Close(id);  // OK, or the close command
}

void GostraConfigLogic::Init(DialogControls& c) {
  c.SetChecked(IDC_PARVEL_COMPATIBLE, record.parvelCompatible);
  c.SetChecked(IDC_EXTRACT_HOBETA, record.extractHobeta);
  c.SetChecked(IDC_DETECT_HOBETA, record.detectHobeta);
  c.SetChecked(IDC_SMART_LENGTH, record.smartLength);
  // The button ids follow the numbering values: 2 gives 1211 + 2 = 1213, the decimal button. A
  // value above 2 passes 0, which is the id of none of the three.
  CheckRadio(c, IDC_NUMBERING_NONE, IDC_NUMBERING_DEC,
             record.numbering <= kNumberingDecimal ? IDC_NUMBERING_NONE + int(record.numbering) : 0);
  c.LimitText(IDC_SEPARATOR, kSeparatorSize - 1);
  c.SetText(IDC_SEPARATOR, record.separator);
  FillHostNameControls(c, Naming(record));
  // Must come last, since it reads the controls filled above.
  Update(c);
}

// True for the controls that hold an option, false for the about button, which changes none, and
// for ids not handled here.
bool GostraConfigLogic::OwnCommand(DialogControls& c, int id) {
  switch (id) {
    case IDC_ABOUT:
      c.Nested(IDD_GOSTRA_ABOUT, about_);
      return false;
    case IDC_NUMBERING_NONE:
    case IDC_NUMBERING_HEX:
    case IDC_NUMBERING_DEC:
      CheckRadio(c, IDC_NUMBERING_NONE, IDC_NUMBERING_DEC, id);
      return true;
    case IDC_PARVEL_COMPATIBLE:
    case IDC_SEPARATOR:
    case IDC_SMART_LENGTH:
    case IDC_DETECT_HOBETA:
    case IDC_EXTRACT_HOBETA:
      return true;
    default:
      return false;
  }
}

// Starts from the record, so that whatever the controls do not supply keeps its value. The result
// comes from the host-name controls alone; the fields read before them have no failing case.
bool GostraConfigLogic::ReadControls(DialogControls& c, GostraConfig& out) {
  out = record;
  out.parvelCompatible = c.IsChecked(IDC_PARVEL_COMPATIBLE);
  int numbering = CheckedRadio(c, IDC_NUMBERING_NONE, IDC_NUMBERING_DEC);
  // 0 means that no button is checked and counts as no numbering; otherwise 1212 - 1211 gives 1,
  // hexadecimal.
  out.numbering = numbering == 0 ? kNumberingNone : static_cast<uint32_t>(numbering - IDC_NUMBERING_NONE);
  // A longer separator (set past the typing limit) is cut to its field.
  (void)c.ReadText(IDC_SEPARATOR, out.separator, kSeparatorSize);
  out.smartLength = c.IsChecked(IDC_SMART_LENGTH);
  out.detectHobeta = c.IsChecked(IDC_DETECT_HOBETA);
  out.extractHobeta = c.IsChecked(IDC_EXTRACT_HOBETA);
  return ReadHostNameControls(c, Naming(out));
}

void GostraConfigLogic::Update(DialogControls& c) {
  GostraConfig shown;
  bool valid = ReadControls(c, shown);
  char note[kRestartNoteSize];
  // An invalid pattern skips the restart comparison, because `shown` is then not a usable record.
  // The buffer `note` has to live until SetText has taken the message.
  c.SetText(IDC_MESSAGE_LINE, ConfigMessage(valid, valid && RestartNeeded(shown, record), "Gostra", note));
  bool trdos = !shown.parvelCompatible;
  c.Enable(IDC_EXTRACT_HOBETA, trdos);
  c.Enable(IDC_SMART_LENGTH, shown.detectHobeta);
  // Relies on the three ids being consecutive, 1211 to 1213.
  for (int id = IDC_NUMBERING_NONE; id <= IDC_NUMBERING_DEC; ++id) c.Enable(id, trdos);
  EnableHostNameControls(c, !trdos);
  c.Enable(kDialogOk, valid);
}

}  // namespace gostra
