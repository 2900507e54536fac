// Driving a packer plug-in's exports the way the file manager does.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/wcx.h"
#include "tools/archive_walk.h"
#include "tools/host/driver.h"

namespace host {

// The packer plug-in's exports, looked up by name as the host does.
struct WcxPlugin {
  HMODULE module = nullptr;
  HANDLE(WCX_API* OpenArchive)(tOpenArchiveData*) = nullptr;
  HANDLE(WCX_API* OpenArchiveW)(tOpenArchiveDataW*) = nullptr;
  int(WCX_API* ReadHeader)(HANDLE, tHeaderData*) = nullptr;
  int(WCX_API* ReadHeaderExW)(HANDLE, tHeaderDataExW*) = nullptr;
  int(WCX_API* ProcessFile)(HANDLE, int, char*, char*) = nullptr;
  int(WCX_API* ProcessFileW)(HANDLE, int, WCHAR*, WCHAR*) = nullptr;
  int(WCX_API* CloseArchive)(HANDLE) = nullptr;
  int(WCX_API* GetPackerCaps)() = nullptr;
  int(WCX_API* PackFiles)(char*, char*, char*, char*, int) = nullptr;
  int(WCX_API* PackFilesW)(WCHAR*, WCHAR*, WCHAR*, WCHAR*, int) = nullptr;
  int(WCX_API* DeleteFiles)(char*, char*) = nullptr;
  int(WCX_API* DeleteFilesW)(WCHAR*, WCHAR*) = nullptr;
  void(WCX_API* ConfigurePacker)(HWND, HINSTANCE) = nullptr;
  void(WCX_API* SetChangeVolProc)(HANDLE, tChangeVolProc) = nullptr;
  void(WCX_API* SetChangeVolProcW)(HANDLE, tChangeVolProcW) = nullptr;
  void(WCX_API* SetProcessDataProc)(HANDLE, tProcessDataProc) = nullptr;
  void(WCX_API* SetProcessDataProcW)(HANDLE, tProcessDataProcW) = nullptr;

  // Loads the DLL; false (with `error` set) when it or a mandatory export is missing.
  bool Load(const std::wstring& path, std::string* error);
  // A Unicode-capable host uses the W forms when the plug-in has them.
  bool HasUnicode() const { return OpenArchiveW && ReadHeaderExW && ProcessFileW; }
};

// One entry as ReadHeader(ExW) described it.
struct WcxEntry {
  std::string name;      // UTF-8
  std::string arcName;   // UTF-8
  int64_t packSize = 0;  // with the high word in the Unicode record
  int64_t unpSize = 0;
  uint32_t fileTime = 0;
  int attr = 0;
  int flags = 0;
  int hostOS = 0, fileCRC = 0, unpVer = 0, method = 0;
  int cmtState = 0;  // the host sets every byte of the record to 0xA5 first
  // Bytes of the host's record that the plug-in changed although no host shares
  // them (past the packed size, or CmtState); empty when it kept to its part.
  std::string recordOverrun;
};

// What to do with one entry: the ProcessFile operation and, for PK_EXTRACT, the
// full target path (UTF-8). `destPath` non-empty passes a non-null DestPath.
struct WcxAction {
  int operation = PK_SKIP;
  std::string destName;
  std::string destPath;
};

struct WcxWalk : archive_walk::Walk<WcxEntry> {
  CallResult call;  // whether the worker thread survived
};

struct WalkOptions {
  bool ansi = false;  // use the single-byte entry points even when W exist
  int openMode = PK_OM_LIST;
  // Called right after the open call with its result.
  std::function<void(int openResult)> opened;
  // Called after each ReadHeader; decides the ProcessFile call.
  std::function<WcxAction(const WcxEntry&)> decide;
  // Called after each ProcessFile with the entry and its result.
  std::function<void(const WcxEntry&, const WcxAction&, int)> processed;
  // Stop after this many ProcessFile calls that returned 24 (a refusal does
  // not advance, so the host would ask forever).
  int maxRepeats = 1;
};

// Open, ReadHeader/ProcessFile until the end, Close: all on one worker thread.
WcxWalk Walk(const WcxPlugin& plugin, const std::string& image, const WalkOptions& options,
             BoxLog& log);

}  // namespace host

namespace host {

// One PackFiles(W) call as the file manager makes it. Names are UTF-8, relative
// to srcPath; a directory entry ends with a backslash.
struct PackRequest {
  std::string image;
  std::string srcPath;
  bool hasSubPath = false;  // false passes a null SubPath (the top of the archive)
  std::string subPath;
  std::vector<std::string> names;
  int flags = 0;  // PK_PACK_MOVE_FILES, PK_PACK_SAVE_PATHS
  bool ansi = false;
};

// The process-data callbacks a plug-in makes during one call.
struct ProgressLog {
  struct Call {
    std::string name;  // UTF-8; "(null)" for a null pointer
    int size;
  };
  std::vector<Call> calls;
  bool echo = false;  // print "progress: name size" as each call arrives
  int stopAtCall = 0; // answer 0 (stop) to this call (1-based); 0 never stops
};

struct CallOutcome {
  int result = -1;  // the export's result; -1 when the export is missing
  CallResult call;
};

// Sets the process-data callback (the W form where the plug-in has it) on the
// worker, then calls PackFiles(W). `progress` may be null: no callback is set.
CallOutcome Pack(const WcxPlugin& plugin, const PackRequest& request, BoxLog& log,
                 ProgressLog* progress = nullptr);
// DeleteFiles(W) with the names (UTF-8, archive paths) as the delete list.
CallOutcome Delete(const WcxPlugin& plugin, const std::string& image,
                   const std::vector<std::string>& names, bool ansi, BoxLog& log);

}  // namespace host
