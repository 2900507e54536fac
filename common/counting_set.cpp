#include "common/counting_set.h"

#include <cstring>

#include "common/heap.h"

namespace {
uint64_t Hash(uint32_t kind, const uint8_t* key, uint32_t length) {
  uint64_t hash = 14695981039346656037ull ^ kind;  // FNV-1a
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ key[i]) * 1099511628211ull;
  return hash;
}
}  // namespace

CountingSet::~CountingSet() {
  for (uint32_t i = 0; i < capacity_; ++i) Free(slots_[i].key);
  Free(slots_);
}

Status CountingSet::Grow() {
  uint32_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
  if (capacity < capacity_ || capacity > 0x10000000u) return Status::OutOfMemory();
  auto* slots = static_cast<Slot*>(Allocate(sizeof(Slot) * size_t{capacity}));
  if (slots == nullptr) return Status::OutOfMemory();
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].key == nullptr) continue;
    uint32_t at = static_cast<uint32_t>(slots_[i].hash) & (capacity - 1);
    while (slots[at].key != nullptr) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  Free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return Status::Success();
}

uint32_t CountingSet::Find(uint64_t hash, uint32_t kind, const uint8_t* key, uint32_t length) const {
  uint32_t at = static_cast<uint32_t>(hash) & (capacity_ - 1);
  for (; slots_[at].key != nullptr; at = (at + 1) & (capacity_ - 1)) {
    const Slot& slot = slots_[at];
    if (slot.hash == hash && slot.kind == kind && slot.length == length && memcmp(slot.key, key, length) == 0)
      break;
  }
  return at;
}

Status CountingSet::Add(uint32_t kind, const uint8_t* key, uint32_t length, uint32_t* earlier) {
  // Keep the table at most half full, so that probe runs stay short.
  if ((used_ + 1) * 2 > capacity_) {
    Status grown = Grow();
    if (grown.failed()) return grown;
  }
  uint64_t hash = Hash(kind, key, length);
  Slot& slot = slots_[Find(hash, kind, key, length)];
  if (slot.key != nullptr) {
    *earlier = slot.count++;
    return Status::Success();
  }
  // The empty key still needs an address of its own to mark the slot used.
  auto* copy = static_cast<uint8_t*>(Allocate(length == 0 ? 1 : length));
  if (copy == nullptr) return Status::OutOfMemory();
  memcpy(copy, key, length);
  slot = Slot{hash, copy, length, kind, 1};
  ++used_;
  *earlier = 0;
  return Status::Success();
}

bool CountingSet::Contains(uint32_t kind, const uint8_t* key, uint32_t length) const {
  if (capacity_ == 0) return false;
  return slots_[Find(Hash(kind, key, length), kind, key, length)].key != nullptr;
}
