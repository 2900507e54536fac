// Runs an operation with each of its allocations refused in turn
// (tests/heap/refusing_heap.h).
#pragma once
#include <cstdint>
#include <functional>

#include "common/status.h"

namespace failing_heap {

// Runs `operation` once with no refusal, then once for every allocation it
// makes, with that allocation refused, until a run reaches no refusal. In
// every run where one was refused the operation must end failed with the
// host's "out of memory" (11), or, where it does without the memory, as the
// run without refusals ended (`same` compares the two). Returns the number
// of allocations that were refused one by one.
uint32_t EveryAllocationFails(const std::function<Status()>& operation, const std::function<bool()>& same);

}  // namespace failing_heap
