// The children of one view node by the hash of their display names, so that a
// lookup by name walks only the few children whose hash matches instead of
// formatting every sibling's name again. The owner fills it once; children
// sharing a hash are kept in child order. An all-zero object is an empty index.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/heap.h"
#include "common/status.h"

namespace bsdos {

class ChildIndex {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  ChildIndex() = default;
  ChildIndex(const ChildIndex&) = delete;
  ChildIndex& operator=(const ChildIndex&) = delete;
  ~ChildIndex() { Clear(); }

  // The key of a name: its bytes and whether it names a directory (or group).
  static uint64_t Key(bool directory, const char* name, size_t length);

  // Room for `count` children; any earlier contents are dropped.
  Status Prepare(uint32_t count);
  // Adds child number `child` under `key`; children must come in increasing order.
  void Add(uint64_t key, uint32_t child);
  bool Ready() const { return ready_; }
  // Inline, so that code tearing nodes down needs no more than the heap.
  void Clear() {
    Free(slots_);
    Free(heads_);
    Free(tails_);
    slots_ = nullptr;
    heads_ = tails_ = nullptr;
    used_ = capacity_ = bucketMask_ = 0;
    ready_ = false;
  }

  // Walking the children added under `key`, in order: First gives a position
  // (kNone when there is none), Next the position after it, Child the child
  // number at a position.
  uint32_t First(uint64_t key) const;
  uint32_t Next(uint64_t key, uint32_t position) const;
  uint32_t Child(uint32_t position) const { return slots_[position].child; }

 private:
  struct Slot {
    uint64_t key;
    uint32_t child;
    uint32_t next;  // the slot of the next child in the same bucket, or kNone
  };
  Slot* slots_ = nullptr;
  uint32_t* heads_ = nullptr;
  uint32_t* tails_ = nullptr;
  uint32_t used_ = 0;
  uint32_t capacity_ = 0;
  uint32_t bucketMask_ = 0;
  bool ready_ = false;
};

}  // namespace bsdos
