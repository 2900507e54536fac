// The Gostra configuration dialog (ConfigurePacker) with its about box: the
// naming form and its options, the hobeta switches and the BS-DOS host-name
// options, edited on a snapshot and stored on OK.
#pragma once

#include "common/dialog_logic.h"
#include "common/host_name_dialog.h"
#include "gostra_wcx/gostra_config.h"

namespace gostra {

// What the about text says the plug-in does.
extern const char kGostraWhatItDoes[];

// Shows the dialog over `parent` (from the template in `module` on Windows).
// On OK the edited record replaces the current one and is saved (a failure is
// shown over `parent`; the new options stay in effect). A host that draws no
// dialogs gets what the plug-in is and where its options lie.
void RunConfigDialog(WindowHandle parent, ModuleHandle module);

// The about box: the about text and the settings file's path; OK ends it.
class GostraAboutLogic : public DialogLogic {
 public:
  void Init(DialogControls& c) override;
  void Command(DialogControls& c, int id, DialogNotice notice) override;
};

// What the dialog does: the options shown from `record`; the TR-DOS and the
// BS-DOS options are enabled by the form chosen, smart length by hobeta
// detection, OK by a valid active pattern; the message line says why OK is
// disabled or that other running hosts need a restart. On OK `record` takes
// the options shown.
class GostraConfigLogic : public HostNameConfigLogic<GostraConfig> {
 public:
  using HostNameConfigLogic::HostNameConfigLogic;
  void Init(DialogControls& c) override;

 private:
  bool OwnCommand(DialogControls& c, int id) override;
  bool ReadControls(DialogControls& c, GostraConfig& out) override;
  void Update(DialogControls& c) override;

  GostraAboutLogic about_;
};

// Whether `edited` names tape entries differently from `stored`, so that other
// running instances of the host, which keep the options they loaded, would
// need a restart. Options compare as they act: the numbering and hobeta
// extraction only in the TR-DOS form, a gap mode outside 1..3 as 1.
bool RestartNeeded(const GostraConfig& edited, const GostraConfig& stored);

}  // namespace gostra
