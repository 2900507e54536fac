// Where the host draws no dialog of the plug-in (the Linux builds, until they
// have their own forms), ConfigurePacker shows what the plug-in is and where
// its settings lie in a message box instead.
#pragma once

// The about text of `name` (ComposeAboutText), then the settings file's path
// (UTF-8), shown in an information box captioned `name`.
void ShowAboutBox(const char* name, const char* whatItDoes, const char* settingsPath);
