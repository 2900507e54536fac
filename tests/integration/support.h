// Helpers of the integration tests: where things are, scratch folders, files
// with chosen contents and times, and one plug-in session per test program.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

namespace it {

// The folder of the running test program (bin/), where the plug-ins are too.
std::string BinFolder();
// A plug-in of this build by file name ("Lumeck.wcx64"); loaded once per process.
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

// A folder of the build or the project given by the environment (CTest sets
// SOURCE_DIR, SAMPLES_DIR, ...), as a Windows path; empty when unset.
std::string EnvironmentPath(const char* name);

}  // namespace it
