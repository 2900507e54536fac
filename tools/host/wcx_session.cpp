/*
 * Binds a packer plug-in's exports to function pointers and drives its archive walks, packing and
 * deleting. WcxPlugin::Load must succeed first; Walk, Pack and Delete then each choose between the
 * W and single-byte exports and make their plug-in calls through RunOnWorker. Text is UTF-8 on the
 * caller's side and is converted just before or after it crosses into the plug-in. Progress
 * callbacks reach their log through one global pointer, so Pack calls must not overlap.
 */
#include "tools/host/wcx_session.h"

#include <cstring>
#include <memory>

namespace host {
namespace {

using archive_walk::kCanary;

// F is deduced from the field passed in, so the field's declared signature decides the cast and
// nothing compares it with the DLL. A missing export leaves the field null, which callers test
// for.
template <typename F>
void Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The plug-in may write the record only up to the size every host agrees on.
template <typename Record>
std::string CheckRecord(const Record& record, size_t safeSize) {
  // This relies on the record having been filled with kCanary before the plug-in saw it. Only the
  // first changed offset is reported, and a plug-in that writes the canary value itself goes
  // unnoticed.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = safeSize; i < sizeof(Record); ++i)
    if (bytes[i] != kCanary) return "byte " + std::to_string(i) + " past the shared size was written";
  return "";
}

}  // namespace

// `error` must not be null; it is written only on failure. Exports other than the four mandatory
// ones may stay null after success, so check them before calling.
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

namespace {

// How host.exe takes part in the walk (tools/archive_walk.h).
class WalkSide {
 public:
  using Char16 = WCHAR;
  using Entry = WcxEntry;
  using Action = WcxAction;

  // Keeps a reference, so the options must outlive this object. The callbacks in them run on the
  // worker thread, not on the thread that called Walk.
  explicit WalkSide(const WalkOptions& options) : options_(options) {}

  std::string AnsiText(const std::string& utf8) { return AnsiFromUtf8(utf8); }
  std::wstring WideText(const std::string& utf8) { return FromUtf8(utf8); }
  bool HasDestPath(const Action& action) { return !action.destPath.empty(); }
  std::string DestPath(const Action& action) { return action.destPath; }
  bool HasDestName(const Action& action) { return !action.destName.empty(); }
  void Opened(void*, int openResult) {
    if (options_.opened) options_.opened(openResult);
  }
  // The record type picks the overload: this one serves the Unicode walk, the other the
  // single-byte walk.
  Entry Take(const tHeaderDataExW& record) {
    Entry entry = Common(record);
    entry.name = ToUtf8(reinterpret_cast<const char16_t*>(record.FileName));
    entry.arcName = ToUtf8(reinterpret_cast<const char16_t*>(record.ArcName));
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. A high word of 1
    // and a low word of 2 give 4,294,967,298.
    entry.packSize = int64_t(uint64_t{record.PackSizeHigh} << 32 | record.PackSize);
    entry.unpSize = int64_t(uint64_t{record.UnpSizeHigh} << 32 | record.UnpSize);
    entry.recordOverrun = CheckRecord(record, kHeaderDataExWSafeSize);
    return entry;
  }
  Entry Take(const tHeaderData& record) {
    Entry entry = Common(record);
    entry.name = AnsiToUtf8(record.FileName);
    entry.arcName = AnsiToUtf8(record.ArcName);
    // This record has no high words, so the sizes are only what its single fields can hold.
    entry.packSize = record.PackSize;
    entry.unpSize = record.UnpSize;
    entry.recordOverrun = CheckRecord(record, kHeaderDataSafeSize);
    return entry;
  }
  // Without a callback the default action applies, which is PK_SKIP with no paths, so the walk
  // merely lists.
  Action Decide(const Entry& entry) { return options_.decide ? options_.decide(entry) : Action{}; }
  void Processed(const Entry& entry, const Action& action, int result) {
    if (options_.processed) options_.processed(entry, action, result);
  }

 private:
  // A template because the two record types are unrelated but name these fields alike. Names,
  // sizes and the overrun check differ and are left to Take.
  template <typename Record>
  static Entry Common(const Record& record) {
    Entry entry;
    entry.fileTime = static_cast<uint32_t>(record.FileTime);
    entry.attr = record.FileAttr;
    entry.flags = record.Flags;
    entry.hostOS = record.HostOS;
    entry.fileCRC = record.FileCRC;
    entry.unpVer = record.UnpVer;
    entry.method = record.Method;
    entry.cmtState = record.CmtState;
    return entry;
  }

  const WalkOptions& options_;
};

}  // namespace

WcxWalk Walk(const WcxPlugin& plugin, const std::string& image, const WalkOptions& options, BoxLog& log) {
  WcxWalk walk;
  // All three W exports are needed; if one is missing the whole walk uses the single-byte forms,
  // never a mixture.
  bool unicode = plugin.HasUnicode() && !options.ansi;
  WalkSide side(options);
  // The lambda may refer to locals because RunOnWorker returns only after the worker has ended. If
  // the call was cut short, `walk` holds what had been recorded until then.
  walk.call = RunOnWorker(
      [&] { archive_walk::Run(plugin, side, image, options.openMode, unicode, options.maxRepeats, walk); }, log);
  return walk;
}

}  // namespace host

