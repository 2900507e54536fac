/*
 * Converts between file times and DOS stamps with the Win32 time calls; a failure at any step ends
 * in 0 or false.
 */
#include <windows.h>

#include "common/dos_time.h"

namespace {

bool ToDosDateTime(const FILETIME& local, uint32_t* out) {
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return false;
  *out = uint32_t{date} << 16 | time;
  return true;
}

}  // namespace

uint32_t LocalDosTime(uint64_t fileTime) {
  FILETIME utc, local;
  // FILETIME holds the 64-bit count as two 32-bit halves.
  utc.dwLowDateTime = static_cast<DWORD>(fileTime);
  utc.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  uint32_t dos = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !ToDosDateTime(local, &dos)) return 0;
  return dos;
}

bool FileTimeOfLocalDosTime(uint32_t dosDateTime, uint64_t* fileTime) {
  FILETIME local, utc;
  // The date is the high word, the time the low; *fileTime is written only once both calls
  // succeed.
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime), &local) ||
      !LocalFileTimeToFileTime(&local, &utc))
    return false;
  *fileTime = (uint64_t{utc.dwHighDateTime} << 32) | utc.dwLowDateTime;
  return true;
}

uint32_t LocalDosTimeNow() {
  SYSTEMTIME now;
  FILETIME local;
  uint32_t dos = 0;
  // This is already local time, so no conversion from UTC follows.
  GetLocalTime(&now);
  if (!SystemTimeToFileTime(&now, &local) || !ToDosDateTime(local, &dos)) return 0;
  return dos;
}
