// The stand-in for the operating-system services in the native unit tests and
// fuzzers. It keeps recently freed blocks readable for a while (as a real process
// heap keeps small freed blocks mapped), so that the guarded heap's double-free
// check reads a cleared guard instead of touching released memory; a fatal error
// ends the process, so that tests observe it as a death.
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/dialog_forms.h"
#include "common/dos_time.h"
#include "common/os.h"
#include "tests/native/heap_hook.h"

extern "C" {
std::atomic<NativeHeapHook> gNativeHeapRefuses{nullptr};
}

namespace os {
namespace {

constexpr size_t kQuarantineSlots = 256;

struct Quarantine {
  std::mutex lock;
  void* blocks[kQuarantineSlots] = {};
  size_t next = 0;

  void Keep(void* block) {
    std::lock_guard<std::mutex> hold(lock);
    free(blocks[next]);
    blocks[next] = block;
    next = (next + 1) % kQuarantineSlots;
  }
  ~Quarantine() {
    for (void* block : blocks) free(block);
  }
};

Quarantine& TheQuarantine() {
  static Quarantine quarantine;
  return quarantine;
}

bool Refused() {
  NativeHeapHook refuses = gNativeHeapRefuses.load();
  return refuses != nullptr && refuses();
}

}  // namespace

void* HeapAllocZero(size_t bytes) { return Refused() ? nullptr : calloc(1, bytes); }

void* HeapReAllocZero(void* block, size_t oldBytes, size_t newBytes) {
  if (Refused()) return nullptr;
  auto* moved = static_cast<unsigned char*>(realloc(block, newBytes));
  if (moved != nullptr && newBytes > oldBytes) memset(moved + oldBytes, 0, newBytes - oldBytes);
  return moved;
}

void HeapRelease(void* block, size_t) { TheQuarantine().Keep(block); }

void YieldThread() { sched_yield(); }

uint64_t SystemTimeAsFileTime() {
  using namespace std::chrono;
  // 100-ns units since 1601-01-01, as the Windows system time.
  auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return uint64_t{kUnixEpochAsFileTime} + static_cast<uint64_t>(since) / 100;
}

uint64_t PerformanceCounter() {
  using namespace std::chrono;
  return static_cast<uint64_t>(steady_clock::now().time_since_epoch().count());
}

void ShowFatalAndEndThread(const char* boxText) {
  fprintf(stderr, "[fatal error] %s\n", boxText);
  fflush(stderr);
  // Natively a fatal error ends the process: tests observe it as a death.
  _Exit(10);
}

}  // namespace os

// The unit tests drive dialogs through their logic; they have no forms.
const char* PluginDialogForm(int) { return nullptr; }
