// The walk of an archive as the file manager makes it, shared by both
// command-line hosts (host.exe for the Windows DLLs, bin/host for the Linux
// libraries): OpenArchive (OpenArchiveW where the walk is Unicode); then
// ReadHeader (ReadHeaderExW) and ProcessFile (ProcessFileW) in turn until
// ReadHeader reports the end, or the plug-in has refused `maxRefusals` calls
// (a refused DestPath does not move on, and a host would not ask forever);
// then CloseArchive. Each header record is the size the host allocates, every
// byte set to kCanary first, so that the caller sees what the plug-in wrote.
//
// A host supplies the texts and the records' reading in its own forms:
//   struct Side {
//     using Char16 = ...;                        // the Unicode exports' character
//     using Entry = ...;  using Action = ...;    // Action: operation, destName, destPath
//     std::string AnsiText(const std::string& utf8);          // the 8-bit exports' text
//     std::basic_string<Char16> WideText(const std::string& utf8);
//     bool HasDestPath(const Action&);  std::string DestPath(const Action&);
//     bool HasDestName(const Action&);   // false passes a null DestName
//     void Opened(void* handle, int openResult);            // after the open call
//     Entry Take(const tHeaderData&);  Entry Take(const tHeaderDataExW&);
//     Action Decide(const Entry&);
//     void Processed(const Entry&, const Action&, int result);
//   };
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/wcx.h"

namespace archive_walk {

constexpr uint8_t kCanary = 0xA5;

template <typename Entry>
struct Walk {
  int openResult = 0;
  bool opened = false;
  std::vector<Entry> entries;
  std::vector<int> processResults;  // one per ProcessFile call
  int endCode = 0;                  // the ReadHeader result that ended the walk; -1 after the refusals
  int closeResult = 0;
};

template <typename Record, typename Read>
int ReadHeader(Read read, void* handle, std::unique_ptr<Record>& record) {
  record = std::make_unique<Record>();
  memset(record.get(), kCanary, sizeof(Record));
  return read(handle, record.get());
}

template <typename Plugin, typename Side>
void Run(const Plugin& plugin, Side& side, const std::string& image, int openMode, bool unicode, int maxRefusals,
         Walk<typename Side::Entry>& walk) {
  using Char16 = typename Side::Char16;
  void* handle = nullptr;
  if (unicode) {
    std::basic_string<Char16> path = side.WideText(image);
    tOpenArchiveDataW data = {};
    data.ArcName = reinterpret_cast<WcxChar16*>(&path[0]);
    data.OpenMode = openMode;
    handle = plugin.OpenArchiveW(&data);
    walk.openResult = data.OpenResult;
  } else {
    std::string path = side.AnsiText(image);
    tOpenArchiveData data = {};
    data.ArcName = &path[0];
    data.OpenMode = openMode;
    handle = plugin.OpenArchive(&data);
    walk.openResult = data.OpenResult;
  }
  side.Opened(handle, walk.openResult);
  if (handle == nullptr) return;
  walk.opened = true;

  for (int refusals = 0;;) {
    typename Side::Entry entry;
    int code;
    if (unicode) {
      std::unique_ptr<tHeaderDataExW> record;
      code = ReadHeader(plugin.ReadHeaderExW, handle, record);
      if (code == 0) entry = side.Take(*record);
    } else {
      std::unique_ptr<tHeaderData> record;
      code = ReadHeader(plugin.ReadHeader, handle, record);
      if (code == 0) entry = side.Take(*record);
    }
    if (code != 0) {
      walk.endCode = code;
      break;
    }
    walk.entries.push_back(entry);

    typename Side::Action action = side.Decide(entry);
    bool withPath = side.HasDestPath(action);
    int result;
    if (unicode) {
      std::basic_string<Char16> name = side.WideText(action.destName), path = side.WideText(side.DestPath(action));
      result = plugin.ProcessFileW(handle, action.operation, withPath ? &path[0] : nullptr,
                                   side.HasDestName(action) ? &name[0] : nullptr);
    } else {
      std::string name = side.AnsiText(action.destName), path = side.AnsiText(side.DestPath(action));
      result = plugin.ProcessFile(handle, action.operation, withPath ? &path[0] : nullptr,
                                  side.HasDestName(action) ? &name[0] : nullptr);
    }
    walk.processResults.push_back(result);
    side.Processed(entry, action, result);
    if (result == E_NOT_SUPPORTED && ++refusals >= maxRefusals) {
      walk.endCode = -1;
      break;
    }
  }
  walk.closeResult = plugin.CloseArchive(handle);
}

}  // namespace archive_walk
