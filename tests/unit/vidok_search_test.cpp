// Searching the listing text as the lister asks.
#include <gtest/gtest.h>

#include <cstring>

#include "vidok_wlx/text_search.h"

namespace {

// The matches that the cases count on start at 5 (PRINT), 12 (print in quotes), 28 (printer), 39
// (PRINT) and 45 (printer). An edit to the text moves these offsets and the expected values with
// them.
TEST(VidokSearch, Cases) {
  const char text[] = "  10 PRINT \"print\"\n  20 LET printer=1: PRINT printer\n";
  const size_t n = strlen(text);
  struct Case {
    const char* what;
    const char* needle;
    // A backward search finds only matches that start before this offset: from 45 it gives 39, not
    // the match at 45 itself, and from 0 it finds nothing.
    size_t from;
    bool matchCase, wholeWords, backwards;
    // Signed, because an offset of type size_t has no room for -1.
    long expected;  // -1: not found
  } cases[] = {
      {"any case, first", "print", 0, false, false, false, 5},
      {"any case, after the first", "print", 6, false, false, false, 12},
      {"case kept", "PRINT", 6, true, false, false, 39},
      {"case kept, lower", "print", 0, true, false, false, 12},
      {"whole words skip printer", "print", 13, false, true, false, 39},
      {"whole word at the text's end", "printer", 40, false, true, false, 45},
      {"backwards from the end", "print", n, false, false, true, 45},
      {"backwards before a match", "print", 45, false, false, true, 39},
      {"backwards whole words", "PRINT", 39, true, true, true, 5},
      {"backwards from 0", "print", 0, false, false, true, -1},
      {"nothing", "GO TO", 0, false, false, false, -1},
      {"empty needle", "", 0, false, false, false, -1},
      {"from past the end", "print", n + 5, false, false, false, -1},
  };
  for (const Case& c : cases) {
    vidok::SearchOptions options;
    options.matchCase = c.matchCase;
    options.wholeWords = c.wholeWords;
    options.backwards = c.backwards;
    // A value that no case expects, so a search that reports success without setting the offset
    // fails the comparison.
    size_t at = 12345;
    bool found = vidok::FindText(text, n, c.needle, strlen(c.needle), c.from, options, &at);
    EXPECT_EQ(found ? long(at) : -1, c.expected) << c.what;
  }
}

}  // namespace
