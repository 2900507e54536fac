// Loading the Vidok viewer on Linux: it keeps no settings and shows no boxes
// but the fatal one, which goes through the host when it gave its own.
#include "common/dialog_forms.h"
#include "common/host_extension.h"
#include "common/host_services.h"

extern "C" void ExtensionInitialize(tExtensionStartupInfo* startupInfo) { host_services::Take(startupInfo); }

// The viewer shows no dialogs.
const char* PluginDialogForm(int) { return nullptr; }
