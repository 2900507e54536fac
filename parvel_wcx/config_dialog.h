// The Parvel configuration dialog (ConfigurePacker): the directory view, the
// host-name options and deleted files, edited on a snapshot and stored on OK.
#pragma once

#include "common/dialog_logic.h"
#include "common/host_name_dialog.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

// What the about text says the plug-in does.
extern const char kParvelWhatItDoes[];

// Shows the dialog over `parent` (from the template in `module` on Windows).
// On OK the options it edits replace those of the current record, which is
// saved (a failure is shown over `parent`; the new options stay in effect).
// The new-image choices stored meanwhile by packing are kept. A host that
// draws no dialogs gets what the plug-in is and where its options lie.
void RunConfigDialog(WindowHandle parent, ModuleHandle module);

// What the dialog does: the options shown from `record`; the view decides
// whether directory 0 can be entered, the active pattern whether OK can be
// pressed, and the message line says why not or that other running hosts need
// a restart. On OK `record` takes the options shown.
class ParvelConfigLogic : public HostNameConfigLogic<ParvelConfig> {
 public:
  using HostNameConfigLogic::HostNameConfigLogic;
  void Init(DialogControls& c) override;

 private:
  bool OwnCommand(DialogControls& c, int id) override;
  bool ReadControls(DialogControls& c, ParvelConfig& out) override;
  void Update(DialogControls& c) override;
};

// The options the dialog edits, copied from `edited` into `current`; the rest
// of `current` (the new-image choices) stays.
void CopyDialogOptions(const ParvelConfig& edited, ParvelConfig& current);

// Whether `edited` lists images differently from `stored`, so that other
// running instances of the host, which keep the options they loaded, would
// need a restart: the view, the host names, deleted files, or whether
// directory 0 is entered (which only the tree view does).
bool RestartNeeded(const ParvelConfig& edited, const ParvelConfig& stored);

}  // namespace parvel
