// The MS-DOS date and time that images and the host's records carry (date << 16
// | time, in local time), with every field kept in range, and its conversions to
// and from file times (FILETIME values: 100-ns units since 1601, UTC).
//   bits 0..4 seconds / 2, 5..10 minutes, 11..15 hours,
//   16..20 day, 21..24 month, 25..31 years since 1980
#pragma once
#include <cstdint>

struct DosTimeFields {
  static constexpr uint32_t kSecondsShift = 0, kSecondsMask = 0x1F;
  static constexpr uint32_t kMinutesShift = 5, kMinutesMask = 0x3F;
  static constexpr uint32_t kHoursShift = 11, kHoursMask = 0x1F;
  static constexpr uint32_t kDayShift = 16, kDayMask = 0x1F;
  static constexpr uint32_t kMonthShift = 21, kMonthMask = 0x0F;
  static constexpr uint32_t kYearShift = 25, kYearMask = 0x7F;
};

// Every field brought into range (the year kept): seconds, minutes and hours
// to their largest, day and month to at least 1, month to at most 12.
uint32_t SanitiseDosTime(uint32_t dosDateTime);
// The same with the day brought within its month (31 February becomes the 28th
// or 29th): a day that its month lacks has no file time, and a file's copy must
// still get one.
uint32_t WithDayInMonth(uint32_t dosDateTime);

// 100-ns units between 1601-01-01 (file times) and 1970-01-01 (Unix time).
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000ll;

// The local MS-DOS date and time of a file time; 0 when it has none (before
// 1980, or a failed conversion).
uint32_t LocalDosTime(uint64_t fileTime);
// The file time of a local MS-DOS date and time; false when it has none.
bool FileTimeOfLocalDosTime(uint32_t dosDateTime, uint64_t* fileTime);
// The local time now as an MS-DOS date and time; 0 when it has none.
uint32_t LocalDosTimeNow();
