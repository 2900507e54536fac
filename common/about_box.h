// Where the host draws no dialog of the plug-in (a Linux host that hands over
// no forms, such as our command-line host), ConfigurePacker shows what the
// plug-in is and where its settings lie in a message box instead.
#pragma once

// The about text of `name` (ComposeAboutText), then the settings file's path
// (UTF-8), shown in an information box captioned `name`.
void ShowAboutBox(const char* name, const char* whatItDoes, const char* settingsPath);
