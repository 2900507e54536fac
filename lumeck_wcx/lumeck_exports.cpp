// The Lumeck plug-in's packer entry points: thin translations between the host's
// records and the MBH archive. Lumeck works through the host's Unicode entry
// points; the single-byte ones only say so.
#include <atomic>

#include "common/archive_reader.h"
#include "common/error_display.h"
#include "common/host_exports.h"
#include "common/wcx.h"
#include "lumeck_wcx/lumeck_config.h"
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_format.h"
#include "lumeck_wcx/mbh_pack.h"

namespace {

const char kNeedsUnicodeHost[] = "Total Commander version 7.50 or later is REQUIRED";

// Written by SetProcessDataProcW; each packing call takes it out, so a later
// call without a new callback reports no progress, and of two calls that
// overlap only one gets it.
std::atomic<tProcessDataProcW> gProcessDataProc{nullptr};

const char16_t* Text(const HostWideChar* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

WCX_READ_EXPORTS_W(lumeck::MbhArchive)

extern "C" {

int WCX_API PackFilesW(HostWideChar* packedFile, HostWideChar* subPath, HostWideChar* srcPath, HostWideChar* addList, int flags) {
  lumeck::PackRequest request;
  request.progress = gProcessDataProc.exchange(nullptr);
  request.packedFile = Text(packedFile);
  request.subPath = Text(subPath);
  request.srcPath = srcPath != nullptr ? Text(srcPath) : u"";
  request.addList = addList != nullptr ? Text(addList) : u"";
  request.move = (flags & PK_PACK_MOVE_FILES) != 0;
  lumeck::PackMessages messages;
  Status result = lumeck::PackIntoImage(request, messages);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() {
  return PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_OPTIONS;
}

void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle dllInstance) {
  lumeck::RunConfigDialog(parent, dllInstance);
}

void WCX_API SetProcessDataProcW(void*, tProcessDataProcW callback) { gProcessDataProc = callback; }

// Deleting is not among the capabilities; the host never asks.
int WCX_API DeleteFilesW(HostWideChar*, HostWideChar*) { return E_NOT_SUPPORTED; }

// The single-byte interface, which a host older than 7.50 uses.
void* WCX_API OpenArchive(tOpenArchiveData* data) {
  ShowErrorBox(kNeedsUnicodeHost, nullptr);
  data->OpenResult = E_NOT_SUPPORTED;
  return nullptr;
}

int WCX_API ReadHeader(void*, tHeaderData*) { return E_NOT_SUPPORTED; }

int WCX_API ProcessFile(void*, int, char*, char*) { return E_NOT_SUPPORTED; }

int WCX_API PackFiles(char*, char*, char*, char*, int) {
  ShowErrorBox(kNeedsUnicodeHost, nullptr);
  return E_NOT_SUPPORTED;
}

int WCX_API DeleteFiles(char*, char*) {
  ShowErrorBox(kNeedsUnicodeHost, nullptr);
  return E_NOT_SUPPORTED;
}

void WCX_API SetChangeVolProc(void*, tChangeVolProc) {}
void WCX_API SetChangeVolProcW(void*, tChangeVolProcW) {}
void WCX_API SetProcessDataProc(void*, tProcessDataProc) {}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
