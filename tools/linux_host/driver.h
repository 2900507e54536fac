// The command-line host for the Linux libraries of the plug-ins: it loads a
// plug-in as Double Commander does (dlopen, ExtensionInitialize with the
// plug-in's folder, a configuration folder and a message box), and drives its
// exports in the host's order, each call on a worker thread. Message boxes
// are caught and answered; the tests of the Linux exports share it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/wcx.h"
#include "common/wdx.h"
#include "tools/archive_walk.h"

namespace linux_host {

struct CaughtBox {
  std::string caption;
  std::string text;
  int flags = 0;
};

// The boxes of the loaded plug-ins, in the order they were shown.
struct BoxLog {
  std::vector<CaughtBox> boxes;
  bool echo = false;  // print "[caption] text" as each box is caught
};
BoxLog& Boxes();
// "[caption] text" with line breaks written as \n.
std::string FormatBox(const CaughtBox& box);

struct LoadOptions {
  // Handed over as PluginConfDir; empty hands over none.
  std::string configFolder;
  // Call ExtensionInitialize when a packer plug-in exports it, as the host
  // does; the host calls it for no content plug-in.
  bool initialize = true;
};

// A loaded plug-in library and its exports, looked up by name.
struct Plugin {
  void* library = nullptr;
  void* (*OpenArchive)(tOpenArchiveData*) = nullptr;
  void* (*OpenArchiveW)(tOpenArchiveDataW*) = nullptr;
  int (*ReadHeader)(void*, tHeaderData*) = nullptr;
  int (*ReadHeaderExW)(void*, tHeaderDataExW*) = nullptr;
  int (*ProcessFile)(void*, int, char*, char*) = nullptr;
  int (*ProcessFileW)(void*, int, char16_t*, char16_t*) = nullptr;
  int (*CloseArchive)(void*) = nullptr;
  int (*PackFiles)(char*, char*, char*, char*, int) = nullptr;
  int (*PackFilesW)(char16_t*, char16_t*, char16_t*, char16_t*, int) = nullptr;
  int (*DeleteFiles)(char*, char*) = nullptr;
  int (*DeleteFilesW)(char16_t*, char16_t*) = nullptr;
  int (*GetPackerCaps)() = nullptr;
  void (*ConfigurePacker)(void*, void*) = nullptr;
  void (*SetChangeVolProc)(void*, tChangeVolProc) = nullptr;
  void (*SetChangeVolProcW)(void*, tChangeVolProcW) = nullptr;
  void (*SetProcessDataProc)(void*, tProcessDataProc) = nullptr;
  void (*SetProcessDataProcW)(void*, tProcessDataProcW) = nullptr;
  int (*ContentGetDetectString)(char*, int) = nullptr;
  int (*ContentGetSupportedField)(int, char*, char*, int) = nullptr;
  int (*ContentGetValue)(char*, int, int, void*, int, int) = nullptr;
  int (*ContentGetValueW)(char16_t*, int, int, void*, int, int) = nullptr;

  // Loads the library; false, with `error` set, when it cannot be loaded.
  bool Load(const std::string& path, const LoadOptions& options, std::string* error);
  bool Unicode() const { return OpenArchiveW && ReadHeaderExW && ProcessFileW; }
};

// Runs `call` on a new thread, as the host runs plug-in calls; false when the
// call ended its thread (a fatal error of the plug-in).
bool RunOnWorker(const std::function<void()>& call);

struct Entry {
  std::string name;
  int64_t packSize = 0, unpSize = 0;
  int fileTime = 0;  // Unix time
  int attr = 0;      // st_mode
  int cmtState = 0;
  std::string problem;  // what the record broke (bytes outside the plug-in's part)
};

struct Walk : archive_walk::Walk<Entry> {
  bool threadEnded = false;
};

// For each entry: the ProcessFile operation and the target (PK_EXTRACT).
struct Action {
  int operation = PK_SKIP;
  std::string destName;
  bool destPath = false;  // pass a non-null DestPath (which the plug-ins refuse)
};

// Open, ReadHeader/ProcessFile until the end, Close, on one worker thread.
Walk WalkArchive(const Plugin& plugin, const std::string& image, int openMode,
                 const std::function<Action(const Entry&)>& decide);

struct Progress {
  std::vector<int> sizes;
  bool echo = false;
  int stopAt = 0;  // answer "stop" to this call (1-based)
};

// PackFiles(W) with SrcPath ending in "/", as the host passes it; `subPath`
// null for the top of the archive. The host calls PackFilesW and DeleteFilesW
// whenever the plug-in has them; `eightBit` calls PackFiles and DeleteFiles
// instead. -1 when the export is missing; -2 when the call ended its thread.
int Pack(const Plugin& plugin, const std::string& image, const std::string& srcPath, const char* subPath,
         const std::vector<std::string>& names, int flags, Progress* progress, bool eightBit = false);
int Delete(const Plugin& plugin, const std::string& image, const std::vector<std::string>& names,
           bool eightBit = false);

// One content field: its result code and value as text.
struct FieldValue {
  int result = 0;
  std::string text;
};
FieldValue GetValue(const Plugin& plugin, const std::string& file, int field, int maxlen, bool ansi);

// A Unix time as local "YYYY-MM-DD hh:mm:ss", as the Windows host prints DOS times.
std::string FormatTime(int unixTime);
// The line `list` prints for an entry, as the Windows host prints it: sizes,
// time, 0x10 for a directory (0x00 else), the name.
std::string EntryLine(const Entry& entry);

}  // namespace linux_host
