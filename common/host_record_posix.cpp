#include <sys/stat.h>

#include <ctime>

#include "common/host_record.h"

const char kHostSeparator = '/';

// A day its month lacks (as images may store) is shown as the month's last
// day rather than carried into the next month.
int HostFileTime(uint32_t localDosDateTime) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t date = localDosDateTime >> 16, time = localDosDateTime & 0xFFFF;
  tm local = {};
  local.tm_year = int(date >> 9) + 80;
  local.tm_mon = int((date >> 5) & 15) - 1;
  local.tm_mday = int(date & 31);
  local.tm_hour = int(time >> 11);
  local.tm_min = int((time >> 5) & 63);
  local.tm_sec = int(time & 31) * 2;
  local.tm_isdst = -1;
  if (local.tm_mon < 0 || local.tm_mon > 11) return 0;
  int year = local.tm_year + 1900;
  int last = local.tm_mon == 1 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 28 : kDays[local.tm_mon];
  if (local.tm_mday > last) local.tm_mday = last;
  if (local.tm_mday < 1) local.tm_mday = 1;
  time_t seconds = mktime(&local);
  return seconds == static_cast<time_t>(-1) ? 0 : static_cast<int>(seconds);
}

int HostFileAttr(bool directory) { return directory ? int(S_IFDIR | 0755) : int(S_IFREG | 0644); }
