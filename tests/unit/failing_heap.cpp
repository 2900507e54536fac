#include "tests/unit/failing_heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "common/os.h"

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

// The heap's calls to the system, redirected here by the linker.
extern "C" void* __real__ZN2os13HeapAllocZeroEm(size_t bytes);
extern "C" void* __real__ZN2os15HeapReAllocZeroEPvmm(void* block, size_t oldBytes, size_t newBytes);

extern "C" void* __wrap__ZN2os13HeapAllocZeroEm(size_t bytes) {
  return Refuse() ? nullptr : __real__ZN2os13HeapAllocZeroEm(bytes);
}
extern "C" void* __wrap__ZN2os15HeapReAllocZeroEPvmm(void* block, size_t oldBytes, size_t newBytes) {
  return Refuse() ? nullptr : __real__ZN2os15HeapReAllocZeroEPvmm(block, oldBytes, newBytes);
}

namespace failing_heap {

void Arm(uint32_t failAt) {
  gRefused = false;
  gLeft = failAt;
}

bool Disarm() {
  gLeft = kServeAll;
  return gRefused.exchange(false);
}

uint32_t EveryAllocationFails(const std::function<Status()>& operation, const std::function<bool()>& same) {
  Status clean = operation();
  EXPECT_TRUE(clean.ok()) << "the operation fails without any refusal";
  if (clean.failed()) return 0;
  // Far more than any operation here makes; ends the sweep should one never stop.
  constexpr uint32_t kMostAllocations = 100000;
  for (uint32_t n = 0; n < kMostAllocations; ++n) {
    Arm(n);
    Status status = operation();
    if (!Disarm()) return n;
    if (status.failed()) {
      EXPECT_EQ(ToHostCode(status), E_NO_MEMORY) << "allocation " << n;
    } else {
      EXPECT_TRUE(same()) << "allocation " << n << " refused, and the operation ended otherwise without it";
    }
  }
  ADD_FAILURE() << "the operation never ran without reaching a refusal";
  return kMostAllocations;
}

}  // namespace failing_heap
