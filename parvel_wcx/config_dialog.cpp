/*
 * Runs the options dialog on a snapshot of the configuration and merges the result into the
 * current record on OK. RunConfigDialog takes the snapshot, the logic class fills the controls
 * from it and reads them back, and CopyDialogOptions then moves just the edited fields across.
 * While the dialog is open, Update reads the controls into a scratch record and compares that with
 * the snapshot, to choose the message line and decide whether OK is enabled.
 */
#include "parvel_wcx/config_dialog.h"

#include <cstring>

#include "common/about_box.h"
#include "common/about_text.h"
#include "common/host_name_dialog.h"
#include "common/string.h"
#include "parvel_wcx/config_dialog_ids.h"

namespace parvel {

// An option added to the dialog must be copied here as well as read in ReadControls, or its new
// value is lost on OK.
void CopyDialogOptions(const ParvelConfig& edited, ParvelConfig& current) {
  current.DirStructViewMode = edited.DirStructViewMode;
  current.AutoEnterDir0 = edited.AutoEnterDir0;
  current.ShowDeleted = edited.ShowDeleted;
  current.ParamsPatternN = edited.ParamsPatternN;
  current.FileNamingMode = edited.FileNamingMode;
  memcpy(current.ParamsPattern1, edited.ParamsPattern1, sizeof current.ParamsPattern1);
  memcpy(current.ParamsPattern2, edited.ParamsPattern2, sizeof current.ParamsPattern2);
}

const char kParvelWhatItDoes[] = "Opens BS-DOS floppy disk images (.mbd) as archives";

namespace {

// The flag counts only together with the tree view, so changing it while both records use the
// plain view gives false on both sides and asks for no restart.
bool EntersDir0(const ParvelConfig& config) {
  return config.AutoEnterDir0 && config.DirStructViewMode == kDirStructTree;
}

NamingFields Naming(ParvelConfig& config) {
  return NamingFields{config.FileNamingMode, config.ParamsPatternN, config.ParamsPattern1, config.ParamsPattern2};
}

}  // namespace

bool RestartNeeded(const ParvelConfig& edited, const ParvelConfig& stored) {
  return edited.DirStructViewMode != stored.DirStructViewMode ||
         HostNamesDiffer(edited.FileNamingMode, stored.FileNamingMode) || edited.ShowDeleted != stored.ShowDeleted ||
         EntersDir0(edited) != EntersDir0(stored);
}

void RunConfigDialog(WindowHandle parent, ModuleHandle module) {
  if (!HostDrawsDialogs()) return ShowAboutBox("Parvel", kParvelWhatItDoes, ParvelSettingsPath());
  ParvelConfig snapshot;
  ParvelConfigLogic logic(GetConfig(snapshot));
  if (ShowDialog(IDD_PARVEL_CONFIG, logic, parent, module) != kDialogOk) return;
  const ParvelConfig& edited = logic.record;
  // Applied to the record as it is now, so that new-image choices stored by a
  // packing call while the dialog was open are not undone.
  (void)ChangeConfig([&edited](ParvelConfig& current) { CopyDialogOptions(edited, current); }, true, true, parent);
}

void ParvelConfigLogic::Init(DialogControls& c) {
  String about;
  if (ComposeAboutText(about, "Parvel", kParvelWhatItDoes).ok()) c.SetText(IDC_ABOUT_TEXT, about.CStr());
  c.SetText(IDC_SETTINGS_PATH, ParvelSettingsPath());
  bool tree = record.DirStructViewMode == kDirStructTree;
  CheckRadio(c, IDC_VIEW_PLAIN, IDC_VIEW_TREE, tree ? IDC_VIEW_TREE : IDC_VIEW_PLAIN);
  c.SetChecked(IDC_AUTO_ENTER_DIR0, record.AutoEnterDir0);
  c.SetChecked(IDC_SHOW_DELETED, record.ShowDeleted);
  FillHostNameControls(c, Naming(record));
  // Comes last because it reads back the controls set above.
  Update(c);
}

bool ParvelConfigLogic::OwnCommand(DialogControls& c, int id) {
  switch (id) {
    case IDC_VIEW_PLAIN:
    case IDC_VIEW_TREE:
      CheckRadio(c, IDC_VIEW_PLAIN, IDC_VIEW_TREE, id);
      return true;
    // Nothing is stored here: ReadControls takes the state from the check box itself.
    case IDC_AUTO_ENTER_DIR0:
    case IDC_SHOW_DELETED:
      return true;
    default:
      return false;
  }
}

bool ParvelConfigLogic::ReadControls(DialogControls& c, ParvelConfig& out) {
  // Starting from the snapshot keeps the values of fields that have no control here.
  out = record;
  out.DirStructViewMode =
      CheckedRadio(c, IDC_VIEW_PLAIN, IDC_VIEW_TREE) == IDC_VIEW_TREE ? kDirStructTree : kDirStructPlain;
  out.AutoEnterDir0 = c.IsChecked(IDC_AUTO_ENTER_DIR0);
  out.ShowDeleted = c.IsChecked(IDC_SHOW_DELETED);
  return ReadHostNameControls(c, Naming(out));
}

void ParvelConfigLogic::Update(DialogControls& c) {
  ParvelConfig shown;
  bool valid = ReadControls(c, shown);
  // The view is read before the host names, so it is already set in `shown` even when ReadControls
  // returns false.
  c.Enable(IDC_AUTO_ENTER_DIR0, shown.DirStructViewMode == kDirStructTree);
  char note[kRestartNoteSize];
  // The comparison is skipped for invalid input, when `shown` may hold incomplete host-name
  // options.
  c.SetText(IDC_MESSAGE_LINE, ConfigMessage(valid, valid && RestartNeeded(shown, record), "Parvel", note));
  c.Enable(kDialogOk, valid);
}

}  // namespace parvel
