// The demo's multi-disk image: three disks whose slots each hold a small,
// different disk image followed by the 0xFF filler of shorter images.
#include <cstring>

#include "tools/samples/samples.h"

namespace {

constexpr size_t kSlot = 2097152;

bool MakeThreeDisks(const std::string& folder) {
  std::vector<uint8_t> image(3 * kSlot, 0xFF);
  for (size_t disk = 0; disk < 3; ++disk) {
    uint8_t* slot = image.data() + disk * kSlot;
    size_t diskBytes = (disk + 1) * 100 * 1024;  // 100, 200 and 300 KiB disks
    for (size_t i = 0; i < diskBytes; ++i) slot[i] = static_cast<uint8_t>((i * (disk + 3)) >> 8);
    char label[32];
    snprintf(label, sizeof label, "Sample disk %zu", disk);
    memcpy(slot + 0x26, label, strlen(label));
  }
  return samples::WriteWholeFile(folder + "\\three-disks.mbh", image);
}

samples::SampleRegistration registration("three-disks.mbh", MakeThreeDisks);

}  // namespace
