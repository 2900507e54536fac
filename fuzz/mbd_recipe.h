// A sound BS-DOS image built from a short recipe of fuzz bytes: a few
// directories with any parent (missing, themselves, loops), files of any size
// with names that collide and need escapes, deleted entries, a deleted
// directory. So the writing fuzzers also explore what changing a sound image
// does to it, not only that a broken one is survived.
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
  uint32_t sectors = 24 + next() % 232;
  fixtures::MbdBuilder disk(fixtures::MbdFormat{static_cast<uint16_t>(sectors), 1, 1, sectors});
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
  } catch (const std::exception&) {
    // The disk is full: what was made so far stays.
  }
  return disk.Build();
}

}  // namespace fuzzing