namespace host {
namespace {

// Consecutive NUL-terminated names ended by an empty one.
template <typename Text>
Text NameList(const std::vector<std::string>& names, Text (*convert)(const std::string&)) {
  // The names "a" and "b" become a, NUL, b, NUL, NUL. An empty string among the names would end
  // the list early for the reader, and no names at all give a single NUL.
  Text list;
  for (const std::string& name : names) {
    list += convert(name);
    list.push_back(0);
  }
  list.push_back(0);
  return list;
}

// The callback signature has no context argument, so the log is found through this global. It
// cannot be thread_local: Pack sets it on the calling thread and the callbacks read it on the
// worker.
ProgressLog* gProgress = nullptr;  // the call in progress (one at a time)

int Progress(const std::string& name, int size) {
  ProgressLog& log = *gProgress;
  log.calls.push_back({name, size});
  if (log.echo) {
    std::string line = "progress: " + name + " " + std::to_string(size) + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
  }
  // The call is already recorded here, so the count is 1-based. With stopAtCall 3, calls one and
  // two return 1, the third returns 0, and any later call gets 1 again.
  return log.stopAtCall != 0 && int(log.calls.size()) == log.stopAtCall ? 0 : 1;
}

int WCX_API ProgressW(WcxChar16* name, int size) {
  return Progress(name ? ToUtf8(name) : "(null)", size);
}
int WCX_API ProgressA(char* name, int size) {
  return Progress(name ? AnsiToUtf8(name) : "(null)", size);
}

// The file manager passes INVALID_HANDLE_VALUE when it sets the callback for a
// pack call, which has no archive handle.
void SetProgress(const WcxPlugin& plugin, bool unicode) {
  HANDLE none = INVALID_HANDLE_VALUE;
  // A plug-in with PackFilesW but no W setter gets the single-byte callback. With neither setter
  // nothing is registered, and packing still goes ahead.
  if (unicode && plugin.SetProcessDataProcW)
    plugin.SetProcessDataProcW(none, ProgressW);
  else if (plugin.SetProcessDataProc)
    plugin.SetProcessDataProc(none, ProgressA);
}

}  // namespace

CallOutcome Pack(const WcxPlugin& plugin, const PackRequest& request, BoxLog& log,
                 ProgressLog* progress) {
  CallOutcome outcome;
  bool unicode = plugin.PackFilesW != nullptr && !request.ansi;
  // Returns before any worker starts, leaving the result at -1.
  if (!unicode && plugin.PackFiles == nullptr) return outcome;
  gProgress = progress;
  auto run = [&] {
    if (progress) SetProgress(plugin, unicode);
    if (unicode) {
      // The exports take non-const pointers, so they get writable copies that live on the worker
      // until the call returns.
      std::wstring image = FromUtf8(request.image), src = FromUtf8(request.srcPath);
      std::wstring sub = FromUtf8(request.subPath);
      std::wstring list = NameList<std::wstring>(request.names, FromUtf8);
      outcome.result = plugin.PackFilesW(
          reinterpret_cast<WCHAR*>(&image[0]),
          request.hasSubPath ? reinterpret_cast<WCHAR*>(&sub[0]) : nullptr,
          reinterpret_cast<WCHAR*>(&src[0]), reinterpret_cast<WCHAR*>(&list[0]), request.flags);
    } else {
      std::string image = AnsiFromUtf8(request.image), src = AnsiFromUtf8(request.srcPath);
      std::string sub = AnsiFromUtf8(request.subPath);
      std::string list = NameList<std::string>(request.names, AnsiFromUtf8);
      outcome.result = plugin.PackFiles(&image[0], request.hasSubPath ? &sub[0] : nullptr, &src[0],
                                        &list[0], request.flags);
    }
  };
  // The result is assigned only when the export returns. If the thread is ended or times out it
  // stays -1, as for a missing export, so look at outcome.call to tell them apart.
  outcome.call = RunOnWorker(run, log);
  // Cleared only after the worker has ended, as the callbacks use the pointer without checking it.
  gProgress = nullptr;
  return outcome;
}

// Follows the same pattern as Pack, including -1 for a missing export, but registers no progress
// callback.
CallOutcome Delete(const WcxPlugin& plugin, const std::string& image,
                   const std::vector<std::string>& names, bool ansi, BoxLog& log) {
  CallOutcome outcome;
  bool unicode = plugin.DeleteFilesW != nullptr && !ansi;
  if (!unicode && plugin.DeleteFiles == nullptr) return outcome;
  auto run = [&] {
    if (unicode) {
      std::wstring path = FromUtf8(image);
      std::wstring list = NameList<std::wstring>(names, FromUtf8);
      outcome.result = plugin.DeleteFilesW(reinterpret_cast<WCHAR*>(&path[0]),
                                           reinterpret_cast<WCHAR*>(&list[0]));
    } else {
      std::string path = AnsiFromUtf8(image);
      std::string list = NameList<std::string>(names, AnsiFromUtf8);
      outcome.result = plugin.DeleteFiles(&path[0], &list[0]);
    }
  };
  outcome.call = RunOnWorker(run, log);
  return outcome;
}

}  // namespace host
