// The Parvel configuration dialog (ConfigurePacker): the directory view, the
// host-name options and deleted files, edited on a snapshot and stored on OK.
#pragma once

#include "common/dialog.h"
#include "parvel_wcx/parvel_config.h"

// What the about text says the plug-in does.
extern const char kParvelWhatItDoes[];

// Shows the dialog over `parent` from the template in `module`. On OK the
// options it edits replace those of the current record, which is saved (a
// failure is shown over `parent`; the new options stay in effect). The
// new-image choices stored meanwhile by packing are kept.
void runConfigDialog(WindowHandle parent, ModuleHandle module);

// The options the dialog edits, copied from `edited` into `current`; the rest
// of `current` (the new-image choices) stays.
void CopyDialogOptions(const ParvelConfig& edited, ParvelConfig& current);

// Whether `edited` lists images differently from `stored`, so that other
// running instances of the host, which keep the options they loaded, would
// need a restart: the view, the host names, deleted files, or whether
// directory 0 is entered (which only the tree view does).
bool RestartNeeded(const ParvelConfig& edited, const ParvelConfig& stored);
