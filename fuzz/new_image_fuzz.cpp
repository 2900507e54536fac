// Arbitrary bytes as a template image: analysed, checked and built into a new
// image alone or on a disk format (the input's last byte picks which), into buffers of exactly the new image's
// size, so that AddressSanitizer sees any access outside the template or the
// image; a FAT entry beyond the table ends the process. Each input is tried as
// it is and shaped into whole sectors (the count from its first two bytes) with
// its FAT checksum made right, so that the builders behind the checks run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bsdos/disk_formats.h"
#include "tests/fixtures/mbd_image.h"

namespace {

using namespace bsdos;

void Check(bool condition) {
  if (!condition) abort();
}

// Format 0 builds from the template alone, 1..7 on that format.
void Build(const std::vector<uint8_t>& templ, uint32_t formatNumber) {
  TemplateAnalysis analysis;
  if (analyseTemplate(analysis, templ.data(), templ.size()).failed()) return;
  Check(analysis.minSectors >= 1 && analysis.firstReserved >= 1 && analysis.firstReserved <= 2048);
  const DiskFormat* format = diskFormat(formatNumber);
  if (format == nullptr) {
    if (checkTemplateAlone(analysis).failed()) return;
    std::vector<uint8_t> image(newImageBytes(nullptr, analysis));
    Check(!image.empty() && image.size() <= kMaxImageSize);
    Check(buildFromTemplate(analysis, image.data()).ok());
  } else {
    if (checkTemplateWithFormat(analysis, *format).failed()) return;
    std::vector<uint8_t> image(newImageBytes(format, analysis));
    Check(buildFromTemplateAndFormat(analysis, image.data(), *format).ok());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The last byte picks the layout; all the bytes are the template.
  uint32_t formatNumber = data[size - 1] % (kDiskFormatCount + 1);
  Build(std::vector<uint8_t>(data, data + size), formatNumber);
  uint32_t sectors = 1 + (GetU16(data) % kMaxSectors);
  std::vector<uint8_t> shaped(size_t{sectors} * kSectorSize, 0);
  memcpy(shaped.data(), data + 2, size - 2 < shaped.size() ? size - 2 : shaped.size());
  try {
    // A FAT part may share its sector with another part: a few rounds settle it.
    for (int round = 0; round < 3; ++round) fixtures::FixFatChecksum(shaped);
  } catch (const std::logic_error&) {
    // The FAT lies outside the shaped image: the analysis refuses it as it is.
  }
  Build(shaped, formatNumber);
  return 0;
}
