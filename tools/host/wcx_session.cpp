#include "tools/host/wcx_session.h"

#include <cstring>
#include <memory>

namespace host {
namespace {

constexpr uint8_t kCanary = 0xA5;

template <typename F>
void Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The plug-in may write the record only up to the size every host agrees on.
template <typename Record>
std::string CheckRecord(const Record& record, size_t safeSize) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = safeSize; i < sizeof(Record); ++i)
    if (bytes[i] != kCanary) return "byte " + std::to_string(i) + " past the shared size was written";
  return "";
}

// The host's record before the call: every byte a known mark.
template <typename Record>
void PrepareRecord(Record& record) {
  memset(&record, kCanary, sizeof record);
}

}  // namespace

bool WcxPlugin::Load(const std::wstring& path, std::string* error) {
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    *error = "cannot load " + ToUtf8(path.c_str()) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  Find(module, "OpenArchive", OpenArchive);
  Find(module, "OpenArchiveW", OpenArchiveW);
  Find(module, "ReadHeader", ReadHeader);
  Find(module, "ReadHeaderExW", ReadHeaderExW);
  Find(module, "ProcessFile", ProcessFile);
  Find(module, "ProcessFileW", ProcessFileW);
  Find(module, "CloseArchive", CloseArchive);
  Find(module, "GetPackerCaps", GetPackerCaps);
  Find(module, "PackFiles", PackFiles);
  Find(module, "PackFilesW", PackFilesW);
  Find(module, "DeleteFiles", DeleteFiles);
  Find(module, "DeleteFilesW", DeleteFilesW);
  Find(module, "ConfigurePacker", ConfigurePacker);
  Find(module, "SetChangeVolProc", SetChangeVolProc);
  Find(module, "SetChangeVolProcW", SetChangeVolProcW);
  Find(module, "SetProcessDataProc", SetProcessDataProc);
  Find(module, "SetProcessDataProcW", SetProcessDataProcW);
  // The file manager insists on these four.
  if (!OpenArchive || !ReadHeader || !ProcessFile || !CloseArchive) {
    *error = "not a packer plug-in: OpenArchive, ReadHeader, ProcessFile or CloseArchive is missing";
    return false;
  }
  return true;
}

WcxWalk Walk(const WcxPlugin& plugin, const std::string& image, const WalkOptions& options,
             BoxLog& log) {
  WcxWalk walk;
  bool unicode = plugin.HasUnicode() && !options.ansi;
  auto run = [&] {
    std::wstring wideImage = FromUtf8(image);
    std::string ansiImage = AnsiFromUtf8(image);
    HANDLE handle = nullptr;
    if (unicode) {
      tOpenArchiveDataW data = {};
      data.ArcName = reinterpret_cast<WcxChar16*>(&wideImage[0]);
      data.OpenMode = options.openMode;
      handle = plugin.OpenArchiveW(&data);
      walk.openResult = data.OpenResult;
    } else {
      tOpenArchiveData data = {};
      data.ArcName = &ansiImage[0];
      data.OpenMode = options.openMode;
      handle = plugin.OpenArchive(&data);
      walk.openResult = data.OpenResult;
    }
    if (options.opened) options.opened(walk.openResult);
    if (handle == nullptr) return;
    walk.opened = true;

    int repeats = 0;
    for (;;) {
      WcxEntry entry;
      int code;
      if (unicode) {
        auto record = std::make_unique<tHeaderDataExW>();
        PrepareRecord(*record);
        code = plugin.ReadHeaderExW(handle, record.get());
        if (code == 0) {
          entry.name = ToUtf8(reinterpret_cast<const char16_t*>(record->FileName));
          entry.arcName = ToUtf8(reinterpret_cast<const char16_t*>(record->ArcName));
          entry.packSize = int64_t(uint64_t{record->PackSizeHigh} << 32 | record->PackSize);
          entry.unpSize = int64_t(uint64_t{record->UnpSizeHigh} << 32 | record->UnpSize);
          entry.fileTime = static_cast<uint32_t>(record->FileTime);
          entry.attr = record->FileAttr;
          entry.flags = record->Flags;
          entry.hostOS = record->HostOS;
          entry.fileCRC = record->FileCRC;
          entry.unpVer = record->UnpVer;
          entry.method = record->Method;
          entry.cmtState = record->CmtState;
          entry.recordOverrun = CheckRecord(*record, kHeaderDataExWSafeSize);
        }
      } else {
        auto record = std::make_unique<tHeaderData>();
        PrepareRecord(*record);
        code = plugin.ReadHeader(handle, record.get());
        if (code == 0) {
          entry.name = AnsiToUtf8(record->FileName);
          entry.arcName = AnsiToUtf8(record->ArcName);
          entry.packSize = record->PackSize;
          entry.unpSize = record->UnpSize;
          entry.fileTime = static_cast<uint32_t>(record->FileTime);
          entry.attr = record->FileAttr;
          entry.flags = record->Flags;
          entry.hostOS = record->HostOS;
          entry.fileCRC = record->FileCRC;
          entry.unpVer = record->UnpVer;
          entry.method = record->Method;
          entry.cmtState = record->CmtState;
          entry.recordOverrun = CheckRecord(*record, kHeaderDataSafeSize);
        }
      }
      if (code != 0) {
        walk.endCode = code;
        break;
      }
      walk.entries.push_back(entry);

      WcxAction action = options.decide ? options.decide(entry) : WcxAction{};
      int result;
      if (unicode) {
        std::wstring name = FromUtf8(action.destName), path = FromUtf8(action.destPath);
        result = plugin.ProcessFileW(handle, action.operation, action.destPath.empty() ? nullptr : &path[0],
                                     action.destName.empty() ? nullptr : &name[0]);
      } else {
        std::string name = AnsiFromUtf8(action.destName), path = AnsiFromUtf8(action.destPath);
        result = plugin.ProcessFile(handle, action.operation, action.destPath.empty() ? nullptr : &path[0],
                                    action.destName.empty() ? nullptr : &name[0]);
      }
      walk.processResults.push_back(result);
      if (options.processed) options.processed(entry, action, result);
      // A refused call leaves the plug-in on the same entry; a real host would
      // not ask again forever, and neither do we.
      if (result == E_NOT_SUPPORTED && ++repeats >= options.maxRepeats) {
        walk.endCode = -1;
        break;
      }
    }
    walk.closeResult = plugin.CloseArchive(handle);
  };
  walk.call = RunOnWorker(run, log);
  return walk;
}

}  // namespace host
