/*
 * Works out positions, sizes and text ranges for the windows without drawing or copying anything.
 * Placement, thumbnail size and copy range depend on their arguments alone. ListerSearch keeps
 * state between calls: the start of the last match, from which the next search goes on, so Reset
 * must be called when the text changes.
 */
#include "vidok_wlx/lister.h"

#include "common/wlx.h"
#include "vidok_wlx/layout.h"
#include "vidok_wlx/screen.h"
#include "vidok_wlx/text_search.h"

namespace vidok {
namespace {

// Where a side of `size` goes in an area side of `area`: centred, or at 0
// when it does not fit.
int32_t Centred(int32_t area, uint32_t size) {
  // Signed 64-bit, since in unsigned arithmetic a picture larger than its area would give a huge
  // room instead of a negative one.
  int64_t room = int64_t{area} - int64_t{size};
  return room > 0 ? static_cast<int32_t>(room / 2) : 0;
}

}  // namespace

Placement PlaceScreen(int32_t areaWidth, int32_t areaHeight, int showFlags) {
  uint32_t width = areaWidth > 0 ? static_cast<uint32_t>(areaWidth) : 0;
  uint32_t height = areaHeight > 0 ? static_cast<uint32_t>(areaHeight) : 0;
  Placement place;
  if ((showFlags & lcp_fittowindow) != 0 && (showFlags & lcp_fitlargeronly) == 0) {
    uint32_t across = width / Screen::kWidth, down = height / Screen::kHeight;
    uint32_t factor = across < down ? across : down;
    // An area of 1000 x 500 allows 3 across and 2 down, so the factor is 2 and the picture 512 x
    // 384; centred, it lies at (244, 58). An area smaller than the screen gives 0, raised to 1.
    place.factor = factor < 1 ? 1 : factor > kMaxScale ? kMaxScale : factor;
  }
  place.width = Screen::kWidth * place.factor;
  place.height = Screen::kHeight * place.factor;
  if ((showFlags & lcp_center) != 0) {
    place.left = Centred(static_cast<int32_t>(width), place.width);
    place.top = Centred(static_cast<int32_t>(height), place.height);
  }
  return place;
}

void ThumbnailSize(int32_t maxWidth, int32_t maxHeight, uint32_t* width, uint32_t* height) {
  *width = 0;
  *height = 0;
  if (maxWidth <= 0 || maxHeight <= 0) return;
  uint64_t across = static_cast<uint64_t>(maxWidth), down = static_cast<uint64_t>(maxHeight);
  if (across > Screen::kWidth * kMaxScale) across = Screen::kWidth * kMaxScale;
  if (down > Screen::kHeight * kMaxScale) down = Screen::kHeight * kMaxScale;
  // The width the height allows, and the height the width allows: the smaller pair fits.
  if (across * Screen::kHeight <= down * Screen::kWidth) {
    // 100 x 100 becomes 100 x 75, while 200 x 100 takes the other branch and becomes 133 x 100.
    down = across * Screen::kHeight / Screen::kWidth;
  } else {
    across = down * Screen::kWidth / Screen::kHeight;
  }
  // Rounding down can leave a side of 0, as 1 x 1 does; the outputs then stay 0 x 0.
  if (across == 0 || down == 0) return;
  *width = static_cast<uint32_t>(across);
  *height = static_cast<uint32_t>(down);
}

TextRange CopyRange(size_t selectionStart, size_t selectionEnd, size_t length) {
  size_t start = selectionStart < selectionEnd ? selectionStart : selectionEnd;
  size_t end = selectionStart < selectionEnd ? selectionEnd : selectionStart;
  // Cut before the comparison, so a selection wholly past the end counts as none and yields the
  // whole text.
  if (end > length) end = length;
  if (start >= end) return TextRange{0, length};
  return TextRange{start, end};
}

bool ListerSearch::Find(const char* text, size_t length, const char* needle, size_t needleLength,
                        int searchParameter, size_t* at) {
  SearchOptions options;
  options.matchCase = (searchParameter & lcs_matchcase) != 0;
  options.wholeWords = (searchParameter & lcs_wholewords) != 0;
  options.backwards = (searchParameter & lcs_backwards) != 0;
  bool afresh = (searchParameter & lcs_findfirst) != 0 || !haveMatch_;
  size_t from;
  if (options.backwards) {
    from = afresh ? length : lastMatch_;
  } else {
    // One past the start, not the end, of the last match, so overlapping matches are found too.
    from = afresh ? 0 : lastMatch_ + 1;
  }
  size_t found = 0;
  // A failed search leaves the remembered match and *at as they were.
  if (!FindText(text, length, needle, needleLength, from, options, &found)) return false;
  haveMatch_ = true;
  lastMatch_ = found;
  *at = found;
  return true;
}

}  // namespace vidok
