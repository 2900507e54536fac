#include "lumeck_wcx/mbh_format.h"

bool MbhDiskCount(uint64_t fileSize, uint32_t* diskCount) {
  if (fileSize % kMbhSlotSize != 0 || fileSize / kMbhSlotSize > kMbhMaxDisks) return false;
  *diskCount = static_cast<uint32_t>(fileSize / kMbhSlotSize);
  return true;
}

uint32_t MbhNameWidth(uint32_t diskCount) {
  uint32_t width = 1;
  if (diskCount == 0) return width;
  for (uint32_t q = (diskCount - 1) / 10; q != 0; q /= 10) ++width;
  return width;
}

size_t MbhEntryName(uint32_t index, uint32_t width, char16_t* out) {
  char16_t digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + index % 10);
    index /= 10;
  } while (index != 0);
  size_t length = 0;
  for (size_t pad = count; pad < width && length < kMbhMaxNameLength - 4; ++pad) out[length++] = u'0';
  while (count != 0) out[length++] = digits[--count];
  for (char16_t c : u".mbd") out[length++] = c;  // includes the terminator
  return length - 1;
}
