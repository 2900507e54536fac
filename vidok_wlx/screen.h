// A screen (layout.h) as a picture: colour indices 0..15 (8..15 the bright
// colours), one byte per pixel, 256 x 192, rows from the top; FLASH shown in
// its first phase (INK as INK). A bitmap without attributes (6144 bytes) is
// black INK on white PAPER. Colours are FUSE's: 0xC0 per channel for the
// normal colours, 0xFF for the bright ones, black 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "vidok_wlx/layout.h"

namespace vidok {

constexpr uint32_t kPixelCount = Screen::kWidth * Screen::kHeight;
constexpr uint32_t kMaxScale = 16;

// 0x00RRGGBB of a colour index (only its low four bits count).
uint32_t PaletteColour(uint8_t index);

// Decodes `bytes`: with attributes when `size` is 6912 or more, the bitmap
// alone when it is 6144 to 6911; false (nothing written) when it is shorter.
// `indices` holds kPixelCount bytes.
bool DecodeScreen(const uint8_t* bytes, size_t size, uint8_t* indices);

// A picture in 0x00RRGGBB pixels, rows from the top, each index pixel drawn
// as a square of `factor` x `factor`, on the guarded heap.
class RgbImage {
 public:
  RgbImage() = default;
  RgbImage(const RgbImage&) = delete;
  RgbImage& operator=(const RgbImage&) = delete;
  ~RgbImage();

  // Fails with E_BAD_DATA for a factor outside 1..kMaxScale, or out of memory.
  Status Make(const uint8_t* indices, uint32_t factor);
  // The picture resampled to width x height (1 to kMaxScale times the screen's
  // sides), each pixel the average of the screen's pixels under it, weighted
  // by the area they cover (a thumbnail). At whole factors it equals Make.
  Status MakeScaled(const uint8_t* indices, uint32_t width, uint32_t height);
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  const uint32_t* Pixels() const { return pixels_; }

 private:
  uint32_t* pixels_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace vidok
