// Arbitrary bytes as a template image: analysed, checked and built into a new
// image alone or on a disk format (the input's last byte picks which), into
// buffers of exactly the new image's size, so that AddressSanitizer sees any
// access outside the template or the image; a FAT entry beyond the FAT's own
// length ends the process. A built image whose FAT cannot overwrite itself
// must open with the template's FAT length and, on a disk that fills its FAT,
// the end mark. Each input is tried as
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

// Whether the FAT's sectors (the parts it has, both copies) are apart from one
// another and from the boot sector, so that storing it cannot overwrite itself.
bool FatStandsApart(const Volume& volume) {
  const uint32_t parts = volume.fatSectorCount;
  auto sectorOf = [&](uint32_t a) { return a < parts ? volume.fatCopy1Sectors[a] : volume.fatCopy2Sectors[a - parts]; };
  for (uint32_t a = 0; a < 2 * parts; ++a) {
    if (sectorOf(a) == 0) return false;
    for (uint32_t b = a + 1; b < 2 * parts; ++b)
      if (sectorOf(a) == sectorOf(b) && b != a + parts) return false;
  }
  return true;
}

// A new image whose FAT stands apart opens, with the template's FAT length;
// when its disk fills the FAT, the FAT's last entry is not free.
void CheckBuilt(std::vector<uint8_t>& image, const TemplateAnalysis& analysis) {
  if (!FatStandsApart(analysis.volume)) return;
  Volume built;
  Check(openVolume(built, image.data(), image.size(), false).ok());
  Check(built.fatSectorCount == analysis.volume.fatSectorCount);
  uint32_t last = FatEntryCount(built) - 1;
  if (BootSector::DiskSectors(image.data()) > last && image.size() > uint64_t{last} * kSectorSize &&
      FatEntry::IsFree(FatEntryOf(analysis.volume, last)))
    Check(!FatEntry::IsFree(FatEntryOf(built, last)));
}

// Format 0 builds from the template alone, 1..8 on that format.
void Build(const std::vector<uint8_t>& templ, uint32_t formatNumber) {
  TemplateAnalysis analysis;
  if (analyseTemplate(analysis, templ.data(), templ.size()).failed()) return;
  Check(analysis.minSectors >= 1 && analysis.firstReserved >= 1 &&
        analysis.firstReserved <= FatEntryCount(analysis.volume));
  const DiskFormat* format = DiskFormatOf(formatNumber);
  if (format == nullptr) {
    if (checkTemplateAlone(analysis).failed()) return;
    std::vector<uint8_t> image(NewImageBytes(nullptr, analysis));
    Check(!image.empty() && image.size() <= kMaxImageSize);
    Check(buildFromTemplate(analysis, image.data()).ok());
    CheckBuilt(image, analysis);
  } else {
    if (checkTemplateWithFormat(analysis, *format).failed()) return;
    Check(format->fatSectorCount >= analysis.volume.fatSectorCount ||
          format->diskSectors > (analysis.volume.fatSectorCount - 1) * Fat::kEntriesPerPart);
    std::vector<uint8_t> image(NewImageBytes(format, analysis));
    Check(buildFromTemplateAndFormat(analysis, image.data(), *format).ok());
    CheckBuilt(image, analysis);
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
