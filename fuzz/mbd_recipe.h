// A sound BS-DOS image built from a short recipe of fuzz bytes: a FAT of one
// to four sectors on a small disk, or (a FAT of one or two) on one that fills
// its FAT or runs past it; a few directories with any parent (missing, themselves, loops), files of
// any size with names that collide and need escapes, deleted entries, a
// deleted directory, and now and then a file that leaves only a few sectors
// free. So the writing fuzzers also explore what changing a sound image does
// to it, not only that a broken one is survived.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "tests/fixtures/mbd_image.h"

namespace fuzzing {

inline std::vector<uint8_t> ImageFromRecipe(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  auto name = [&]() {
    static const char kLetters[] = "ABab.#*0 [2]";
    std::string text;
    for (uint32_t n = 1 + next() % 6; n > 0; --n) text += kLetters[next() % (sizeof kLetters - 1)];
    return text;
  };
  uint32_t geometry = next();
  uint16_t fatSectors = static_cast<uint16_t>(1 + geometry % 4);
  uint32_t sectors = 24 + next() % 232;
  uint32_t fatEntries = 512u * fatSectors;
  // Large images are dear (every fresh megabyte faults its pages in), so the
  // disks that fill their FAT or run past it have the shorter FATs.
  if ((geometry >> 2) % 8 == 0 && fatSectors <= 2) sectors = fatEntries;  // the disk fills its FAT
  if ((geometry >> 2) % 8 == 1 && fatSectors == 1) sectors = fatEntries + 8 + next() % 64;  // beyond the FAT
  fixtures::MbdBuilder disk(fixtures::MbdFormat{static_cast<uint16_t>(sectors), 1, 1, sectors, fatSectors});
  std::vector<int> made;
  try {
    for (uint32_t n = 1 + next() % 8; n > 0; --n) {
      int number = static_cast<int>(next() % 12);
      int parent = static_cast<int>(next() % 12);
      bool taken = false;
      for (int d : made) taken = taken || d == number;
      if (taken) continue;
      disk.AddDirectory(number, name(), parent);
      made.push_back(number);
    }
    for (uint32_t n = next() % 40; n > 0; --n) {
      fixtures::MbdFile file;
      int directory = made[next() % made.size()];
      file.name = name();
      file.type = static_cast<uint8_t>(next() % 4);
      file.data.assign((next() * 61u) % 5000u, static_cast<uint8_t>(next()));
      uint32_t fate = next();
      fixtures::MbdEntry entry = disk.AddFile(directory, file);
      if (fate % 5 == 0) disk.Delete(entry);
    }
    if (next() % 4 == 0 && made.size() > 1) disk.DeleteDirectory(made.back());
    uint32_t leave = next();
    if (leave % 4 == 0) {
      // One file takes all but a few of the free sectors.
      uint32_t free = disk.FreeSectors();
      uint32_t keep = (leave >> 2) % 12;
      if (free > keep + 1) {
        fixtures::MbdFile filler;
        filler.name = "FILL";
        filler.data.assign(size_t{free - keep - 1} * 1024, 0xF1);
        disk.AddFile(made[0], filler);
      }
    }
  } catch (const std::exception&) {
    // The disk is full: what was made so far stays.
  }
  return disk.Build();
}

}  // namespace fuzzing
