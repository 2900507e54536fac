/*
 * Keeps pointers in an array that doubles when full and returns them by checked index; the
 * destructor frees the array, not the items.
 */
#include "common/list.h"

#include "common/fatal.h"
#include "common/heap.h"

PtrList::~PtrList() {
  Free(items_);
  items_ = nullptr;
  count_ = capacity_ = 0;
}

Status PtrList::Add(void* item) {
  if (count_ == capacity_) {
    if (capacity_ > kMaxCapacity - 1) return Status::Message("Overflow of list");
    uint32_t grown = capacity_ == 0 ? 1 : capacity_ * 2;
    // Doubling from 1 gives powers of two, so 134217728 would become 268435456, one past the
    // limit.
    if (grown > kMaxCapacity) grown = kMaxCapacity;
    size_t bytes = size_t{grown} * sizeof(void*);
    void* moved = items_ == nullptr ? Allocate(bytes) : Resize(items_, bytes);
    if (moved == nullptr) return Status::OutOfMemory();
    items_ = static_cast<void**>(moved);
    capacity_ = grown;
  }
  items_[count_++] = item;
  return Status::Success();
}

void* PtrList::At(uint32_t index) const {
  if (index >= count_) FatalError("Index out of list");
  return items_[index];
}
