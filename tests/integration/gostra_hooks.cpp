/*
 * Makes creation times last for a loaded module by putting wrappers in place of its SetFileTime
 * and GetFileTime imports. The setting wrapper logs its arguments and stores the creation time in
 * gCreation; the reading wrapper lays the stored value over the system's answer. Tests reach the
 * same map by path, under gLock. The wrappers call through saved system pointers, so the module
 * must not use them before KeepCreationTimes returns.
 */
#include "tests/integration/gostra_hooks.h"

#include "tests/integration/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "tools/host/driver.h"

namespace gostra_it {
namespace {

using FileId = std::pair<uint32_t, uint64_t>;  // volume serial number, file index

std::mutex gLock;
// The key is the file's identity, so a handle and a path to the same file meet at one entry.
std::map<FileId, uint64_t> gCreation;
std::vector<TimesGiven> gTimesGiven;

BOOL(WINAPI* gSetFileTime)(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*) = nullptr;
BOOL(WINAPI* gGetFileTime)(HANDLE, FILETIME*, FILETIME*, FILETIME*) = nullptr;

uint64_t Value(const FILETIME* time) {
  return time != nullptr ? (uint64_t{time->dwHighDateTime} << 32) | time->dwLowDateTime : 0;
}

bool IdOf(HANDLE file, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  id = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

// The call is logged even when the system refuses it, but the creation time is held only after
// success. A null `creation` leaves an earlier held value as it was.
BOOL WINAPI SetFileTimeKept(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  BOOL set = gSetFileTime(file, creation, access, write);
  std::lock_guard<std::mutex> hold(gLock);
  gTimesGiven.push_back({Value(creation), Value(write)});
  FileId id;
  if (set && creation != nullptr && IdOf(file, id)) gCreation[id] = Value(creation);
  return set;
}

BOOL WINAPI GetFileTimeKept(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  BOOL got = gGetFileTime(file, creation, access, write);
  std::lock_guard<std::mutex> hold(gLock);
  FileId id;
  if (got && creation != nullptr && IdOf(file, id)) {
    auto held = gCreation.find(id);
    // Without a held time the system's own answer stands.
    if (held != gCreation.end()) {
      creation->dwLowDateTime = static_cast<DWORD>(held->second);
      creation->dwHighDateTime = static_cast<DWORD>(held->second >> 32);
    }
  }
  return got;
}

bool IdOfPath(const std::string& path, FileId& id) {
  // Access 0 is enough to query the identity, full sharing avoids a conflict with handles already
  // open, and the backup flag lets folders be opened too.
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = IdOf(file, id);
  CloseHandle(file);
  return known;
}

// Every test starts on a file system without held times: its files may reuse
// the file numbers of an earlier test's files.
class ForgetBetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ForgetCreationTimes(); }
};
// Static initialisation registers the listener before main runs the tests; googletest then owns
// and deletes it.
const bool gForgetting = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetBetweenTests);
  return true;
}();

}  // namespace

// folder_ is declared before copy_, so its path exists when the copy is made, and it is destroyed
// after the copy.
GostraCopy::GostraCopy(const std::vector<std::string>& settings)
    : copy_(folder_.path(), IT_DLL("Gostra.wcx"), "Gostra", settings) {
  if (copy_.module() != nullptr) KeepCreationTimes(copy_.module());
}

void KeepCreationTimes(HMODULE module) {
  void* set = it::RedirectImport(module, "SetFileTime", reinterpret_cast<void*>(&SetFileTimeKept));
  void* get = it::RedirectImport(module, "GetFileTime", reinterpret_cast<void*>(&GetFileTimeKept));
  ASSERT_NE(set, nullptr) << "the plug-in does not import SetFileTime";
  ASSERT_NE(get, nullptr) << "the plug-in does not import GetFileTime";
  // Every copy calls the same system functions.
  gSetFileTime = reinterpret_cast<decltype(gSetFileTime)>(set);
  gGetFileTime = reinterpret_cast<decltype(gGetFileTime)>(get);
}

void HoldCreationTime(const std::string& path, uint64_t fileTime) {
  FileId id;
  ASSERT_TRUE(IdOfPath(path, id)) << path;
  std::lock_guard<std::mutex> hold(gLock);
  gCreation[id] = fileTime;
}

uint64_t HeldCreationTime(const std::string& path) {
  FileId id;
  if (!IdOfPath(path, id)) return 0;
  std::lock_guard<std::mutex> hold(gLock);
  auto held = gCreation.find(id);
  return held == gCreation.end() ? 0 : held->second;
}

void ForgetCreationTimes() {
  std::lock_guard<std::mutex> hold(gLock);
  gCreation.clear();
}

// Hands out the log itself. ForgetCreationTimes does not empty it, so entries pile up across tests
// until a caller clears them.
std::vector<TimesGiven>& TimesGivenLog() { return gTimesGiven; }

}  // namespace gostra_it
