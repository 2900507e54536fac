// ConfigurePacker where the host draws no dialog of ours: what the plug-in is
// and where its options lie.
#include "common/about_box.h"
#include "parvel_wcx/config_dialog.h"

void runConfigDialog(WindowHandle, ModuleHandle) { ShowAboutBox("Parvel", kParvelWhatItDoes, ParvelSettingsPath()); }
