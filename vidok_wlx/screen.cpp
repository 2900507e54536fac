#include "vidok_wlx/screen.h"

#include "common/heap.h"

namespace vidok {
namespace {

constexpr uint8_t kBlackOnWhite = 0x38;  // PAPER 7, INK 0: the attribute after CLS

}  // namespace

uint32_t PaletteColour(uint8_t index) {
  // Index bits: 0 blue, 1 red, 2 green, 3 bright.
  uint32_t level = (index & 8) != 0 ? 0xFF : 0xC0;
  return ((index & 2) != 0 ? level << 16 : 0) | ((index & 4) != 0 ? level << 8 : 0) | ((index & 1) != 0 ? level : 0);
}

bool DecodeScreen(const uint8_t* bytes, size_t size, uint8_t* indices) {
  if (size < Screen::kBitmapSize) return false;
  bool attributes = size >= Screen::kSize;
  for (uint32_t y = 0; y < Screen::kHeight; ++y) {
    for (uint32_t x = 0; x < Screen::kWidth / 8; ++x) {
      uint8_t pixels = bytes[Screen::BitmapOffset(y, x)];
      uint8_t attribute = attributes ? bytes[Screen::AttributeOffset(y, x)] : kBlackOnWhite;
      uint8_t bright = (attribute & 0x40) != 0 ? 8 : 0;
      uint8_t ink = static_cast<uint8_t>((attribute & 7) | bright);
      uint8_t paper = static_cast<uint8_t>(((attribute >> 3) & 7) | bright);
      uint8_t* row = indices + y * Screen::kWidth + x * 8;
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
    for (uint32_t k = 1; k < factor; ++k)
      for (uint32_t x = 0; x < width; ++x) first[size_t{k} * width + x] = first[x];
  }
  return Status::Success();
}

}  // namespace vidok
