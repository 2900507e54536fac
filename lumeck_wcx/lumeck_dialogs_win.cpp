// Lumeck's dialogs over their templates (101 and 102 in Lumeck.rc).
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/lumeck_ids.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  LumeckConfigLogic logic;
  (void)ShowDialog(IDD_LUMECK_CONFIG, logic, parent, module);
}

intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module) {
  LumeckNewImageLogic logic(config);
  intptr_t result = ShowDialog(IDD_LUMECK_NEW_IMAGE, logic, owner, module);
  if (result == kDialogOk) config = logic.config;
  return result;
}
