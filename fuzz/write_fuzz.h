// What the writing fuzzers share: the options of a call, the image an input
// stands for, and the run of one change over it as the plug-in runs it between
// reading the file and writing it back, with the checks every change must pass.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "bsdos/volume.h"
#include "fuzz/mbd_recipe.h"
#include "fuzz/mbd_shape.h"
#include "parvel_wcx/parvel_config.h"
#include "tests/fixtures/mbd_check.h"

namespace fuzzing {

inline void Check(bool condition) {
  if (!condition) abort();
}

// Bit 0 Plain view, bit 1 AutoEnterDir0, bit 2 ShowDeleted.
inline parvel::ParvelConfig ConfigFor(uint8_t options) {
  parvel::ParvelConfig config = parvel::ParvelDefaults();
  config.DirStructViewMode = (options & 1) ? bsdos::kDirStructPlain : bsdos::kDirStructTree;
  config.AutoEnterDir0 = (options & 2) != 0;
  config.ShowDeleted = (options & 4) != 0;
  return config;
}

// Short inputs are recipes of sound images, longer ones images themselves.
inline std::vector<uint8_t> ImageFor(const uint8_t* data, size_t size) {
  return size < 256 ? ImageFromRecipe(data, size) : ShapedImage(data, size);
}

// Runs `change(volume)` over an exact-size copy of `image` (so that ASan sees
// any step outside it). A refusal must be 13 or one of the shown `messages`.
// When the change succeeds on an image whose FAT was consistent, the result,
// its FAT written back, must be consistent too, of the same FAT length, and
// the FAT's last entry, kept for the end mark, must not have been handed out:
// then `before` and `after` are the two readings and the result is true.
template <typename Change>
bool ChangeAndCheck(const std::vector<uint8_t>& image, Change change, std::initializer_list<const char*> messages,
                    fixtures::MbdReading* before, fixtures::MbdReading* after) {
  std::vector<uint8_t> buffer = image;
  bsdos::Volume volume;
  Status status = bsdos::openVolume(volume, buffer.data(), buffer.size(), true);
  if (status.failed()) return false;
  status = change(volume);
  if (status.failed()) {
    bool allowed = ToHostCode(status) == E_BAD_ARCHIVE;
    for (const char* text : messages)
      allowed = allowed || (ToHostCode(status) == 1 && status.text() != nullptr && strcmp(status.text(), text) == 0);
    Check(allowed);
    return false;
  }
  bsdos::writeBackFat(volume);
  *before = fixtures::ReadMbd(image, false);
  if (!before->problems.empty()) return false;
  *after = fixtures::ReadMbd(buffer, false);
  Check(after->problems.empty());
  Check(after->fat.size() == before->fat.size());
  uint16_t last = before->fat.back();
  if (!(last & 0x8000)) Check(!(after->fat.back() & 0x8000));
  return true;
}

}  // namespace fuzzing
