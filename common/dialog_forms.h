// Linux: the forms of a plug-in's dialogs, as the host draws them.
#pragma once

// The Lazarus form text of the dialog with template id `templateId`, or null
// when the plug-in has none. Each plug-in library defines it with its forms.
const char* PluginDialogForm(int templateId);

// Whether the host handed over its forms (DialogBoxLFM and SendDlgMsg); a
// host without them (our command-line host) shows no dialog of ours.
bool HostDrawsDialogs();
