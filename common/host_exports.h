// The host's type for every function a plug-in may export, as the host calls it
// (standard call on 32-bit Windows). A plug-in's exports source ends with
//   #include PLUGIN_EXPORT_CHECKS
// which the build generates from the .def file: one HOST_EXPORT_CHECK(Name) per
// export, assigning the function to its host type, so that a slip in a calling
// convention or a parameter list fails the build rather than the host.
#pragma once
#include "common/wcx.h"
#include "common/wdx.h"
#include "common/wlx.h"

struct HWND__;
struct HINSTANCE__;

namespace host_export {

using HandleType = void*;

// Packer plug-ins.
using OpenArchive = HandleType(WCX_API*)(tOpenArchiveData*);
using OpenArchiveW = HandleType(WCX_API*)(tOpenArchiveDataW*);
using ReadHeader = int(WCX_API*)(HandleType, tHeaderData*);
using ReadHeaderExW = int(WCX_API*)(HandleType, tHeaderDataExW*);
using ProcessFile = int(WCX_API*)(HandleType, int, char*, char*);
using ProcessFileW = int(WCX_API*)(HandleType, int, HostWideChar*, HostWideChar*);
using CloseArchive = int(WCX_API*)(HandleType);
using PackFiles = int(WCX_API*)(char*, char*, char*, char*, int);
using PackFilesW = int(WCX_API*)(HostWideChar*, HostWideChar*, HostWideChar*, HostWideChar*, int);
using DeleteFiles = int(WCX_API*)(char*, char*);
using DeleteFilesW = int(WCX_API*)(HostWideChar*, HostWideChar*);
using GetPackerCaps = int(WCX_API*)();
using ConfigurePacker = void(WCX_API*)(HWND__*, HINSTANCE__*);
using SetChangeVolProc = void(WCX_API*)(HandleType, tChangeVolProc);
using SetChangeVolProcW = void(WCX_API*)(HandleType, tChangeVolProcW);
using SetProcessDataProc = void(WCX_API*)(HandleType, tProcessDataProc);
using SetProcessDataProcW = void(WCX_API*)(HandleType, tProcessDataProcW);

// Content plug-ins.
using ContentGetDetectString = int(WDX_API*)(char*, int);
using ContentGetSupportedField = int(WDX_API*)(int, char*, char*, int);
using ContentGetValue = int(WDX_API*)(char*, int, int, void*, int, int);
using ContentGetValueW = int(WDX_API*)(HostWideChar*, int, int, void*, int, int);

// Lister plug-ins. The preview bitmap is a Windows bitmap; the Linux host
// asks for none.
using ListLoad = WlxWindow(WLX_API*)(WlxWindow, char*, int);
using ListLoadW = WlxWindow(WLX_API*)(WlxWindow, HostWideChar*, int);
using ListLoadNext = int(WLX_API*)(WlxWindow, WlxWindow, char*, int);
using ListLoadNextW = int(WLX_API*)(WlxWindow, WlxWindow, HostWideChar*, int);
using ListCloseWindow = void(WLX_API*)(WlxWindow);
using ListGetDetectString = void(WLX_API*)(char*, int);
using ListSearchText = int(WLX_API*)(WlxWindow, char*, int);
using ListSearchTextW = int(WLX_API*)(WlxWindow, HostWideChar*, int);
using ListSendCommand = int(WLX_API*)(WlxWindow, int, int);
#if defined(_WIN32)
using ListGetPreviewBitmap = WlxBitmap(WLX_API*)(char*, int, int, char*, int);
using ListGetPreviewBitmapW = WlxBitmap(WLX_API*)(HostWideChar*, int, int, char*, int);
#endif

}  // namespace host_export

#define HOST_EXPORT_CHECK(name)                                                      \
  [[maybe_unused]] static constexpr host_export::name kHostExportCheck_##name = &name;
