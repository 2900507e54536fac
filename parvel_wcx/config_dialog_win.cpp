// The Parvel configuration dialog over its template (101 in Parvel.rc).
#include "parvel_wcx/config_dialog.h"
#include "parvel_wcx/config_dialog_ids.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  ParvelConfig snapshot;
  ParvelConfigLogic logic(GetConfig(snapshot));
  if (ShowDialog(IDD_PARVEL_CONFIG, logic, parent, module) != kDialogOk) return;
  const ParvelConfig& edited = logic.record;
  // Applied to the record as it is now, so that new-image choices stored by a
  // packing call while the dialog was open are not undone.
  (void)ChangeConfig([&edited](ParvelConfig& current) { CopyDialogOptions(edited, current); }, true, true, parent);
}
