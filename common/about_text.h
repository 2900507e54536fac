// The about text that the plug-ins' configuration and about dialogs show.
#pragma once

#include "common/status.h"
#include "common/string.h"

// The compiler's date form "Mmm dd yyyy" (__DATE__, the day padded with a
// space) as "yyyy-mm-dd" into `out`; false, with `out` empty, for any other text.
bool IsoBuildDate(const char* compilerDate, char (&out)[11]);

// A blank line, the plug-in's name with the project's version and the date this
// support library was built, a blank line, what the plug-in does, and the
// project in parentheses:
//   "\nParvel 1.0.0 (built 2025-06-14)\n\n<whatItDoes>\n(ZX Spectrum image plug-ins for Total Commander)"
Status ComposeAboutText(String& out, const char* name, const char* whatItDoes);
