// The Parvel packer plug-in's entry points: thin translations between the
// host's records and the open archive.
#include <cstddef>
#include <cstring>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/heap.h"
#include "common/host_exports.h"
#include "common/host_record.h"
#include "common/wcx.h"
#include "parvel_wcx/archive.h"
#include "parvel_wcx/config_dialog.h"
#include "parvel_wcx/parvel_config.h"
#include "parvel_wcx/update.h"

namespace {

const char kDestPathRefused[] = "DestPath is not null.\nPlease report this error to plugin author.";

// ReadHeader hands out everything up to and including CmtSize; CmtState stays
// as the host set it, and nothing is written where the hosts' layouts differ.
constexpr size_t kHeaderCopySize = offsetof(tHeaderData, CmtState);
static_assert(kHeaderCopySize <= kHeaderDataSafeSize, "the copy stays inside every host's record");

}  // namespace

extern "C" {

// The configuration dialog, on the host's user-interface thread over its window.
void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle module) {
  runConfigDialog(parent, module);
}

void* WCX_API OpenArchive(tOpenArchiveData* data) {
  auto* archive = New<ArchiveHandle>();
  if (archive == nullptr) {
    ShowError(Status::OutOfMemory(), nullptr);
    data->OpenResult = E_NO_MEMORY;
    return nullptr;
  }
  Status result = openArchive(*archive, data->ArcName);
  if (result.failed()) {
    Delete(archive);
    ShowError(result, nullptr);
    data->OpenResult = ToHostCode(result);
    return nullptr;
  }
  data->OpenResult = 0;
  return archive;
}

int WCX_API ReadHeader(void* handle, tHeaderData* header) {
  auto* archive = static_cast<ArchiveHandle*>(handle);
  if (archive->currentIndex >= archive->headers.Count()) return E_END_ARCHIVE;
  memcpy(header, &archive->headers.At(archive->currentIndex)->header, kHeaderCopySize);
  return 0;
}

int WCX_API ProcessFile(void* handle, int operation, char* destPath, char* destName) {
  auto* archive = static_cast<ArchiveHandle*>(handle);
  if (archive->currentIndex >= archive->headers.Count()) FatalError("Index out of list");
  const bsdos::DirNode& node = *archive->headers.At(archive->currentIndex)->node;
  Status result;
  if (operation != PK_SKIP && !node.isDirectory) {
    if (destPath != nullptr) {
      // The host gives the whole target in DestName; anything else is a host we
      // do not understand, so nothing is written and the entry stays current.
      ShowError(Status::Message(kDestPathRefused), nullptr);
      return E_NOT_SUPPORTED;
    }
    result = operation == PK_EXTRACT ? extractEntry(node, destName) : testEntry(node);
  }
  ++archive->currentIndex;
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API CloseArchive(void* handle) {
  auto* archive = static_cast<ArchiveHandle*>(handle);
  Status closed = archive->imageFile.Close(true);
  Delete(archive);
  return ToHostCode(closed);
}

int WCX_API PackFiles(char* packedFile, char* subPath, char* srcPath, char* addList, int flags) {
  Status result = packFiles(packedFile, subPath, srcPath, addList, flags, prepareNewImage);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API DeleteFiles(char* packedFile, char* deleteList) {
  Status result = deleteFiles(packedFile, deleteList);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() {
  return PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS |
         PK_CAPS_SEARCHTEXT;
}

// The plug-in neither changes volumes nor reports progress, so the callbacks
// are not kept.
void WCX_API SetChangeVolProc(void*, tChangeVolProc) {}
void WCX_API SetProcessDataProc(void*, tProcessDataProc) {}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
