// The few operating-system services that the portable library code needs. The
// Windows deliverables implement them in os_win.cpp; the native build used by
// unit tests and fuzzers implements them in os_posix.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// The process heap. Allocations are zero-filled; a reallocation zero-fills
// what it adds. Null when the heap refuses.
void* HeapAllocZero(size_t bytes);
void* HeapReAllocZero(void* block, size_t oldBytes, size_t newBytes);
void HeapRelease(void* block, size_t bytes);

// Gives up the rest of the time slice (Sleep(0) on Windows).
void YieldThread();

// The system time as a FILETIME value and the high-resolution counter.
uint64_t SystemTimeAsFileTime();
uint64_t PerformanceCounter();

// Shows the fatal-error box and ends the calling thread with exit code 10.
[[noreturn]] void ShowFatalAndEndThread(const char* boxText);

}  // namespace os
