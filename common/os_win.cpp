/*
 * Forwards each service to the Win32 call that does it, with one process-heap handle shared by the
 * three heap functions, so a block from one of them must be resized and released through the
 * others.
 */
#include <windows.h>

#include "common/os.h"
#include "common/plugin_identity.h"

namespace os {
namespace {
// The process heap, obtained once and kept.
HANDLE ProcessHeap() {
  static HANDLE heap = GetProcessHeap();
  return heap;
}
}  // namespace

void* HeapAllocZero(size_t bytes) { return HeapAlloc(ProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

void* HeapReAllocZero(void* block, size_t, size_t newBytes) {
  return HeapReAlloc(ProcessHeap(), HEAP_ZERO_MEMORY, block, newBytes);
}

void HeapRelease(void* block, size_t) { HeapFree(ProcessHeap(), 0, block); }

void YieldThread() { Sleep(0); }

uint64_t SystemTimeAsFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
  // undefined.
  return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

uint64_t PerformanceCounter() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(counter.QuadPart);
}

void ShowFatalAndEndThread(const char* boxText) {
  MessageBoxA(nullptr, boxText, kErrorCaption, MB_ICONERROR);
  ExitThread(10);
}

}  // namespace os
