// The Gostra plug-in's packer entry points: thin translations between the host's
// records and the tape archive.
#include <cstddef>
#include <cstring>

#include "common/error_display.h"
#include "common/string.h"
#include "common/host_exports.h"
#include "common/host_record.h"
#include "common/wcx.h"
#include "gostra_wcx/config_dialog.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_write.h"
#include "gostra_wcx/tape_naming.h"

namespace {

const char kDestPathRefused[] = "DestPath is not null.\nPlease report this error to plugin author.";
// ReadHeader clears the record up to CmtState, which stays as the host set it;
// in 64-bit builds this also stays inside what every host allocates.
constexpr size_t kHeaderClearedBytes = offsetof(tHeaderData, CmtState);
static_assert(kHeaderClearedBytes <= kHeaderDataSafeSize, "ReadHeader writes only the shared part");

constexpr int kCapabilities =
    PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS | PK_CAPS_SEARCHTEXT;
static_assert(kCapabilities == 159, "the capabilities the host is told");

}  // namespace

extern "C" {

// The configuration dialog, on the host's user-interface thread over its window.
void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle module) {
  runConfigDialog(parent, module);
}

void* WCX_API OpenArchive(tOpenArchiveData* data) { return openArchive(data); }

int WCX_API ReadHeader(void* handle, tHeaderData* header) {
  auto* archive = static_cast<TapeArchive*>(handle);
  if (archive->cursor >= archive->model.entries.Count()) return E_END_ARCHIVE;
  memset(header, 0, kHeaderClearedBytes);
  const TapeEntry& entry = *archive->model.entries.At(archive->cursor);
  String name;
  Status named = entryName(archive->model, entry, true, name);
  if (named.failed()) {
    ShowError(named, nullptr);
    return ToHostCode(named);
  }
  memcpy(header->ArcName, archive->archivePath, sizeof archive->archivePath);
  memcpy(header->FileName, name.CStr(), name.Length() + 1);
  header->PackSize = static_cast<int>(entry.packedSize);
  header->UnpSize = static_cast<int>(entry.unpackedSize);
  header->FileTime = HostFileTime(archive->model.dosTime);
  header->FileAttr = HostFileAttr(false);
  return 0;
}

int WCX_API ProcessFile(void* handle, int operation, char* destPath, char* destName) {
  auto* archive = static_cast<TapeArchive*>(handle);
  // The host asks only for entries that ReadHeader reported; past the last one
  // the list's index check ends the thread.
  const TapeEntry& entry = *archive->model.entries.At(archive->cursor);
  ++archive->cursor;
  if (operation == PK_SKIP) return 0;
  if (destPath != nullptr) {
    ShowErrorBox(kDestPathRefused, nullptr);
    return E_NOT_SUPPORTED;
  }
  Status result = processEntry(*archive, entry, operation, destName);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API CloseArchive(void* handle) { return ToHostCode(closeArchive(static_cast<TapeArchive*>(handle))); }

int WCX_API PackFiles(char* packedFile, char* /*subPath: a tape has no folders*/, char* srcPath, char* addList,
                      int flags) {
  Status result = packFiles(packedFile, srcPath, addList, (flags & PK_PACK_MOVE_FILES) != 0);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API DeleteFiles(char* packedFile, char* deleteList) {
  Status result = deleteFiles(packedFile, deleteList);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() { return kCapabilities; }

// The plug-in neither changes volumes nor reports progress, so the callbacks
// are not kept.
void WCX_API SetChangeVolProc(void*, tChangeVolProc) {}
void WCX_API SetProcessDataProc(void*, tProcessDataProc) {}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
