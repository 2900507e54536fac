// The MBH multi-disk image: no header, no directory, just a row of 2 MiB slots,
// each holding one BS-DOS disk image (shorter images padded with 0xFF).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"

namespace lumeck {

constexpr uint64_t kMbhSlotSize = 2097152;            // 2^21 bytes
constexpr uint64_t kMbhMaxDisks = 1000000000;         // 2,097,152,000,000,000 bytes
constexpr size_t kMbhMaxNameLength = 10 + 4;          // 9 digits at most, ".mbd"
constexpr uint8_t kMbhFiller = 0xFF;                  // after a disk shorter than its slot
constexpr uint64_t kMbdSizeUnit = 1024;               // disk images are whole kilobytes

// The number of disks of an image of `fileSize` bytes; false when the size is no
// multiple of the slot size or holds more than kMbhMaxDisks slots.
bool MbhDiskCount(uint64_t fileSize, uint32_t* diskCount);

// Digits of the largest disk number (diskCount - 1), at least 1.
uint32_t MbhNameWidth(uint32_t diskCount);

// Writes the entry name of disk `index` ("007.mbd" for width 3) with its
// terminator into `out`, which holds at least kMbhMaxNameLength + 1 units.
// Returns the length without the terminator.
size_t MbhEntryName(uint32_t index, uint32_t width, char16_t* out);

// Byte offset of a disk's slot.
inline uint64_t MbhSlotOffset(uint32_t index) { return uint64_t{index} * kMbhSlotSize; }

// Whether a disk image of `size` bytes fits a slot: whole kilobytes, at most
// one slot, empty allowed.
inline bool MbdSizeFits(uint64_t size) { return size % kMbdSizeUnit == 0 && size <= kMbhSlotSize; }

// Room for the longest composed message of CheckPackedName.
constexpr size_t kPackedNameMessageSize = 48;

// Which disk a packed file replaces. The name, relative to the source folder,
// must start with the disk's decimal number (below 1,000,000,000; leading zeros
// allowed) and end with ".mbd" in any case; what lies between is free text, but
// a path separator anywhere makes it a file in another folder, which names no
// disk. The disk must exist in an image of `diskCount` disks. A failure is a
// shown message; the one for a missing disk is composed in `message`
// (kPackedNameMessageSize bytes), which must outlive the Status.
Status CheckPackedName(const char16_t* name, uint32_t diskCount, uint32_t* disk, char* message);

// Whether a name ends with ".mbd" in any ASCII case.
bool EndsWithMbd(const char16_t* name);

// The new-image dialog's disk count: the text's value when it is all decimal
// digits and from 1 to kMbhMaxDisks, else -1. Read in 64 bits and capped, so
// that no text wraps into the range.
int64_t ParseDiskCount(const char16_t* text);

// `value` in decimal with its terminator; `out` holds at least 21 units.
void FormatUnsigned(uint64_t value, char16_t* out);

// Room for the size line: "2 000 000 000 MB" and its terminator.
constexpr size_t kImageSizeTextSize = 20;
// The image size of `diskCount` disks in megabytes (two a disk), in groups of
// three digits separated by spaces, followed by " MB".
void FormatImageSize(uint32_t diskCount, char16_t* out);

// The progress percentage after slot `slot` (from 1) of `count`: 1 to 100.
int MbhProgressPercent(uint64_t slot, uint64_t count);

}  // namespace lumeck
