// The Gostra configuration dialog (template 101) and its about box (103), in
// Gostra.rc.
#include <windows.h>

#include "common/about_text.h"
#include "common/host_name_dialog.h"
#include "common/string.h"
#include "gostra_wcx/config_dialog.h"
#include "gostra_wcx/config_dialog_ids.h"

namespace {

const char kInvalidPattern[] = "\nInvalid file name pattern!";
const char kRestartNote[] = "\nPlease restart all instances of Total Commander to fully apply new Gostra settings!";

NamingFields Naming(GostraConfig& config) {
  return NamingFields{config.namingMode, config.patternNumber, config.pattern1, config.pattern2};
}

class AboutDialog : public Dialog<IDD_GOSTRA_ABOUT> {
 public:
  bool OnInit(uintptr_t, intptr_t) override {
    String about;
    if (ComposeAboutText(about, "Gostra", kGostraWhatItDoes).ok()) SetItemText(IDC_ABOUT_TEXT, about.CStr());
    SetItemText(IDC_SETTINGS_PATH, GostraSettingsPath());
    ready = true;
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    int id = CommandId(wParam);
    if (id == IDOK || id == IDCANCEL) CloseWith(id);  // OK, or the close command
    return true;
  }
};

class ConfigDialog : public HostNameDialog<IDD_GOSTRA_CONFIG> {
 public:
  explicit ConfigDialog(const GostraConfig& snapshot) : record(snapshot) {}

  // The options when the dialog opened; on OK, the accepted ones.
  GostraConfig record;

  bool OnInit(uintptr_t, intptr_t) override {
    MakeMessageLineBold();
    CheckItem(IDC_PARVEL_COMPATIBLE, record.parvelCompatible);
    CheckItem(IDC_EXTRACT_HOBETA, record.extractHobeta);
    CheckItem(IDC_DETECT_HOBETA, record.detectHobeta);
    CheckItem(IDC_SMART_LENGTH, record.smartLength);
    CheckRadio(IDC_NUMBERING_NONE, IDC_NUMBERING_DEC,
               record.numbering <= kNumberingDecimal ? IDC_NUMBERING_NONE + int(record.numbering) : 0);
    LimitItemText(IDC_SEPARATOR, kSeparatorSize - 1);
    SetItemText(IDC_SEPARATOR, record.separator);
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
        GostraConfig accepted;
        if (ReadControls(accepted)) {
          record = accepted;
          CloseWith(IDOK);
        }
        break;
      }
      case IDCANCEL:
        CloseWith(IDCANCEL);
        break;
      case IDC_ABOUT:
        about_.Show(window, module);
        break;
      case IDC_NUMBERING_NONE:
      case IDC_NUMBERING_HEX:
      case IDC_NUMBERING_DEC:
        CheckRadio(IDC_NUMBERING_NONE, IDC_NUMBERING_DEC, id);
        Update();
        break;
      case IDC_PARVEL_COMPATIBLE:
      case IDC_SEPARATOR:
      case IDC_SMART_LENGTH:
      case IDC_DETECT_HOBETA:
      case IDC_EXTRACT_HOBETA:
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
  bool ReadControls(GostraConfig& out) {
    out = record;
    out.parvelCompatible = IsItemChecked(IDC_PARVEL_COMPATIBLE);
    int numbering = CheckedRadio(IDC_NUMBERING_NONE, IDC_NUMBERING_DEC);
    out.numbering = numbering == 0 ? kNumberingNone : static_cast<uint32_t>(numbering - IDC_NUMBERING_NONE);
    ReadItemText(IDC_SEPARATOR, out.separator, kSeparatorSize);
    out.smartLength = IsItemChecked(IDC_SMART_LENGTH);
    out.detectHobeta = IsItemChecked(IDC_DETECT_HOBETA);
    out.extractHobeta = IsItemChecked(IDC_EXTRACT_HOBETA);
    return ReadHostNameControls(Naming(out));
  }

  void Update() {
    GostraConfig shown;
    bool valid = ReadControls(shown);
    const char* message = "";
    if (!valid) {
      message = kInvalidPattern;
    } else if (RestartNeeded(shown, record)) {
      message = kRestartNote;
    }
    SetItemText(IDC_MESSAGE_LINE, message);
    bool trdos = !shown.parvelCompatible;
    EnableItem(IDC_EXTRACT_HOBETA, trdos);
    EnableItem(IDC_SMART_LENGTH, shown.detectHobeta);
    for (int id = IDC_NUMBERING_NONE; id <= IDC_NUMBERING_DEC; ++id) EnableItem(id, trdos);
    EnableHostNameControls(!trdos);
    EnableItem(IDOK, valid);
  }

  AboutDialog about_;
};

}  // namespace

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  GostraConfig snapshot;
  ConfigDialog dialog(GetConfig(snapshot));
  if (dialog.Show(parent, module) != kDialogOk) return;
  (void)SetConfig(dialog.record, true, true, parent);
}
