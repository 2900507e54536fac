// Helpers of the integration tests: where things are, scratch folders, files
// with chosen contents and times, and one plug-in session per test program.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

// A plug-in's file name in this build's width: IT_DLL("Lumeck.wcx") is
// "Lumeck.wcx" in the 32-bit build and "Lumeck.wcx64" in the 64-bit one.
#ifdef _WIN64
#define IT_DLL(fileName) fileName "64"
#else
#define IT_DLL(fileName) fileName
#endif

namespace it {

// The folder of the running test program (bin/), where the plug-ins are too.
std::string BinFolder();
// A plug-in file name of either width ("Lumeck.wcx", "Lumeck.wcx64") as this
// build names it, so that a test written for one width runs in both.
std::string ThisWidth(const std::string& fileName);
// A plug-in of this build by file name (IT_DLL("Lumeck.wcx")); loaded once per process.
const host::WcxPlugin& LoadWcx(const std::string& fileName);

// A fresh, empty scratch folder for one test, removed again by the destructor.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::string Path(const std::string& name) const;  // Windows path inside it
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A folder below `scratch` whose path is exactly `length` characters, made of
// nested folders (each name at most 100 characters).
std::string FolderOfLength(const ScratchFolder& scratch, size_t length);

// Files (Windows paths, UTF-8).
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// A file of `size` bytes that takes no room (sparse where the system allows).
void MakeSparseFile(const std::string& path, uint64_t size);
uint64_t FileSize(const std::string& path);

// File times as FILETIME values.
struct Times {
  uint64_t creation = 0, lastAccess = 0, lastWrite = 0;
};
Times GetTimes(const std::string& path);
void SetLastWrite(const std::string& path, uint64_t fileTime);
void SetCreation(const std::string& path, uint64_t fileTime);
// A local date and time as a FILETIME in UTC, as the file system stores it.
uint64_t LocalToFileTime(int year, int month, int day, int hour, int minute, int second);
// A FILETIME (UTC) as local MS-DOS date << 16 | time; 0 outside the DOS range.
uint32_t FileTimeToLocalDos(uint64_t fileTime);

// Settings files in the profile format: a section and its lines.
void WriteSettingsFile(const std::string& path, const std::string& section, const std::vector<std::string>& lines);
// The non-empty lines of a text file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);
// A record as the profile functions store it: its bytes in hexadecimal, then the
// 8-bit sum of the bytes.
std::string ProfileStruct(const void* data, size_t size);
// "key=" and the record in that form.
std::string ProfileRecord(const char* key, const void* data, size_t size);

// A copy of a plug-in of this build (`dll`, e.g. IT_DLL("Parvel.wcx")) in `folder`,
// with a settings file (`settingsName` in section `section`) written first when
// lines are given; loaded on this thread, as the file manager loads its
// plug-ins, and freed again at the end. The boxes its start-up shows are in loadLog().
class PluginCopy {
 public:
  PluginCopy(const std::string& folder, const std::string& dll, const std::string& section = "",
             const std::vector<std::string>& settings = {});
  ~PluginCopy();
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  const host::WcxPlugin& plugin() const { return plugin_; }
  HMODULE module() const { return plugin_.module; }
  const host::BoxLog& loadLog() const { return loadLog_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  host::WcxPlugin plugin_;
  host::BoxLog loadLog_;
};

// Points `module`'s import of `function` (from whichever DLL) at
// `replacement`, so that a test sees what the module hands to the system;
// returns what the import pointed at, or null when the module does not import it.
void* RedirectImport(HMODULE module, const char* function, void* replacement);

// A folder of the build or the project given by the environment (CTest sets
// SOURCE_DIR, SAMPLES_DIR, ...), as a Windows path; empty when unset.
std::string EnvironmentPath(const char* name);

}  // namespace it
