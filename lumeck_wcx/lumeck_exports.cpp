// The Lumeck plug-in's packer entry points: thin translations between the host's
// records and the MBH archive. Lumeck works through the host's Unicode entry
// points; the single-byte ones only say so.
#include <atomic>
#include <cstring>

#include "common/error_display.h"
#include "common/heap.h"
#include "common/string.h"
#include "common/host_exports.h"
#include "common/host_record.h"
#include "common/wcx.h"
#include "lumeck_wcx/lumeck_config.h"
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_format.h"
#include "lumeck_wcx/mbh_pack.h"

namespace {

const char kDestPathRefused[] = "DestPath is not null.\nPlease report this error to plugin author.";
const char kNeedsUnicodeHost[] = "Total Commander version 7.50 or later is REQUIRED";

// Written by SetProcessDataProcW; each packing call takes it out, so a later
// call without a new callback reports no progress, and of two calls that
// overlap only one gets it.
std::atomic<tProcessDataProcW> gProcessDataProc{nullptr};

void CopyText(char16_t* to, const char16_t* from, size_t units) {
  memcpy(to, from, units * sizeof(char16_t));
}

const char16_t* Text(const HostWideChar* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

extern "C" {

void* WCX_API OpenArchiveW(tOpenArchiveDataW* data) {
  auto* archive = New<MbhArchive>();
  if (archive == nullptr) {
    ShowError(Status::OutOfMemory(), nullptr);
    data->OpenResult = E_NO_MEMORY;
    return nullptr;
  }
  const char16_t* path = data->ArcName;
  uint64_t length = TextLength(path);
  Status result;
  if (length + 1 > kMbhArchivePathUnits) {
    result = Status::Message("Archive path too long");
  } else {
    CopyText(archive->archivePath, path, length + 1);
    result = openImage(*archive, archive->archivePath);
  }
  if (result.failed()) {
    Delete(archive);
    ShowError(result, nullptr);
    data->OpenResult = ToHostCode(result);
    return nullptr;
  }
  archive->currentIndex = 0;
  data->OpenResult = 0;
  return archive;
}

int WCX_API ReadHeaderExW(void* handle, tHeaderDataExW* header) {
  auto* archive = static_cast<MbhArchive*>(handle);
  if (archive->currentIndex >= archive->diskCount) return E_END_ARCHIVE;
  memset(header, 0, 5180);
  CopyText(reinterpret_cast<char16_t*>(header->ArcName), archive->archivePath,
           TextLength(archive->archivePath) + 1);
  MbhEntryName(archive->currentIndex, archive->nameWidth,
               reinterpret_cast<char16_t*>(header->FileName));
  header->PackSize = header->UnpSize = static_cast<unsigned int>(kMbhSlotSize);
  header->FileTime = HostFileTime(archive->dosTime);
  header->FileAttr = HostFileAttr(false);
  return 0;
}

int WCX_API ProcessFileW(void* handle, int operation, HostWideChar* destPath, HostWideChar* destName) {
  auto* archive = static_cast<MbhArchive*>(handle);
  if (operation == PK_SKIP) {
    ++archive->currentIndex;
    return 0;
  }
  if (destPath != nullptr) {
    // The host gives the whole target in DestName; anything else is a host we
    // do not understand, so nothing is written and the entry stays current.
    ShowError(Status::Message(kDestPathRefused), nullptr);
    return E_NOT_SUPPORTED;
  }
  Status result = operation == PK_TEST ? TestDisk(*archive) : ExtractDisk(*archive, Text(destName));
  ++archive->currentIndex;
  return ToHostCode(result);
}

int WCX_API CloseArchive(void* handle) {
  auto* archive = static_cast<MbhArchive*>(handle);
  Status closed = archive->imageFile.Close(true);
  Delete(archive);
  return ToHostCode(closed);
}

int WCX_API PackFilesW(HostWideChar* packedFile, HostWideChar* subPath, HostWideChar* srcPath, HostWideChar* addList, int flags) {
  PackRequest request;
  request.progress = gProcessDataProc.exchange(nullptr);
  request.packedFile = Text(packedFile);
  request.subPath = Text(subPath);
  request.srcPath = srcPath != nullptr ? Text(srcPath) : u"";
  request.addList = addList != nullptr ? Text(addList) : u"";
  request.move = (flags & PK_PACK_MOVE_FILES) != 0;
  PackMessages messages;
  Status result = packFiles(request, messages);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() {
  return PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_OPTIONS;
}

void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle dllInstance) {
  runConfigDialog(parent, dllInstance);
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
