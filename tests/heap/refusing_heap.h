// Refuses one chosen allocation of the guarded heap, as a full address space
// would: the native stand-in heap asks it before serving each request
// (tests/native/heap_hook.h) from Arm until Disarm.
#pragma once
#include <cstdint>

namespace refusing_heap {

// From now on, the allocation numbered `refuseAt` (0 = the next one) is
// refused; every other one is served.
void Arm(uint32_t refuseAt);
// Serves every allocation again; true when the chosen one was reached and refused.
bool Disarm();

}  // namespace refusing_heap
