// Linux: the forms of a plug-in's dialogs, as the host draws them.
#pragma once

// The Lazarus form text of the dialog with template id `templateId`, or null
// when the plug-in has none. Each plug-in library defines it with its forms.
const char* PluginDialogForm(int templateId);
