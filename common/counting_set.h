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
  static constexpr uint32_t kMaxKind = 255;
  static constexpr uint32_t kMaxKeyLength = (1u << 24) - 1;

  CountingSet() = default;
  CountingSet(const CountingSet&) = delete;
  CountingSet& operator=(const CountingSet&) = delete;
  ~CountingSet();

  // Adds one occurrence of (kind, key) and sets `earlier` to the number of
  // occurrences added before this one. Kinds up to kMaxKind, keys up to
  // kMaxKeyLength bytes.
  Status Add(uint32_t kind, const uint8_t* key, uint32_t length, uint32_t* earlier);
  // Room for `count` keys in all, so that adding them does not grow the table
  // step by step (and rehash it each time).
  Status Reserve(uint32_t count);
  // Whether (kind, key) has been added.
  bool Contains(uint32_t kind, const uint8_t* key, uint32_t length) const;

 private:
  // 16 bytes, so that the table of a hundred thousand names stays small: its
  // memory, touched for the first time, is most of what counting costs.
  struct Slot {
    uint32_t hash;
    uint32_t key;            // offset of the key's bytes in the key store
    uint32_t lengthAndKind;  // length << 8 | kind
    uint32_t count;          // 0 for an empty slot
  };
  Status Grow();
  Status Rehash(uint32_t capacity);
  // The slot of (kind, key), or the empty slot where it would go; the table has one.
  uint32_t Find(uint32_t hash, uint32_t lengthAndKind, const uint8_t* key, uint32_t length) const;
  // Appends the key to the key store: one block for all keys, grown by doubling.
  Status StoreKey(const uint8_t* key, uint32_t length, uint32_t* offset);

  Slot* slots_ = nullptr;
  uint32_t capacity_ = 0;  // a power of two
  uint32_t used_ = 0;
  uint8_t* keys_ = nullptr;
  uint32_t keysUsed_ = 0;
  uint32_t keysCapacity_ = 0;
};
