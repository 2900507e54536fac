// The Lumeck plug-in's packer entry points: thin translations between the host's
// records and the MBH archive.
#include <windows.h>

#include <cstring>

#include "common/error_display.h"
#include "common/heap.h"
#include "common/string.h"
#include "common/host_exports.h"
#include "common/wcx.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_format.h"

namespace {

const char kDestPathRefused[] = "DestPath is not null.\nPlease report this error to plugin author.";
const char kNeedsUnicodeHost[] = "Total Commander version 7.50 or later is REQUIRED";

HINSTANCE gModule = nullptr;
// Written by SetProcessDataProcW; only packing reads it.
tProcessDataProcW gProcessDataProc = nullptr;

void CopyText(char16_t* to, const char16_t* from, size_t units) {
  memcpy(to, from, units * sizeof(char16_t));
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

HANDLE WCX_API OpenArchiveW(tOpenArchiveDataW* data) {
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
    result = openImage(*archive, archive->archivePath, false, kOpenExisting);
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

int WCX_API ReadHeaderExW(HANDLE handle, tHeaderDataExW* header) {
  auto* archive = static_cast<MbhArchive*>(handle);
  if (archive->currentIndex >= archive->diskCount) return E_END_ARCHIVE;
  memset(header, 0, 5180);
  CopyText(reinterpret_cast<char16_t*>(header->ArcName), archive->archivePath,
           TextLength(archive->archivePath) + 1);
  MbhEntryName(archive->currentIndex, archive->nameWidth,
               reinterpret_cast<char16_t*>(header->FileName));
  header->PackSize = header->UnpSize = static_cast<unsigned int>(kMbhSlotSize);
  header->FileTime = static_cast<int>(archive->dosTime);
  return 0;
}

int WCX_API ProcessFileW(HANDLE handle, int operation, WCHAR* destPath, WCHAR* destName) {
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
  Status result = operation == PK_TEST
                      ? TestDisk(*archive)
                      : ExtractDisk(*archive, reinterpret_cast<const char16_t*>(destName));
  ++archive->currentIndex;
  return ToHostCode(result);
}

int WCX_API CloseArchive(HANDLE handle) {
  auto* archive = static_cast<MbhArchive*>(handle);
  Status closed = archive->imageFile.Close(true);
  Delete(archive);
  return ToHostCode(closed);
}

int WCX_API GetPackerCaps() {
  return PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_OPTIONS;
}

void WCX_API SetProcessDataProcW(HANDLE, tProcessDataProcW callback) { gProcessDataProc = callback; }

// The host requires the single-byte entry points to exist; Lumeck works only
// through the Unicode ones and says so.
HANDLE WCX_API OpenArchive(tOpenArchiveData* data) {
  ShowErrorBox(kNeedsUnicodeHost, nullptr);
  data->OpenResult = E_NOT_SUPPORTED;
  return nullptr;
}

int WCX_API ReadHeader(HANDLE, tHeaderData*) { return E_NOT_SUPPORTED; }

int WCX_API ProcessFile(HANDLE, int, char*, char*) { return E_NOT_SUPPORTED; }

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
