// Searching the listing as the host's lister asks: case sensitive or not,
// whole words or not, forwards from a position or backwards before it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vidok {

struct SearchOptions {
  bool matchCase = false;   // else A..Z and a..z match each other
  bool wholeWords = false;  // the match has no letter, digit or "_" beside it
  bool backwards = false;   // the last match that starts before `from`
};

// Looks for needle[0, needleLength) in text[0, length): forwards, the first
// match starting at or after `from`; backwards, the last one starting before
// `from`. An empty needle is never found. Returns whether one was found, and
// its start in `*at`.
bool FindText(const char* text, size_t length, const char* needle, size_t needleLength, size_t from,
              SearchOptions options, size_t* at);

}  // namespace vidok
