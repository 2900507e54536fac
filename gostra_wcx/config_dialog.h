// The Gostra configuration dialog (ConfigurePacker) with its about box: the
// naming form and its options, the hobeta switches and the BS-DOS host-name
// options, edited on a snapshot and stored on OK.
#pragma once

#include "common/dialog.h"
#include "gostra_wcx/gostra_config.h"

// What the about text says the plug-in does.
extern const char kGostraWhatItDoes[];

// Shows the dialog over `parent` from the template in `module`. On OK the
// edited record replaces the current one and is saved (a failure is shown over
// `parent`; the new options stay in effect).
void runConfigDialog(WindowHandle parent, ModuleHandle module);

// Whether `edited` names tape entries differently from `stored`, so that other
// running instances of the host, which keep the options they loaded, would
// need a restart. Options compare as they act: the numbering and hobeta
// extraction only in the TR-DOS form, a gap mode outside 1..3 as 1.
bool RestartNeeded(const GostraConfig& edited, const GostraConfig& stored);
