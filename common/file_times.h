// Conversions between file times (FILETIME values: 100-ns units since 1601,
// UTC) and the MS-DOS date and time in local time that images and host records
// carry (date << 16 | time).
#pragma once
#include <cstdint>

// The local MS-DOS date and time of a file time; 0 when it has none (before
// 1980, or a failed conversion).
uint32_t LocalDosTime(uint64_t fileTime);
// The file time of a local MS-DOS date and time; false when it has none.
bool FileTimeOfLocalDosTime(uint32_t dosDateTime, uint64_t* fileTime);
// The local time now as an MS-DOS date and time; 0 when it has none.
uint32_t LocalDosTimeNow();
