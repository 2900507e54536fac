// The dialogs where Double Commander draws them.
#include "common/dialog_logic.h"

const char kHostProductName[] = "Double Commander";

intptr_t ShowDialog(int, DialogLogic&, WindowHandle, ModuleHandle) { return 0; }
