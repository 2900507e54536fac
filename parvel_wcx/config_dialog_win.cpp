// The Parvel configuration dialog over its template (101 in Parvel.rc).
#include "parvel_wcx/config_dialog.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) { showParvelConfigDialog(parent, module); }
