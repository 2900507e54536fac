/*
 * Counts keys in an open-addressed hash table with linear probing. Slots hold offsets into one
 * shared block of key bytes, so that block can move when it grows without touching the slots. Add
 * makes room first, then looks the key up, and stores its bytes only when it is new. Keys are not
 * removed singly, so a probe run can end at the first empty slot.
 */
#include "common/counting_set.h"

#include <cstring>

#include "common/heap.h"

namespace {

constexpr uint32_t kMaxCapacity = 0x10000000u;

uint32_t Hash(uint32_t kind, const uint8_t* key, uint32_t length) {
  uint64_t hash = 14695981039346656037ull ^ kind;  // FNV-1a
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ key[i]) * 1099511628211ull;
  // The slots are chosen by the low bits, which FNV-1a mixes poorly for names
  // that differ only in their last characters: mix the high bits in.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return static_cast<uint32_t>(hash);
}

}  // namespace

CountingSet::~CountingSet() {
  Free(keys_);
  Free(slots_);
}

Status CountingSet::StoreKey(const uint8_t* key, uint32_t length, uint32_t* offset) {
  // Compared by subtraction, so that the sums below cannot wrap in 32 bits.
  if (length > UINT32_MAX - keysUsed_) return Status::OutOfMemory();
  if (keysUsed_ + length > keysCapacity_) {
    // Counted in 64 bits because doubling can pass UINT32_MAX. With 4000 of 4096 bytes used, a
    // 5000-byte key needs 9000, so the capacity becomes 16384.
    uint64_t capacity = keysCapacity_ == 0 ? 4096 : keysCapacity_;
    while (capacity < uint64_t{keysUsed_} + length) capacity *= 2;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    void* grown = keys_ == nullptr ? Allocate(static_cast<size_t>(capacity)) : Resize(keys_, static_cast<size_t>(capacity));
    if (grown == nullptr) return Status::OutOfMemory();
    keys_ = static_cast<uint8_t*>(grown);
    keysCapacity_ = static_cast<uint32_t>(capacity);
  }
  if (length != 0) memcpy(keys_ + keysUsed_, key, length);
  *offset = keysUsed_;
  keysUsed_ += length;
  return Status::Success();
}

Status CountingSet::Grow() { return Rehash(capacity_ == 0 ? 64 : capacity_ * 2); }

Status CountingSet::Reserve(uint32_t count) {
  // At most half full, as Add keeps it.
  uint32_t capacity = capacity_ == 0 ? 64 : capacity_;
  while (capacity / 2 < count && capacity < kMaxCapacity) capacity *= 2;
  return capacity == capacity_ ? Status::Success() : Rehash(capacity);
}

Status CountingSet::Rehash(uint32_t capacity) {
  if (capacity < capacity_ || capacity > kMaxCapacity) return Status::OutOfMemory();
  // Empty slots are known by a zero count, so this block must come zeroed.
  auto* slots = static_cast<Slot*>(Allocate(sizeof(Slot) * size_t{capacity}));
  if (slots == nullptr) return Status::OutOfMemory();
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].count == 0) continue;
    // Keys in the table are distinct, so moving them needs only the stored hash, no comparison.
    uint32_t at = slots_[i].hash & (capacity - 1);
    while (slots[at].count != 0) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  Free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return Status::Success();
}

// Needs a nonzero capacity and at least one empty slot, or the probe would not end.
uint32_t CountingSet::Find(uint32_t hash, uint32_t lengthAndKind, const uint8_t* key, uint32_t length) const {
  uint32_t at = hash & (capacity_ - 1);
  for (; slots_[at].count != 0; at = (at + 1) & (capacity_ - 1)) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && slot.lengthAndKind == lengthAndKind &&
        (length == 0 || memcmp(keys_ + slot.key, key, length) == 0))
      break;
  }
  return at;
}

Status CountingSet::Add(uint32_t kind, const uint8_t* key, uint32_t length, uint32_t* earlier) {
  if (kind > kMaxKind || length > kMaxKeyLength) return Status::OutOfMemory();
  // Keep the table at most half full, so that probe runs stay short.
  if ((used_ + 1) * 2 > capacity_) {
    // Must precede Find, since Rehash frees the slots that the reference below points into. With
    // 64 slots, the call made when 32 are used grows the table, even for a repeated key.
    Status grown = Grow();
    if (grown.failed()) return grown;
  }
  uint32_t hash = Hash(kind, key, length);
  uint32_t lengthAndKind = length << 8 | kind;
  Slot& slot = slots_[Find(hash, lengthAndKind, key, length)];
  if (slot.count != 0) {
    *earlier = slot.count++;
    return Status::Success();
  }
  uint32_t offset = 0;
  Status stored = StoreKey(key, length, &offset);
  // The slot is still empty here, so a failed store leaves the table unchanged.
  if (stored.failed()) return stored;
  slot = Slot{hash, offset, lengthAndKind, 1};
  ++used_;
  *earlier = 0;
  return Status::Success();
}

bool CountingSet::Contains(uint32_t kind, const uint8_t* key, uint32_t length) const {
  // With no table, the mask in Find would wrap and slots_ is null.
  if (capacity_ == 0 || kind > kMaxKind || length > kMaxKeyLength) return false;
  return slots_[Find(Hash(kind, key, length), length << 8 | kind, key, length)].count != 0;
}
