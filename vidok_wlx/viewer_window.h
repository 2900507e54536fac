// The viewer's window inside the host's, one file per platform: a child window
// on Windows (viewer_window_win.cpp), a GTK2 widget in the host's GtkFixed on
// Linux (viewer_window_gtk.cpp). They draw what the document and lister.h
// decide: the listing in a fixed-width font, or the screen from one bitmap.
#pragma once
#include <cstddef>

#include "common/wlx.h"
#include "vidok_wlx/document.h"

namespace vidok {

// How this platform's text controls and clipboard end their lines.
LineEnds WindowLineEnds();

// Makes the window in `parent`, showing `document` (whose contents it takes
// over); null when it cannot.
WlxWindow OpenViewerWindow(WlxWindow parent, Document& document, int showFlags);
// Shows `document` (taken over) in a window that OpenViewerWindow made;
// false, and nothing taken, when `window` is none of ours.
bool ShowInViewerWindow(WlxWindow window, Document& document, int showFlags);
void CloseViewerWindow(WlxWindow window);
// ListSearchText with the needle in UTF-8: LISTPLUGIN_OK when it was found
// (and is now selected and in view), else LISTPLUGIN_ERROR.
int SearchViewerWindow(WlxWindow window, const char* needle, size_t needleLength, int searchParameter);
// ListSendCommand: lc_copy, lc_selectall, lc_newparams, lc_setpercent.
int CommandViewerWindow(WlxWindow window, int command, int parameter);

}  // namespace vidok
