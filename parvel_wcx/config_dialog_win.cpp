// The Parvel configuration dialog (template 101 in Parvel.rc).
#include <windows.h>

#include "common/about_text.h"
#include "common/host_name_dialog.h"
#include "common/string.h"
#include "parvel_wcx/config_dialog.h"
#include "parvel_wcx/config_dialog_ids.h"

namespace {

const char kInvalidPattern[] = "\nInvalid file name pattern!";
const char kRestartNote[] = "\nPlease restart all instances of Total Commander to fully apply new Parvel settings!";

NamingFields Naming(ParvelConfig& config) {
  return NamingFields{config.FileNamingMode, config.ParamsPatternN, config.ParamsPattern1, config.ParamsPattern2};
}

class ConfigDialog : public HostNameDialog<IDD_PARVEL_CONFIG> {
 public:
  explicit ConfigDialog(const ParvelConfig& snapshot) : record(snapshot) {}

  // The options when the dialog opened; on OK, the accepted ones.
  ParvelConfig record;

  bool OnInit(uintptr_t, intptr_t) override {
    MakeMessageLineBold();
    String about;
    if (ComposeAboutText(about, "Parvel", kParvelWhatItDoes).ok()) SetItemText(IDC_ABOUT_TEXT, about.CStr());
    SetItemText(IDC_SETTINGS_PATH, ParvelSettingsPath());
    CheckItem(record.DirStructViewMode == kDirStructTree ? IDC_VIEW_TREE : IDC_VIEW_PLAIN, true);
    CheckItem(IDC_AUTO_ENTER_DIR0, record.AutoEnterDir0);
    CheckItem(IDC_SHOW_DELETED, record.ShowDeleted);
    FillHostNameControls(Naming(record));
    ready = true;
    Update();
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    int id = CommandId(wParam);
    switch (id) {
      case IDOK: {
        ParvelConfig accepted;
        if (ReadControls(accepted)) {
          record = accepted;
          CloseWith(IDOK);
        }
        break;
      }
      case IDCANCEL:
        CloseWith(IDCANCEL);
        break;
      case IDC_VIEW_PLAIN:
      case IDC_VIEW_TREE:
        CheckRadio(IDC_VIEW_PLAIN, IDC_VIEW_TREE, id);
        Update();
        break;
      case IDC_AUTO_ENTER_DIR0:
      case IDC_SHOW_DELETED:
        Update();
        break;
      default:
        if (OnHostNameCommand(id, Notification(wParam))) Update();
        break;
    }
    return true;
  }

 private:
  // The options as the controls show them, over a copy of `record`; false when
  // they cannot be accepted.
  bool ReadControls(ParvelConfig& out) {
    out = record;
    out.DirStructViewMode = CheckedRadio(IDC_VIEW_PLAIN, IDC_VIEW_TREE) == IDC_VIEW_TREE ? kDirStructTree : kDirStructPlain;
    out.AutoEnterDir0 = IsItemChecked(IDC_AUTO_ENTER_DIR0);
    out.ShowDeleted = IsItemChecked(IDC_SHOW_DELETED);
    return ReadHostNameControls(Naming(out));
  }

  void Update() {
    ParvelConfig shown;
    bool valid = ReadControls(shown);
    EnableItem(IDC_AUTO_ENTER_DIR0, shown.DirStructViewMode == kDirStructTree);
    const char* message = "";
    if (!valid) {
      message = kInvalidPattern;
    } else if (RestartNeeded(shown, record)) {
      message = kRestartNote;
    }
    SetItemText(IDC_MESSAGE_LINE, message);
    EnableItem(IDOK, valid);
  }
};

}  // namespace

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  ParvelConfig snapshot;
  ConfigDialog dialog(GetConfig(snapshot));
  if (dialog.Show(parent, module) != kDialogOk) return;
  const ParvelConfig& edited = dialog.record;
  // Applied to the record as it is now, so that new-image choices stored by a
  // packing call while the dialog was open are not undone.
  (void)ChangeConfig([&edited](ParvelConfig& current) { CopyDialogOptions(edited, current); }, true, true, parent);
}
