// Screens as pictures: where each pixel of the bitmap lands, colours, scaling.
#include <gtest/gtest.h>

#include <vector>

#include "vidok_wlx/screen.h"

namespace {

// The bitmap offset of pixel row y and column byte x as the Spectrum's
// manuals count it: third (2048 bytes), pixel row within the character row
// (256), character row within the third (32).
uint32_t ManualOffset(uint32_t y, uint32_t x) { return (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + x; }

TEST(VidokScreen, EveryThirdRowAndColumnLandsInPlace) {
  for (uint32_t y : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 191u}) {
    for (uint32_t x : {0u, 13u, 31u}) {
      for (uint32_t bit : {0u, 7u}) {
        std::vector<uint8_t> screen(6912, 0);
        for (uint32_t k = 6144; k < 6912; ++k) screen[k] = 0x07;  // INK 7 on PAPER 0
        screen[ManualOffset(y, x)] = uint8_t(0x80 >> bit);
        std::vector<uint8_t> indices(vidok::kPixelCount, 0xEE);
        ASSERT_TRUE(vidok::DecodeScreen(screen.data(), screen.size(), indices.data()));
        for (uint32_t p = 0; p < vidok::kPixelCount; ++p) {
          bool lit = p == y * 256 + x * 8 + bit;
          ASSERT_EQ(indices[p], lit ? 7 : 0) << "y " << y << " x " << x << " bit " << bit << " at " << p;
        }
      }
    }
  }
}

TEST(VidokScreen, AttributesBrightAndFlash) {
  std::vector<uint8_t> screen(6912, 0);
  screen[ManualOffset(8, 1)] = 0xF0;           // cell (1, 1): left half INK
  screen[6144 + 32 + 1] = 0x40 | (5 << 3) | 2;  // BRIGHT, PAPER 5, INK 2
  screen[6144 + 2] = 0x80 | (1 << 3) | 6;       // FLASH: its first phase, INK 6 on PAPER 1
  screen[ManualOffset(0, 2)] = 0x01;
  std::vector<uint8_t> indices(vidok::kPixelCount);
  ASSERT_TRUE(vidok::DecodeScreen(screen.data(), screen.size(), indices.data()));
  EXPECT_EQ(indices[8 * 256 + 8], 10);   // bright red INK
  EXPECT_EQ(indices[8 * 256 + 15], 13);  // bright cyan PAPER
  EXPECT_EQ(indices[0 * 256 + 23], 6);   // yellow INK, not swapped
  EXPECT_EQ(indices[0 * 256 + 16], 1);   // blue PAPER
}

TEST(VidokScreen, BitmapAloneIsBlackOnWhite) {
  std::vector<uint8_t> bitmap(6144, 0);
  bitmap[ManualOffset(100, 5)] = 0x80;
  std::vector<uint8_t> indices(vidok::kPixelCount);
  ASSERT_TRUE(vidok::DecodeScreen(bitmap.data(), bitmap.size(), indices.data()));
  EXPECT_EQ(indices[100 * 256 + 40], 0);
  EXPECT_EQ(indices[100 * 256 + 41], 7);
  EXPECT_EQ(vidok::PaletteColour(7), 0xC0C0C0u);
  EXPECT_FALSE(vidok::DecodeScreen(bitmap.data(), 6143, indices.data()));
}

TEST(VidokScreen, PaletteOfFuse) {
  const uint32_t expected[16] = {0x000000, 0x0000C0, 0xC00000, 0xC000C0, 0x00C000, 0x00C0C0, 0xC0C000, 0xC0C0C0,
                                 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
  for (uint8_t k = 0; k < 16; ++k) EXPECT_EQ(vidok::PaletteColour(k), expected[k]) << int(k);
}

TEST(VidokScreen, ScaledByWholeSteps) {
  std::vector<uint8_t> indices(vidok::kPixelCount, 0);
  indices[1 * 256 + 2] = 10;
  vidok::RgbImage image;
  ASSERT_TRUE(image.Make(indices.data(), 3).ok());
  ASSERT_EQ(image.Width(), 768u);
  ASSERT_EQ(image.Height(), 576u);
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 12; ++x)
      EXPECT_EQ(image.Pixels()[y * 768 + x], (y / 3 == 1 && x / 3 == 2) ? 0xFF0000u : 0u) << x << "," << y;
  EXPECT_EQ(image.Make(indices.data(), 0).hostCode, E_BAD_DATA);
  EXPECT_EQ(image.Make(indices.data(), vidok::kMaxScale + 1).hostCode, E_BAD_DATA);
  ASSERT_TRUE(image.Make(indices.data(), 1).ok());
  EXPECT_EQ(image.Pixels()[1 * 256 + 2], 0xFF0000u);
}

}  // namespace
