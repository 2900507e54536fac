// Refuses one chosen allocation of the guarded heap, as a full address space
// would. Programs that link the refusing_heap library have the heap's requests
// to the system passed through here (the linker's --wrap); nothing is refused
// until Arm is called.
#pragma once
#include <cstdint>

namespace refusing_heap {

// From now on, the allocation numbered `refuseAt` (0 = the next one) is
// refused; every other one is served.
void Arm(uint32_t refuseAt);
// Serves every allocation again; true when the chosen one was reached and refused.
bool Disarm();

}  // namespace refusing_heap
