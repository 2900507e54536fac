// The lister's decisions: where a screen goes and at which scale, thumbnails,
// what a copy takes, find and find next, the detect string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/wlx.h"
#include "vidok_wlx/document.h"
#include "vidok_wlx/lister.h"
#include "vidok_wlx/screen.h"

namespace {

TEST(VidokLister, PlacesTheScreen) {
  struct Case {
    int32_t width, height;
    int flags;
    uint32_t factor;
    int32_t left, top;
  } cases[] = {
      {800, 600, 0, 1, 0, 0},                                      // its own size, top left
      {800, 600, lcp_center, 1, 272, 204},                         // centred
      {800, 600, lcp_fittowindow, 3, 0, 0},                        // 768 x 576 fits, 1024 x 768 not
      {800, 600, lcp_fittowindow | lcp_center, 3, 16, 12},         //
      {800, 600, lcp_fittowindow | lcp_fitlargeronly, 1, 0, 0},    // never enlarged
      {1024, 500, lcp_fittowindow | lcp_center, 2, 256, 58},       // the height limits
      {511, 383, lcp_fittowindow, 1, 0, 0},                        // one short of 2 both ways
      {512, 384, lcp_fittowindow, 2, 0, 0},                        // exactly 2
      {200, 100, lcp_fittowindow | lcp_center, 1, 0, 0},           // too small: top left, cut
      {300, 100, lcp_center, 1, 22, 0},                            // centred across, cut below
      {-5, 0, lcp_fittowindow | lcp_center, 1, 0, 0},              // no area at all
      {100000, 100000, lcp_fittowindow, vidok::kMaxScale, 0, 0},  // at most 16 times
  };
  for (const Case& c : cases) {
    vidok::Placement place = vidok::PlaceScreen(c.width, c.height, c.flags);
    EXPECT_EQ(place.factor, c.factor) << c.width << "x" << c.height << " flags " << c.flags;
    EXPECT_EQ(place.left, c.left) << c.width << "x" << c.height << " flags " << c.flags;
    EXPECT_EQ(place.top, c.top) << c.width << "x" << c.height << " flags " << c.flags;
    EXPECT_EQ(place.width, 256 * c.factor);
    EXPECT_EQ(place.height, 192 * c.factor);
  }
}

TEST(VidokLister, ThumbnailKeepsTheAspectInsideTheCell) {
  struct Case {
    int32_t width, height;
    uint32_t expectedWidth, expectedHeight;
  } cases[] = {
      {96, 96, 96, 72},       {200, 100, 133, 100}, {256, 192, 256, 192}, {64, 48, 64, 48},
      {3, 3, 3, 2},           {1, 1, 0, 0},         {0, 50, 0, 0},        {-1, 50, 0, 0},
      {100000, 100000, 4096, 3072},
  };
  for (const Case& c : cases) {
    uint32_t width = 99, height = 99;
    vidok::ThumbnailSize(c.width, c.height, &width, &height);
    EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
  }
}

TEST(VidokLister, CopyTakesTheSelectionOrEverything) {
  struct Case {
    size_t start, end, length, expectedStart, expectedEnd;
  } cases[] = {
      {2, 5, 10, 2, 5}, {5, 2, 10, 2, 5},   // either order
      {4, 4, 10, 0, 10},                    // nothing selected: all of it
      {3, 50, 10, 3, 10},                   // cut at the end
      {20, 30, 10, 0, 10},                  // past the end: all of it
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    vidok::TextRange range = vidok::CopyRange(c.start, c.end, c.length);
    EXPECT_EQ(range.start, c.expectedStart) << c.start << ".." << c.end;
    EXPECT_EQ(range.end, c.expectedEnd) << c.start << ".." << c.end;
  }
}

TEST(VidokLister, FindAndFindNextInBothDirections) {
  const std::string text = "10 PRINT a\n20 print A$\n30 LPRINT a_1\n40 PRINT aa\n";
  vidok::ListerSearch search;
  struct Step {
    const char* needle;
    int flags;
    int expected;  // the match's start, -1 none
  } steps[] = {
      {"print", lcs_findfirst, 3},                                  // either case
      {"print", 0, 14},                                             // on from the last match
      {"print", 0, 27},                                             // inside LPRINT
      {"print", 0, 40},                                             //
      {"print", 0, -1},                                             // no more; the last match stays
      {"print", lcs_backwards, 27},                                 // before the last match
      {"print", lcs_findfirst | lcs_backwards, 40},                 // from the end
      {"print", lcs_findfirst | lcs_matchcase, 14},                 // the lower-case one alone
      {"print", lcs_findfirst | lcs_wholewords, 3},                 //
      {"print", lcs_wholewords, 14},                                //
      {"print", lcs_wholewords, 40},                                // LPRINT is no whole word
      {"a", lcs_findfirst | lcs_wholewords | lcs_matchcase, 9},     //
      {"a", lcs_wholewords | lcs_matchcase, -1},                    // A$ differs in case, a_1 and aa are words
      {"A", lcs_findfirst | lcs_wholewords | lcs_matchcase, 20},    //
      {"a", lcs_findfirst | lcs_backwards | lcs_wholewords, 20},    // the last whole "a" either case
      {"", lcs_findfirst, -1},                                      // nothing to find
      {"PRINT a\n20", lcs_findfirst, 3},                            // across a line end
  };
  for (const Step& step : steps) {
    size_t at = 12345;
    bool found = search.Find(text.data(), text.size(), step.needle, strlen(step.needle), step.flags, &at);
    EXPECT_EQ(found ? int(at) : -1, step.expected) << "\"" << step.needle << "\" flags " << step.flags;
  }
  // A new text starts afresh even without lcs_findfirst.
  search.Reset();
  size_t at = 0;
  ASSERT_TRUE(search.Find(text.data(), text.size(), "PRINT", 5, 0, &at));
  EXPECT_EQ(at, 3u);
  search.Reset();
  ASSERT_TRUE(search.Find(text.data(), text.size(), "PRINT", 5, lcs_backwards, &at));
  EXPECT_EQ(at, 40u);
}

TEST(VidokLister, ThumbnailsAverageTheScreen) {
  // Left half: columns alternating black and bright white; right half blue.
  std::vector<uint8_t> indices(vidok::kPixelCount);
  for (uint32_t y = 0; y < 192; ++y)
    for (uint32_t x = 0; x < 256; ++x) indices[y * 256 + x] = x < 128 ? ((x & 1) != 0 ? 15 : 0) : 1;
  vidok::RgbImage half;
  ASSERT_TRUE(half.MakeScaled(indices.data(), 128, 96).ok());
  ASSERT_EQ(half.Width(), 128u);
  ASSERT_EQ(half.Height(), 96u);
  EXPECT_EQ(half.Pixels()[0], 0x808080u);            // 0 and 0xFF averaged, rounded up
  EXPECT_EQ(half.Pixels()[95 * 128 + 63], 0x808080u);
  EXPECT_EQ(half.Pixels()[64], 0x0000C0u);           // a uniform area keeps its colour
  // 256 columns into 170: the first pixel covers column 0 (black) whole and
  // 86 of the 170 parts of column 1 (bright white): 255 * 86 / 256, rounded.
  vidok::RgbImage odd;
  ASSERT_TRUE(odd.MakeScaled(indices.data(), 170, 1).ok());
  EXPECT_EQ(odd.Pixels()[0], 0x565656u);

  // At whole factors the thumbnail is the scaled picture.
  for (uint32_t factor : {1u, 2u}) {
    vidok::RgbImage scaled, whole;
    ASSERT_TRUE(scaled.MakeScaled(indices.data(), 256 * factor, 192 * factor).ok());
    ASSERT_TRUE(whole.Make(indices.data(), factor).ok());
    EXPECT_EQ(0, memcmp(scaled.Pixels(), whole.Pixels(), size_t{whole.Width()} * whole.Height() * 4)) << factor;
  }
  vidok::RgbImage refused;
  EXPECT_EQ(refused.MakeScaled(indices.data(), 0, 10).hostCode, E_BAD_DATA);
  EXPECT_EQ(refused.MakeScaled(indices.data(), 4097, 10).hostCode, E_BAD_DATA);
}

TEST(VidokLister, DetectStringOffersEveryFileShortEnough) {
  char text[64];
  memset(text, 'x', sizeof text);
  vidok::WriteDetectString(text, sizeof text);
  EXPECT_STREQ(text, "SIZE<66561");
  EXPECT_EQ(vidok::kLargestViewedFile + 1, 66561u);
  memset(text, 'x', sizeof text);
  vidok::WriteDetectString(text, 11);  // just enough with its terminator
  EXPECT_STREQ(text, "SIZE<66561");
  memset(text, 'x', sizeof text);
  vidok::WriteDetectString(text, 10);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(text[1], 'x');
  vidok::WriteDetectString(text, 0);
  EXPECT_EQ(text[0], 0);
}

}  // namespace
