// New BS-DOS disk images: the built-in disk formats, the analysis of a template
// image, and the three ways of laying out a new image (a blank format, a
// template alone, a template on a format). Portable: the caller maps the
// template and owns the buffer the image is built in.
#pragma once
#include <cstdint>

#include "bsdos/volume.h"
#include "common/status.h"
#include "common/string.h"

namespace bsdos {

// One row of the format table. "(2.0Mb)" rows make a 2 MiB file whose sectors
// beyond the disk are unusable (0xFF bytes, FatEntry 0xFFFF). The last four
// fields lay out a blank disk: the FAT's parts (one per 512 disk sectors), the
// directory table's sector and where each FAT copy starts, its parts following
// one another.
struct DiskFormat {
  uint16_t trackCount;
  uint16_t sectorsPerTrack;
  uint16_t sideCount;
  uint16_t zero;
  uint32_t imageSectors;
  uint32_t diskSectors;
  char caption[16];
  uint16_t fatSectorCount;
  uint16_t dirTableSector;
  uint16_t fatCopy1Sector;
  uint16_t fatCopy2Sector;
};

// Rows are only ever added at the end: a stored format number keeps its row.
constexpr uint32_t kDiskFormatCount = 8;
// Format number 0 means "From template"; 1..8 pick a row.
constexpr uint32_t kFromTemplate = 0;
constexpr uint32_t kFormatNumbers = kDiskFormatCount + 1;
// A template's file name in the templates folder: 99 characters and the terminator.
constexpr uint32_t kTemplateNameSize = 100;
extern const char kFromTemplateCaption[];  // "From template"

// The row of format number 1..8, or null for 0 and anything out of range.
const DiskFormat* DiskFormatOf(uint32_t formatNumber);

// What the analysis of a template image found. The bytes are the caller's
// (a read-only mapping) and must outlive the analysis. All zero before use.
struct TemplateAnalysis {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  Volume volume;             // opened without the directory-table check
  uint32_t minSectors = 0;   // one more than the highest sector the template needs
  uint32_t firstReserved = 0;  // lowest sector from 1 with FatEntry >= 0xFFF0, else the FAT's entry count
  uint32_t templateSize = 0;   // sectors of an image made from the template alone
  String message;            // a composed message the last failure points into
};

// Opens the template as a volume and computes minSectors, firstReserved and
// templateSize. Below 1024 bytes: "Template must contain at least a boot sector
// and FAT."; the volume's own failures unchanged.
Status analyseTemplate(TemplateAnalysis& analysis, const uint8_t* bytes, uint64_t size);
// Whether the analysed template fits on `format` (shown messages on failure; a
// composed one points into analysis.message): the disk must hold the sectors
// the template needs and be large enough for the template's FAT, which the
// new image keeps.
Status checkTemplateWithFormat(TemplateAnalysis& analysis, const DiskFormat& format);
// Whether the analysed template can be taken alone.
Status checkTemplateAlone(TemplateAnalysis& analysis);

// Size in bytes of a new image: the row's image sectors, or the template's size.
uint32_t NewImageBytes(const DiskFormat* format, const TemplateAnalysis& analysis);

// What the memory a new image is built in holds before: anything (every byte
// is written), or zeros (the zero sectors are left alone, so that a file
// mapping that is all zeros is touched only where the image holds more).
enum class ImageStart { kAny, kZeros };

// How a new image reaches its memory. With a writer (the memory maps a file),
// the runs of whole sectors (the template's sectors, runs of one byte value)
// go to that file through it, so that the mapping's pages are not faulted in
// one by one; the boot sector and the FAT go through the memory.
struct ImageWriting {
  ImageStart start = ImageStart::kAny;
  DataWriter writer = nullptr;
  void* context = nullptr;
};

// Lays out a blank disk of `format` in `image` (format.imageSectors * 1024 bytes).
// A disk that fills its FAT gives up the FAT's last entry to the end mark, in
// every new image. Fails only as the writer fails.
Status buildBlankImage(uint8_t* image, const DiskFormat& format, const ImageWriting& writing = {});
// The template's contents on a disk of `format` (image: the row's size).
Status buildFromTemplateAndFormat(TemplateAnalysis& analysis, uint8_t* image, const DiskFormat& format,
                                  const ImageWriting& writing = {});
// The template alone (image: templateSize * 1024 bytes).
Status buildFromTemplate(TemplateAnalysis& analysis, uint8_t* image, const ImageWriting& writing = {});

// A fresh random diskId in the 31 bytes at `field`, drawn from the process-wide
// unique-number source, stirred with what the field held before.
void fillDiskId(uint8_t* field);

}  // namespace bsdos
