// The Vidok viewer's entry points common to both hosts: each file is read and
// decided on here, and handed to this platform's window to draw.
#include "common/host_exports.h"
#include "common/string.h"
#include "common/utf.h"
#include "common/wcx.h"
#include "common/wlx.h"
#include "vidok_wlx/document.h"
#include "vidok_wlx/viewer_window.h"

namespace {

template <typename Ch>
WlxWindow Load(WlxWindow parent, const Ch* file, int showFlags) {
  if (file == nullptr) return nullptr;
  vidok::Document document;
  // A file that is none of ours is declined: the host shows it otherwise.
  if (document.Load(file, vidok::WindowLineEnds()).failed()) return nullptr;
  return vidok::OpenViewerWindow(parent, document, showFlags);
}

template <typename Ch>
int LoadNext(WlxWindow window, const Ch* file, int showFlags) {
  if (file == nullptr) return LISTPLUGIN_ERROR;
  vidok::Document document;
  if (document.Load(file, vidok::WindowLineEnds()).failed()) return LISTPLUGIN_ERROR;
  return vidok::ShowInViewerWindow(window, document, showFlags) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
}

const char16_t* Wide(HostWideChar* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

extern "C" {

WlxWindow WLX_API ListLoad(WlxWindow parentWin, char* fileToLoad, int showFlags) {
  return Load(parentWin, fileToLoad, showFlags);
}

WlxWindow WLX_API ListLoadW(WlxWindow parentWin, HostWideChar* fileToLoad, int showFlags) {
  return Load(parentWin, Wide(fileToLoad), showFlags);
}

int WLX_API ListLoadNext(WlxWindow, WlxWindow listWin, char* fileToLoad, int showFlags) {
  return LoadNext(listWin, fileToLoad, showFlags);
}

int WLX_API ListLoadNextW(WlxWindow, WlxWindow listWin, HostWideChar* fileToLoad, int showFlags) {
  return LoadNext(listWin, Wide(fileToLoad), showFlags);
}

void WLX_API ListCloseWindow(WlxWindow listWin) { vidok::CloseViewerWindow(listWin); }

void WLX_API ListGetDetectString(char* detectString, int maxlen) {
  if (detectString != nullptr) vidok::WriteDetectString(detectString, maxlen);
}

// The listing is ASCII: an 8-bit needle matches as its bytes stand.
int WLX_API ListSearchText(WlxWindow listWin, char* searchString, int searchParameter) {
  if (searchString == nullptr) return LISTPLUGIN_ERROR;
  size_t length = static_cast<size_t>(TextLength(searchString));
  return vidok::SearchViewerWindow(listWin, searchString, length, searchParameter);
}

int WLX_API ListSearchTextW(WlxWindow listWin, HostWideChar* searchString, int searchParameter) {
  if (searchString == nullptr) return LISTPLUGIN_ERROR;
  String needle;
  if (AppendUtf8(needle, Wide(searchString)).failed()) return LISTPLUGIN_ERROR;
  return vidok::SearchViewerWindow(listWin, needle.CStr(), needle.Length(), searchParameter);
}

int WLX_API ListSendCommand(WlxWindow listWin, int command, int parameter) {
  return vidok::CommandViewerWindow(listWin, command, parameter);
}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
