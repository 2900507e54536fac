// The Gostra configuration dialog and its about box over their templates
// (101 and 103 in Gostra.rc).
#include "gostra_wcx/config_dialog.h"
#include "gostra_wcx/config_dialog_ids.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  GostraConfig snapshot;
  GostraConfigLogic logic(GetConfig(snapshot));
  if (ShowDialog(IDD_GOSTRA_CONFIG, logic, parent, module) != kDialogOk) return;
  (void)SetConfig(logic.record, true, true, parent);
}
