/*
 * Searches by brute force: FindText tries one start after another in the direction asked for, and
 * MatchesAt decides each by comparing characters and then, for whole words, the neighbours.
 */
#include "vidok_wlx/text_search.h"

namespace vidok {
namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool MatchesAt(const char* text, size_t length, const char* needle, size_t needleLength, size_t start,
               const SearchOptions& options) {
  for (size_t k = 0; k < needleLength; ++k) {
    char a = text[start + k], b = needle[k];
    if (options.matchCase ? a != b : Fold(a) != Fold(b)) return false;
  }
  if (!options.wholeWords) return true;
  // The text's two ends count as word borders: "TO" is found in "GO TO" but not in "STOP".
  if (start > 0 && IsWordChar(text[start - 1])) return false;
  size_t end = start + needleLength;
  return end >= length || !IsWordChar(text[end]);
}

}  // namespace

bool FindText(const char* text, size_t length, const char* needle, size_t needleLength, size_t from,
              SearchOptions options, size_t* at) {
  if (needleLength == 0 || needleLength > length) return false;
  size_t last = length - needleLength;  // the last start that fits
  if (options.backwards) {
    // `start` is one past the first candidate, since the loop decrements before it compares; this
    // way start 0 is still tried and the unsigned counter ends cleanly.
    size_t start = from > last + 1 ? last + 1 : from;
    while (start-- > 0) {
      if (MatchesAt(text, length, needle, needleLength, start, options)) {
        *at = start;
        return true;
      }
    }
    return false;
  }
  for (size_t start = from; start <= last; ++start) {
    if (MatchesAt(text, length, needle, needleLength, start, options)) {
      *at = start;
      return true;
    }
  }
  return false;
}

}  // namespace vidok
