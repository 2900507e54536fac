/*
 * Keeps a chained hash table in three arrays: children fill slots in the order added, and each
 * bucket links its slots by index from head to tail. Add stores nothing until Prepare has
 * succeeded; First and Next follow one bucket's chain, skipping other keys. Equal keys don't prove
 * equal names, since hashes can collide.
 */
#include "bsdos/child_index.h"

namespace bsdos {

uint64_t ChildIndex::Key(bool directory, const char* name, size_t length) {
  uint64_t key = 0xCBF29CE484222325ull ^ (directory ? 0x9E3779B97F4A7C15ull : 0);  // FNV-1a
  for (size_t i = 0; i < length; ++i) key = (key ^ static_cast<uint8_t>(name[i])) * 0x100000001B3ull;
  return key;
}

Status ChildIndex::Prepare(uint32_t count) {
  Clear();
  uint32_t buckets = 16;
  while (buckets < count && buckets < (1u << 28)) buckets *= 2;  // at most one child per bucket on average
  slots_ = static_cast<Slot*>(Allocate(sizeof(Slot) * size_t{count}));
  heads_ = static_cast<uint32_t*>(Allocate(sizeof(uint32_t) * size_t{buckets}));
  tails_ = static_cast<uint32_t*>(Allocate(sizeof(uint32_t) * size_t{buckets}));
  if (slots_ == nullptr || heads_ == nullptr || tails_ == nullptr) {
    Clear();
    return Status::OutOfMemory();
  }
  for (uint32_t b = 0; b < buckets; ++b) heads_[b] = tails_[b] = kNone;
  capacity_ = count;
  // Works as a mask because the bucket count is a power of two: 100 children give 128 buckets,
  // mask 127.
  bucketMask_ = buckets - 1;
  ready_ = true;
  return Status::Success();
}

void ChildIndex::Add(uint64_t key, uint32_t child) {
  // Also covers an unprepared index, whose capacity is 0.
  if (used_ >= capacity_) return;
  uint32_t at = used_++;
  slots_[at] = Slot{key, child, kNone};
  uint32_t bucket = static_cast<uint32_t>(key) & bucketMask_;
  if (tails_[bucket] == kNone)
    heads_[bucket] = at;
  else
    slots_[tails_[bucket]].next = at;
  tails_[bucket] = at;
}

uint32_t ChildIndex::First(uint64_t key) const {
  if (!ready_) return kNone;
  uint32_t at = heads_[static_cast<uint32_t>(key) & bucketMask_];
  while (at != kNone && slots_[at].key != key) at = slots_[at].next;
  return at;
}

uint32_t ChildIndex::Next(uint64_t key, uint32_t position) const {
  // `position` is used unchecked, so it must be a slot from First or Next, not kNone.
  uint32_t at = slots_[position].next;
  while (at != kNone && slots_[at].key != key) at = slots_[at].next;
  return at;
}

}  // namespace bsdos
