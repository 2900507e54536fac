// The Gostra configuration dialog and its about box over their templates
// (101 and 103 in Gostra.rc).
#include "gostra_wcx/config_dialog.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) { showGostraConfigDialog(parent, module); }
