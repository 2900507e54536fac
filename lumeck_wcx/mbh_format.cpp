/*
 * Holds the arithmetic and text rules of the MBH format: sizes to disk counts, disk numbers to
 * entry names and back, and the texts and percentages shown to the user. The functions keep no
 * state and allocate nothing; results go into buffers the caller must size by the constants in the
 * header. Names are numbered from 0, progress slots from 1.
 */
#include "lumeck_wcx/mbh_format.h"

#include "common/string.h"

namespace lumeck {

namespace {

const char kInvalidName[] = "Invalid name of packed file\n(must be <number.MBD>)";
const char kNumberTooLarge[] = "Disk number is too large";
const char kNoSuchDisk[] = "MBH image doesn't contain disk ";

// ASCII digits only: other Unicode digits would break the subtraction of '0' in the parsers.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

size_t Length(const char16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

bool MbhDiskCount(uint64_t fileSize, uint32_t* diskCount) {
  // The limit is checked before the cast, so the count fits 32 bits. Size 0 is accepted as 0
  // disks.
  if (fileSize % kMbhSlotSize != 0 || fileSize / kMbhSlotSize > kMbhMaxDisks) return false;
  *diskCount = static_cast<uint32_t>(fileSize / kMbhSlotSize);
  return true;
}

uint32_t MbhNameWidth(uint32_t diskCount) {
  uint32_t width = 1;
  // Without this, diskCount - 1 would wrap to the largest 32-bit value and give width 10.
  if (diskCount == 0) return width;
  // With 10 disks the last number is 9, q starts at 0 and the width stays 1; with 11 it is 10, q
  // starts at 1 and the width becomes 2.
  for (uint32_t q = (diskCount - 1) / 10; q != 0; q /= 10) ++width;
  return width;
}

size_t MbhEntryName(uint32_t index, uint32_t width, char16_t* out) {
  char16_t digits[10];
  size_t count = 0;
  // Digits come out lowest first and are copied back in reverse. The loop runs at least once, so
  // index 0 still yields "0".
  do {
    digits[count++] = static_cast<char16_t>(u'0' + index % 10);
    index /= 10;
  } while (index != 0);
  size_t length = 0;
  // For index 7 and width 3, count is 1 and two zeros go in front: "007.mbd". The second condition
  // bounds the padding however large the width is.
  for (size_t pad = count; pad < width && length < kMbhMaxNameLength - 4; ++pad) out[length++] = u'0';
  while (count != 0) out[length++] = digits[--count];
  for (char16_t c : u".mbd") out[length++] = c;  // includes the terminator
  return length - 1;
}

bool EndsWithMbd(const char16_t* name) {
  size_t length = Length(name);
  if (length < 4) return false;
  const char16_t* tail = name + length - 4;
  return tail[0] == u'.' && AsciiLower(tail[1]) == u'm' && AsciiLower(tail[2]) == u'b' &&
         AsciiLower(tail[3]) == u'd';
}

Status CheckPackedName(const char16_t* name, uint32_t diskCount, uint32_t* disk, char* message) {
  if (!IsDigit(name[0])) return Status::Message(kInvalidName);
  uint64_t number = 0;  // below 10^9 before each step, so ten times it fits
  size_t at = 0;
  for (; IsDigit(name[at]); ++at) {
    number = number * 10 + static_cast<uint64_t>(name[at] - u'0');
    // Checked after each digit, so a long number stops here before it can wrap, while leading
    // zeros cost nothing.
    if (number >= kMbhMaxDisks) return Status::Message(kNumberTooLarge);
  }
  const char16_t* rest = name + at;
  // Only the text after the number is tested: "07 game.MBD" names disk 7, and "7mbd" fails for
  // want of the dot.
  if (!EndsWithMbd(rest)) return Status::Message(kInvalidName);
  // "5\x.mbd" or "5..\..\x.mbd" would reach a file in another folder, and in
  // move mode delete it: such a name is no disk's name.
  for (const char16_t* c = rest; *c != 0; ++c)
    if (IsPathSeparator(*c)) return Status::Message(kInvalidName);
  if (number >= diskCount) {
    // The text takes 31 bytes, the number at most 9 and the terminator 1: 41 of the 48 bytes.
    size_t length = sizeof kNoSuchDisk - 1;
    for (size_t i = 0; i < length; ++i) message[i] = kNoSuchDisk[i];
    length += WriteDecimal(message + length, number);
    message[length] = 0;
    return Status::Message(message);
  }
  *disk = static_cast<uint32_t>(number);
  return Status::Success();
}

int64_t ParseDiskCount(const char16_t* text) {
  // Also turns away an empty text, whose first unit is the terminator.
  if (!IsDigit(text[0])) return -1;
  uint64_t value = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    if (!IsDigit(*c)) return -1;
    // Once past the limit the value only matters as "too large"; capping keeps
    // any number of digits from wrapping.
    if (value <= kMbhMaxDisks) value = value * 10 + static_cast<uint64_t>(*c - u'0');
  }
  if (value < 1 || value > kMbhMaxDisks) return -1;
  return static_cast<int64_t>(value);
}

void FormatUnsigned(uint64_t value, char16_t* out) { out[WriteDecimal(out, value)] = 0; }

void FormatImageSize(uint32_t diskCount, char16_t* out) {
  char16_t digits[kMaxDecimalDigits];
  size_t count = WriteDecimal(digits, uint64_t{diskCount} * 2);
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    // A space goes before each remaining group of three: 512 disks make 1024, and at i = 1 three
    // digits are left, giving "1 024 MB".
    if (i != 0 && (count - i) % 3 == 0) out[length++] = u' ';
    out[length++] = digits[i];
  }
  for (char16_t c : u" MB") out[length++] = c;  // includes the terminator
}

int MbhProgressPercent(uint64_t slot, uint64_t count) {
  if (count == 0) return 100;
  uint64_t percent = slot * 100 / count;
  // Slot 1 of 1000 computes to 0 but is reported as 1; Proceed negates the value, so it stays
  // distinct from the 0 it sends first.
  if (percent < 1) return 1;
  if (percent > 100) return 100;
  return static_cast<int>(percent);
}

}  // namespace lumeck
