// What the host handed over in ExtensionInitialize, kept for the whole
// process: its message box and the folder for the plug-in's settings. Hosts
// that hand nothing over (Windows, or a host without the extension
// interface) leave both empty.
#pragma once
#include "common/host_extension.h"

namespace host_services {

// Keeps the host's message box and copies its configuration folder. Called
// once, after loading and before the other exports; a record smaller than the
// part we read is ignored.
void Take(const tExtensionStartupInfo* info);
// The host's configuration folder (UTF-8), or null when it gave none.
const char* ConfigFolder();
// The host's forms, or null when it gave none.
tDialogBoxLFMProc DialogBoxLFM();
tDlgProc SendDlgMsg();
// Shows a box through the host; false when the host gave no message box.
bool ShowBox(const char* text, const char* caption, int32_t flags);

}  // namespace host_services
