/*
 * Moves one refusal through an operation's allocations, first to last, so the operation must be
 * repeatable from the same starting state.
 */
#include "tests/unit/failing_heap.h"

#include <gtest/gtest.h>

#include "tests/heap/refusing_heap.h"

namespace failing_heap {

uint32_t EveryAllocationFails(const std::function<Status()>& operation, const std::function<bool()>& same) {
  Status clean = operation();
  EXPECT_TRUE(clean.ok()) << "the operation fails without any refusal";
  if (clean.failed()) return 0;
  // Far more than any operation here makes; ends the sweep should one never stop.
  constexpr uint32_t kMostAllocations = 100000;
  for (uint32_t n = 0; n < kMostAllocations; ++n) {
    refusing_heap::Arm(n);
    Status status = operation();
    // Disarming comes before the checks, so their own allocations cannot be refused. An operation
    // making three allocations is refused at n = 0, 1 and 2, and the untouched run at n = 3
    // returns 3.
    if (!refusing_heap::Disarm()) return n;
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
