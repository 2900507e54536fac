// Lumeck's dialogs where the host draws none of ours: the configuration says
// what the plug-in is and where its settings lie; a new image takes the stored
// defaults (the disk count, and the one disk image copied alone when there is
// one), as the dialog offers them.
#include "common/about_box.h"
#include "common/string.h"
#include "common/utf.h"
#include "lumeck_wcx/lumeck_dialogs.h"

void runConfigDialog(WindowHandle, ModuleHandle) {
  String path;
  if (AppendUtf8(path, LumeckSettingsPath()).failed()) return;
  ShowAboutBox("Lumeck", kLumeckWhatItDoes, path.CStr());
}

intptr_t runNewImageDialog(LumeckConfig&, WindowHandle, ModuleHandle) { return kDialogOk; }
