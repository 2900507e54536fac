#include <sys/stat.h>

#include "common/dos_time.h"
#include "common/host_record.h"

const char kHostSeparator = '/';

// A day its month lacks (as images may store) is shown as the month's last
// day rather than carried into the next month.
int HostFileTime(uint32_t localDosDateTime) {
  uint64_t fileTime = 0;
  if (!FileTimeOfLocalDosTime(WithDayInMonth(localDosDateTime), &fileTime)) return 0;
  return static_cast<int>((static_cast<int64_t>(fileTime) - kUnixEpochAsFileTime) / 10000000);
}

int HostFileAttr(bool directory) { return directory ? int(S_IFDIR | 0755) : int(S_IFREG | 0644); }
