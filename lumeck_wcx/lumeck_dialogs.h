// The Lumeck plug-in's two dialogs: its configuration (what it is and where its
// settings live; it has no options) and the questions for a new image.
#pragma once
#include <cstdint>

#include "common/dialog.h"
#include "lumeck_wcx/lumeck_config.h"

// The message line of the new-image dialog while the disk count is not usable.
extern const char kDiskCountMessage[];

// What the about text says the plug-in does.
extern const char kLumeckWhatItDoes[];

// Shows the configuration dialog over `parent` from `module`'s resources.
void runConfigDialog(WindowHandle parent, ModuleHandle module);

// Asks for a new image's disk count and template, starting from `config`;
// returns 1 (OK, `config` then holds the answers), 2 (Cancel) or 0 / -1 when
// the dialog could not be shown. `config` is unchanged unless OK.
intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module);
