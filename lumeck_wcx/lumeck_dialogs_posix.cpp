// Lumeck's dialogs in the host's forms. A host that draws no forms gets, for
// the configuration, what the plug-in is and where its settings lie, and for
// a new image the stored defaults (the disk count, and the one disk image
// copied alone when there is one), as the dialog offers them.
#include "common/about_box.h"
#include "common/dialog_forms.h"
#include "common/string.h"
#include "common/utf.h"
#include "lumeck_wcx/lumeck_dialogs.h"

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  if (HostDrawsDialogs()) return showLumeckConfigDialog(parent, module);
  String path;
  if (AppendUtf8(path, LumeckSettingsPath()).failed()) return;
  ShowAboutBox("Lumeck", kLumeckWhatItDoes, path.CStr());
}

intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module) {
  if (HostDrawsDialogs()) return showNewImageDialog(config, owner, module);
  return kDialogOk;
}
