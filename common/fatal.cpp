/*
 * Builds an error message of bounded length in a stack buffer and hands it to the system's fatal
 * box, which ends the thread.
 */
#include "common/fatal.h"

#include <cstring>

#include "common/os.h"

namespace {
const char kFirstLines[] = "Unrecoverable error occured.\nPlease report to the author!\n";
const char kInternalLine[] = "\nInternal error:\n";
constexpr size_t kMaxTextShown = 400;

// Cuts the piece to the room left, less one byte for the terminator, so `used` stays at or below
// 499 and `out` is a valid string after each call.
void AppendBounded(char (&out)[kFatalTextSize], size_t& used, const char* text, size_t count) {
  size_t room = kFatalTextSize - 1 - used;
  if (count > room) count = room;
  memcpy(out + used, text, count);
  used += count;
  out[used] = 0;
}
}  // namespace

void ComposeFatalText(const char* text, char (&out)[kFatalTextSize]) {
  size_t used = 0;
  out[0] = 0;
  AppendBounded(out, used, kFirstLines, sizeof kFirstLines - 1);
  if (text == nullptr) return;

  size_t length = strlen(text);
  // Any first letter, so both "Internal error" and "internal error" are dropped.
  if (length >= 14 && memcmp(text + 1, "nternal error", 13) == 0) {
    // Skips the 14 characters of the phrase, then one colon and one space: "Internal error: bad"
    // becomes "bad".
    text += 14;
    if (*text == ':') ++text;
    if (*text == ' ') ++text;
    length = strlen(text);
  }
  AppendBounded(out, used, kInternalLine, sizeof kInternalLine - 1);
  AppendBounded(out, used, text, length < kMaxTextShown ? length : kMaxTextShown);
}

void FatalError(const char* text) {
  char box[kFatalTextSize];
  ComposeFatalText(text, box);
  os::ShowFatalAndEndThread(box);
}
