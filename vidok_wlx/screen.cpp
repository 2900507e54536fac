/*
 * Turns a screen into a picture in two steps that share only a buffer of colour indices.
 * DecodeScreen unpacks bitmap and attribute bytes into one index per pixel; RgbImage then maps
 * those indices to 32-bit pixels through PaletteColour, Make by repeating them and MakeScaled by
 * averaging them. Both allocate the new pixels before freeing the old, so a call that fails leaves
 * the earlier picture and its sizes intact.
 */
#include "vidok_wlx/screen.h"

#include "common/heap.h"

namespace vidok {
namespace {

constexpr uint8_t kBlackOnWhite = 0x38;  // PAPER 7, INK 0: the attribute after CLS

}  // namespace

uint32_t PaletteColour(uint8_t index) {
  // Index bits: 0 blue, 1 red, 2 green, 3 bright.
  uint32_t level = (index & 8) != 0 ? 0xFF : 0xC0;
  // Index 10 (bright and red) gives 0xFF0000 and index 2 gives 0xC00000; with no colour bit set
  // the bright bit has no effect, so 0 and 8 are both black.
  return ((index & 2) != 0 ? level << 16 : 0) | ((index & 4) != 0 ? level << 8 : 0) | ((index & 1) != 0 ? level : 0);
}

bool DecodeScreen(const uint8_t* bytes, size_t size, uint8_t* indices) {
  if (size < Screen::kBitmapSize) return false;
  bool attributes = size >= Screen::kSize;
  for (uint32_t y = 0; y < Screen::kHeight; ++y) {
    for (uint32_t x = 0; x < Screen::kWidth / 8; ++x) {
      uint8_t pixels = bytes[Screen::BitmapOffset(y, x)];
      uint8_t attribute = attributes ? bytes[Screen::AttributeOffset(y, x)] : kBlackOnWhite;
      // The bright bit raises INK and PAPER together: attribute 0x47 gives ink 15 and paper 8.
      uint8_t bright = (attribute & 0x40) != 0 ? 8 : 0;
      uint8_t ink = static_cast<uint8_t>((attribute & 7) | bright);
      uint8_t paper = static_cast<uint8_t>(((attribute >> 3) & 7) | bright);
      uint8_t* row = indices + y * Screen::kWidth + x * 8;
      // The highest bit is the leftmost of the eight pixels.
      for (uint32_t bit = 0; bit < 8; ++bit) row[bit] = (pixels & (0x80 >> bit)) != 0 ? ink : paper;
    }
  }
  return true;
}

RgbImage::~RgbImage() { Free(pixels_); }

Status RgbImage::Make(const uint8_t* indices, uint32_t factor) {
  if (factor < 1 || factor > kMaxScale) return Status::Refused(E_BAD_DATA, "scale factor outside 1..16");
  uint32_t width = Screen::kWidth * factor, height = Screen::kHeight * factor;
  void* memory = Allocate(size_t{width} * height * sizeof(uint32_t));
  if (memory == nullptr) return Status::OutOfMemory();
  Free(pixels_);
  pixels_ = static_cast<uint32_t*>(memory);
  width_ = width;
  height_ = height;
  for (uint32_t y = 0; y < Screen::kHeight; ++y) {
    uint32_t* first = pixels_ + size_t{y} * factor * width;
    for (uint32_t x = 0; x < Screen::kWidth; ++x) {
      uint32_t colour = PaletteColour(indices[y * Screen::kWidth + x]);
      for (uint32_t k = 0; k < factor; ++k) first[x * factor + k] = colour;
    }
    // Only the first of the `factor` rows is looked up in the palette; the others are copied from
    // it, and at factor 1 there are none.
    for (uint32_t k = 1; k < factor; ++k)
      for (uint32_t x = 0; x < width; ++x) first[size_t{k} * width + x] = first[x];
  }
  return Status::Success();
}

Status RgbImage::MakeScaled(const uint8_t* indices, uint32_t width, uint32_t height) {
  if (width < 1 || width > Screen::kWidth * kMaxScale || height < 1 || height > Screen::kHeight * kMaxScale)
    return Status::Refused(E_BAD_DATA, "picture size outside the scales");
  void* memory = Allocate(size_t{width} * height * sizeof(uint32_t));
  if (memory == nullptr) return Status::OutOfMemory();
  Free(pixels_);
  pixels_ = static_cast<uint32_t*>(memory);
  width_ = width;
  height_ = height;
  // In units where the screen is kWidth * width across: screen pixel x covers
  // [x * width, (x + 1) * width), picture pixel p covers [p * kWidth, (p + 1) * kWidth);
  // their overlap is the weight (the weights of one picture pixel sum to kWidth).
  auto span = [](uint32_t p, uint32_t side, uint32_t scaled, uint32_t* first, uint32_t* last) {
    *first = p * side / scaled;
    *last = ((p + 1) * side + scaled - 1) / scaled;  // one past
  };
  // With 100 picture pixels across, pixel 1 covers [256, 512), so span gives screen pixels 2 to 5,
  // and their overlaps 44, 100, 100 and 12 sum to 256. Without the final comparison, ranges that
  // do not meet would wrap to a huge weight.
  auto overlap = [](uint32_t s, uint32_t p, uint32_t side, uint32_t scaled) {
    uint32_t start = s * scaled > p * side ? s * scaled : p * side;
    uint32_t end = (s + 1) * scaled < (p + 1) * side ? (s + 1) * scaled : (p + 1) * side;
    return end > start ? end - start : 0;
  };
  // The weights of one picture pixel sum to 256 * 192 = 49152, so a channel's sum is at most 49152
  // * 255 = 12533760 and fits 32 bits.
  constexpr uint32_t kTotal = Screen::kWidth * Screen::kHeight;
  for (uint32_t py = 0; py < height; ++py) {
    uint32_t y0, y1;
    span(py, Screen::kHeight, height, &y0, &y1);
    for (uint32_t px = 0; px < width; ++px) {
      uint32_t x0, x1;
      span(px, Screen::kWidth, width, &x0, &x1);
      uint32_t red = 0, green = 0, blue = 0;
      for (uint32_t sy = y0; sy < y1 && sy < Screen::kHeight; ++sy) {
        uint32_t wy = overlap(sy, py, Screen::kHeight, height);
        for (uint32_t sx = x0; sx < x1 && sx < Screen::kWidth; ++sx) {
          uint32_t weight = wy * overlap(sx, px, Screen::kWidth, width);
          uint32_t colour = PaletteColour(indices[sy * Screen::kWidth + sx]);
          red += (colour >> 16) * weight;
          green += ((colour >> 8) & 0xFF) * weight;
          blue += (colour & 0xFF) * weight;
        }
      }
      // Adding half the total rounds to the nearest level: half 0xFF and half black is 127.5 and
      // becomes 128.
      pixels_[size_t{py} * width + px] = ((red + kTotal / 2) / kTotal) << 16 |
                                         ((green + kTotal / 2) / kTotal) << 8 | (blue + kTotal / 2) / kTotal;
    }
  }
  return Status::Success();
}

}  // namespace vidok
