#include "tests/heap/refusing_heap.h"

#include <atomic>
#include <cstddef>

namespace {

constexpr int64_t kServeAll = -1;
std::atomic<int64_t> gLeft{kServeAll};  // allocations to serve before the refused one
std::atomic<bool> gRefused{false};

bool Refuse() {
  if (gLeft.load() == kServeAll) return false;
  if (gLeft.fetch_sub(1) != 0) return false;
  gRefused = true;
  return true;
}

}  // namespace

// os::HeapAllocZero and os::HeapReAllocZero, redirected here by the linker.
extern "C" void* __real__ZN2os13HeapAllocZeroEm(size_t bytes);
extern "C" void* __real__ZN2os15HeapReAllocZeroEPvmm(void* block, size_t oldBytes, size_t newBytes);

extern "C" void* __wrap__ZN2os13HeapAllocZeroEm(size_t bytes) {
  return Refuse() ? nullptr : __real__ZN2os13HeapAllocZeroEm(bytes);
}
extern "C" void* __wrap__ZN2os15HeapReAllocZeroEPvmm(void* block, size_t oldBytes, size_t newBytes) {
  return Refuse() ? nullptr : __real__ZN2os15HeapReAllocZeroEPvmm(block, oldBytes, newBytes);
}

namespace refusing_heap {

void Arm(uint32_t refuseAt) {
  gRefused = false;
  gLeft = refuseAt;
}

bool Disarm() {
  gLeft = kServeAll;
  return gRefused.exchange(false);
}

}  // namespace refusing_heap
