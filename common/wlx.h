// Our declarations of the host's lister-plug-in (WLX) constants and types.
// The host hands the plug-in a parent window and gets back the plug-in's own:
// window handles on Windows; on the Linux host (GTK2) widget pointers, the
// parent being a GtkFixed that the plug-in's widget is added to.
#pragma once
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define WLX_API __stdcall
#else
#define WLX_API
#endif

#if defined(_WIN32)
struct HWND__;
struct HBITMAP__;
using WlxWindow = HWND__*;
using WlxBitmap = HBITMAP__*;
#else
using WlxWindow = void*;  // a GtkWidget*
#endif

// ListSendCommand's commands.
enum : int { lc_copy = 1, lc_newparams = 2, lc_selectall = 3, lc_setpercent = 4 };

// ShowFlags of ListLoad and ListLoadNext, and the parameter of lc_newparams.
enum : int {
  lcp_wraptext = 1,
  lcp_fittowindow = 2,
  lcp_ansi = 4,
  lcp_ascii = 8,
  lcp_variable = 12,
  lcp_forceshow = 16,
  lcp_fitlargeronly = 32,
  lcp_center = 64,
  lcp_darkmode = 128,
  lcp_darkmodenative = 256,
};

// SearchParameter of ListSearchText.
enum : int { lcs_findfirst = 1, lcs_matchcase = 2, lcs_wholewords = 4, lcs_backwards = 8 };

// Results of ListLoadNext, ListSearchText and ListSendCommand.
enum : int { LISTPLUGIN_OK = 0, LISTPLUGIN_ERROR = 1 };

// The buffer the host offers ListGetDetectString (its documented size).
constexpr int kWlxDetectStringSize = 2048;
