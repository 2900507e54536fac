// How the viewer answers the lister host, decided once for both windows: where
// a screen goes in the window and at which whole scale, how big a thumbnail
// is, what a copy takes, and where "find" and "find next" look.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vidok {

// 0x00RRGGBB of the window around a screen: no Spectrum border, and no
// colour of the Spectrum's, so the picture's edge shows.
constexpr uint32_t kCanvasColour = 0x303030;

// The picture's place in a window area: `factor` times the screen's size,
// its top left corner at (left, top) in the area.
struct Placement {
  uint32_t factor = 1;
  int32_t left = 0;
  int32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// With lcp_fittowindow the largest whole factor (1 to kMaxScale) that fits
// the area; with lcp_fitlargeronly as well, or without fitting, the screen's
// own size (a screen is never shrunk below it). With lcp_center it is
// centred (its top left corner kept inside the area), else at the top left.
Placement PlaceScreen(int32_t areaWidth, int32_t areaHeight, int showFlags);

// The largest size with the screen's aspect (4:3) that fits maxWidth x
// maxHeight (and 16 times the screen): the host centres a thumbnail smaller
// than its cell itself. 0 x 0 when nothing fits.
void ThumbnailSize(int32_t maxWidth, int32_t maxHeight, uint32_t* width, uint32_t* height);

// What a copy takes of a text of `length` characters: the selection
// [start, end) (in either order, cut at the end), or the whole text when
// nothing is selected.
struct TextRange {
  size_t start = 0;
  size_t end = 0;
};
TextRange CopyRange(size_t selectionStart, size_t selectionEnd, size_t length);

// The lister's searching of one text: with lcs_findfirst from its beginning
// (backwards: from its end); without it, on from the last match: forwards
// from the character after its start, backwards before its start.
// lcs_matchcase and lcs_wholewords as FindText (text_search.h) takes them.
class ListerSearch {
 public:
  // Whether `needle` was found; its start in `*at`, remembered for the next
  // search.
  bool Find(const char* text, size_t length, const char* needle, size_t needleLength, int searchParameter,
            size_t* at);
  // A new text: the next search starts afresh.
  void Reset() { haveMatch_ = false; }

 private:
  bool haveMatch_ = false;
  size_t lastMatch_ = 0;
};

}  // namespace vidok
