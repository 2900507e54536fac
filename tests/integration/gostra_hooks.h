// Seams into a loaded copy of the Gostra plug-in for what Wine cannot show by
// itself: the creation times the plug-in sets and reads (Wine keeps none on
// Linux file systems), and system calls that fail when a test asks them to.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/integration/support.h"

namespace gostra_it {

// A copy of the real plug-in in a folder of its own, with the given lines in
// section [Gostra] of its settings file, loaded on this thread as the file
// manager loads plug-ins, keeping creation times (below); freed at the end.
class GostraCopy {
 public:
  explicit GostraCopy(const std::vector<std::string>& settings = {});
  const host::WcxPlugin& plugin() const { return copy_.plugin(); }
  HMODULE module() const { return copy_.module(); }
  const host::BoxLog& loadLog() const { return copy_.loadLog(); }

 private:
  it::ScratchFolder folder_;
  it::PluginCopy copy_;
};

// Gives the module a file system that keeps creation times, as NTFS does: a
// creation time it sets with SetFileTime it reads back with GetFileTime, for
// the same file (also after the file was renamed).
void KeepCreationTimes(HMODULE module);
// A creation time for a file as if the file system held it.
void HoldCreationTime(const std::string& path, uint64_t fileTime);
// The creation time held for a file; 0 when none.
uint64_t HeldCreationTime(const std::string& path);
// Forgets every held time; done before every test, whose files may reuse the
// file numbers of an earlier test's files.
void ForgetCreationTimes();

// What the module passed to SetFileTime, call by call (0 for a null pointer).
struct TimesGiven {
  uint64_t creation = 0, lastWrite = 0;
};
std::vector<TimesGiven>& TimesGivenLog();

}  // namespace gostra_it
