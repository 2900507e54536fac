/*
 * Counts allocations down in a hook that Arm installs and Disarm removes.
 */
#include "tests/heap/refusing_heap.h"

#include <atomic>
#include <cstddef>

#include "tests/native/heap_hook.h"

namespace {

constexpr int64_t kServeAll = -1;
std::atomic<int64_t> gLeft{kServeAll};  // allocations to serve before the refused one
std::atomic<bool> gRefused{false};

bool Refuse() {
  if (gLeft.load() == kServeAll) return false;
  // fetch_sub gives the old value: armed with 2, calls see 2, 1, 0; the third is refused and
  // leaves -1, kServeAll.
  if (gLeft.fetch_sub(1) != 0) return false;
  gRefused = true;
  return true;
}

}  // namespace

namespace refusing_heap {

void Arm(uint32_t refuseAt) {
  gRefused = false;
  gLeft = refuseAt;
  gNativeHeapRefuses = Refuse;
}

bool Disarm() {
  gNativeHeapRefuses = nullptr;
  gLeft = kServeAll;
  return gRefused.exchange(false);
}

}  // namespace refusing_heap
