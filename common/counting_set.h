// Counts how often each key was seen before, in time linear in the keys: the
// duplicate numbering of listings (NAME, NAME[2], ...) without comparing every
// name with every earlier one. Keys are byte strings with a small "kind"
// (files and directories never count against each other); callers fold case
// before they add a key when their comparison ignores it.
#pragma once
#include <cstdint>

#include "common/status.h"

class CountingSet {
 public:
  CountingSet() = default;
  CountingSet(const CountingSet&) = delete;
  CountingSet& operator=(const CountingSet&) = delete;
  ~CountingSet();

  // Adds one occurrence of (kind, key) and sets `earlier` to the number of
  // occurrences added before this one.
  Status Add(uint32_t kind, const uint8_t* key, uint32_t length, uint32_t* earlier);
  // Whether (kind, key) has been added.
  bool Contains(uint32_t kind, const uint8_t* key, uint32_t length) const;

 private:
  struct Slot {
    uint64_t hash;
    uint8_t* key;  // own copy on the guarded heap; null for an empty slot
    uint32_t length;
    uint32_t kind;
    uint32_t count;
  };
  Status Grow();
  // The slot of (kind, key), or the empty slot where it would go; the table has one.
  uint32_t Find(uint64_t hash, uint32_t kind, const uint8_t* key, uint32_t length) const;

  Slot* slots_ = nullptr;
  uint32_t capacity_ = 0;  // a power of two
  uint32_t used_ = 0;
};
