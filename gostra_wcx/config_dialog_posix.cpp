// The Gostra configuration dialog in the host's form; a host that draws no
// forms gets what the plug-in is and where its options lie.
#include "common/about_box.h"
#include "common/dialog_forms.h"
#include "gostra_wcx/config_dialog.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  if (HostDrawsDialogs()) return showGostraConfigDialog(parent, module);
  ShowAboutBox("Gostra", kGostraWhatItDoes, GostraSettingsPath());
}
