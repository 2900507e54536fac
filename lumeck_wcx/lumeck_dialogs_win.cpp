// Lumeck's dialogs over their templates (101 and 102 in Lumeck.rc).
#include "lumeck_wcx/lumeck_dialogs.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) { showLumeckConfigDialog(parent, module); }

intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module) {
  return showNewImageDialog(config, owner, module);
}
