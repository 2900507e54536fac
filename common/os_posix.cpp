// The operating-system services of the Linux builds.
#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/dos_time.h"
#include "common/error_display.h"
#include "common/os.h"
#include "common/plugin_identity.h"

namespace os {

void* HeapAllocZero(size_t bytes) { return calloc(1, bytes); }

void* HeapReAllocZero(void* block, size_t oldBytes, size_t newBytes) {
  auto* moved = static_cast<unsigned char*>(realloc(block, newBytes));
  if (moved != nullptr && newBytes > oldBytes) memset(moved + oldBytes, 0, newBytes - oldBytes);
  return moved;
}

void HeapRelease(void* block, size_t) { free(block); }

void YieldThread() { sched_yield(); }

uint64_t SystemTimeAsFileTime() {
  // 100-ns units since 1601-01-01, as the Windows system time.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return uint64_t{kUnixEpochAsFileTime} + uint64_t(now.tv_sec) * 10000000u + uint64_t(now.tv_nsec) / 100u;
}

uint64_t PerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// As on Windows, only the calling thread ends: the host and its other threads
// go on.
void ShowFatalAndEndThread(const char* boxText) {
  ShowErrorBox(boxText, nullptr);
  pthread_exit(reinterpret_cast<void*>(uintptr_t{10}));
}

}  // namespace os
