// A growable list of pointers on the guarded heap. It owns only its array;
// what the items point to belongs to the caller (see OwningList).
#pragma once
#include <cstdint>

#include "common/status.h"

class PtrList {
 public:
  static constexpr uint32_t kMaxCapacity = 268435455u;  // 0xFFFFFFF

  PtrList() = default;
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;
  ~PtrList();

  Status Add(void* item);
  void* At(uint32_t index) const;  // fatal "Index out of list" when out of range
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  void Clear() { count_ = 0; }

 private:
  void** items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

template <typename T>
class List {
 public:
  Status Add(T* item) { return list_.Add(item); }
  T* At(uint32_t index) const { return static_cast<T*>(list_.At(index)); }
  uint32_t Count() const { return list_.Count(); }
  void Clear() { list_.Clear(); }

 private:
  PtrList list_;
};
