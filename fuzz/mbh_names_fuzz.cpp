// The texts Lumeck takes from outside: the names of packed files (any UTF-16
// text from the host) and the disk count (typed, or stored in the settings
// file). Each answer is checked against a plain reading of the same text, and
// every composed message must fit its buffer, which is exactly as large as
// promised. Input: UTF-16 units, little-endian.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "lumeck_wcx/mbh_format.h"

using namespace lumeck;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digits at the start as a number, capped just above the limit.
uint64_t LeadingNumber(const std::u16string& text, size_t* digits) {
  uint64_t value = 0;
  size_t n = 0;
  for (; n < text.size() && IsDigit(text[n]); ++n)
    if (value <= kMbhMaxDisks) value = value * 10 + (text[n] - u'0');
  *digits = n;
  return value;
}

void CheckName(const std::u16string& name, uint32_t diskCount) {
  auto message = std::make_unique<char[]>(kPackedNameMessageSize);
  uint32_t disk = 0xFFFFFFFF;
  Status result = CheckPackedName(name.c_str(), diskCount, &disk, message.get());
  size_t digits = 0;
  uint64_t number = LeadingNumber(name, &digits);
  if (result.ok()) {
    Check(digits > 0 && number < kMbhMaxDisks && number < diskCount && disk == number);
    Check(name.size() >= digits + 4 && EndsWithMbd(name.c_str()));
    Check(name.find(u'\\') == std::u16string::npos && name.find(u'/') == std::u16string::npos);
    return;
  }
  Check(disk == 0xFFFFFFFF && result.flags == (StatusFailed | StatusShow) && result.text() != nullptr);
  // A composed message (a missing disk's) lives in the buffer and fits it.
  if (result.text() == message.get()) Check(strnlen(message.get(), kPackedNameMessageSize) < kPackedNameMessageSize);
  if (digits > 0 && number >= kMbhMaxDisks) Check(strcmp(result.text(), "Disk number is too large") == 0);
}

void CheckCount(const std::u16string& text) {
  int64_t count = ParseDiskCount(text.c_str());
  size_t digits = 0;
  uint64_t number = LeadingNumber(text, &digits);
  bool valid = digits > 0 && digits == text.size() && number >= 1 && number <= kMbhMaxDisks;
  Check(count == (valid ? static_cast<int64_t>(number) : -1));
  if (count > 0) {
    auto size = std::make_unique<char16_t[]>(kImageSizeTextSize);
    FormatImageSize(static_cast<uint32_t>(count), size.get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;  // host texts end at their terminator
    text.push_back(unit);
  }
  for (uint32_t diskCount : {0u, 1u, 10u, 125u, 999999999u, 1000000000u, 0xFFFFFFFFu}) CheckName(text, diskCount);
  CheckCount(text);
  return 0;
}
