// The MBH multi-disk image: no header, no directory, just a row of 2 MiB slots,
// each holding one BS-DOS disk image (shorter images padded with 0xFF).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t kMbhSlotSize = 2097152;            // 2^21 bytes
constexpr uint64_t kMbhMaxDisks = 1000000000;         // 2,097,152,000,000,000 bytes
constexpr size_t kMbhMaxNameLength = 10 + 4;          // 9 digits at most, ".mbd"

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
