// Makes one chosen allocation of the guarded heap fail, as a full address space
// would: the unit tests are linked so that the heap's requests to the system
// pass through here (-Wl,--wrap), and nothing fails until a test asks.
#pragma once
#include <cstdint>
#include <functional>

#include "common/status.h"

namespace failing_heap {

// From now on, the allocation numbered `failAt` (0 = the next one) is refused;
// every other one is served.
void Arm(uint32_t failAt);
// Serves every allocation again; true when the chosen one was reached and refused.
bool Disarm();

// Runs `operation` once with no failure, then once for every allocation it
// makes, with that allocation refused, until a run reaches no refusal. In
// every run where one was refused the operation must end failed with the
// host's "out of memory" (11), or, where it does without the memory, as the
// run without failures ended (`same` compares the two). Returns the number
// of allocations that were refused one by one.
uint32_t EveryAllocationFails(const std::function<Status()>& operation, const std::function<bool()>& same);

}  // namespace failing_heap
