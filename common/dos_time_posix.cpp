/*
 * Converts between file times and packed local DOS stamps through the C library's time_t and tm,
 * in the process's time zone. Both functions that produce a stamp end in DosOf, and 0 stands for
 * no stamp.
 */
#include <ctime>

#include "common/dos_time.h"

namespace {

uint32_t DosOf(const tm& local) {
  int year = local.tm_year + 1900;
  // Seven bits of year reach 1980 + 127 = 2107.
  if (year < 1980 || year > 2107) return 0;
  uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
  uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
  return date << 16 | time;
}

uint32_t DosOfUnix(time_t seconds) {
  tm local;
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return DosOf(local);
}

}  // namespace

uint32_t LocalDosTime(uint64_t fileTime) {
  int64_t since = static_cast<int64_t>(fileTime) - kUnixEpochAsFileTime;
  int64_t seconds = since / 10000000;
  // Division truncates toward zero; stepping down puts one unit before 1970 in second -1, not 0.
  if (since < 0 && since % 10000000 != 0) --seconds;
  return DosOfUnix(static_cast<time_t>(seconds));
}

bool FileTimeOfLocalDosTime(uint32_t dosDateTime, uint64_t* fileTime) {
  uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  tm local = {};
  local.tm_year = int(date >> 9) + 80;
  local.tm_mon = int((date >> 5) & 15) - 1;
  local.tm_mday = int(date & 31);
  local.tm_hour = int(time >> 11);
  local.tm_min = int((time >> 5) & 63);
  local.tm_sec = int(time & 31) * 2;
  // A negative value lets mktime work out whether daylight saving applies.
  local.tm_isdst = -1;
  // What the system would refuse too: a month, day or time out of range.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
      local.tm_sec > 59)
    return false;
  time_t seconds = mktime(&local);
  // -1 can only mean failure here, because stamps start in 1980, well after 1970.
  if (seconds == static_cast<time_t>(-1)) return false;
  *fileTime = static_cast<uint64_t>(kUnixEpochAsFileTime + int64_t{seconds} * 10000000);
  return true;
}

uint32_t LocalDosTimeNow() { return DosOfUnix(time(nullptr)); }
