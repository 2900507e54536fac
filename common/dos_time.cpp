/*
 * Packed DOS stamps are repaired by unpacking the fields, clamping them and packing them again;
 * the month-aware repair builds on the field-by-field one.
 */
#include "common/dos_time.h"

uint32_t SanitiseDosTime(uint32_t value) {
  using D = DosTimeFields;
  uint32_t seconds = (value >> D::kSecondsShift) & D::kSecondsMask;
  uint32_t minutes = (value >> D::kMinutesShift) & D::kMinutesMask;
  uint32_t hours = (value >> D::kHoursShift) & D::kHoursMask;
  uint32_t day = (value >> D::kDayShift) & D::kDayMask;
  uint32_t month = (value >> D::kMonthShift) & D::kMonthMask;
  uint32_t year = (value >> D::kYearShift) & D::kYearMask;
  // Seconds are stored in pairs, so 29 stands for 58 s; the five bits could hold 31.
  if (seconds > 29) seconds = 29;
  if (minutes > 59) minutes = 59;
  if (hours > 23) hours = 23;
  if (day < 1) day = 1;
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  return seconds << D::kSecondsShift | minutes << D::kMinutesShift | hours << D::kHoursShift |
         day << D::kDayShift | month << D::kMonthShift | year << D::kYearShift;
}

uint32_t WithDayInMonth(uint32_t value) {
  using D = DosTimeFields;
  // Clamping first puts the month in 1..12, which the kDays[month - 1] lookup relies on.
  value = SanitiseDosTime(value);
  uint32_t day = (value >> D::kDayShift) & D::kDayMask;
  uint32_t month = (value >> D::kMonthShift) & D::kMonthMask;
  uint32_t year = 1980 + ((value >> D::kYearShift) & D::kYearMask);
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years run from 1980 to 2107: 2000 is a leap year, 2100 is not.
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  uint32_t last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day <= last) return value;
  return (value & ~(uint32_t{D::kDayMask} << D::kDayShift)) | last << D::kDayShift;
}
