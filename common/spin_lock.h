// A process-wide spin lock held only for copying small records. Not re-entrant.
#pragma once
#include <atomic>
#include <cstdint>

#include "common/os.h"

class SpinLock {
 public:
  void Acquire() {
    // Test and set in one atomic exchange, so two threads cannot both win.
    while (flag_.exchange(1, std::memory_order_acquire) != 0) os::YieldThread();
  }
  void Release() { flag_.store(0, std::memory_order_release); }

 private:
  std::atomic<uint8_t> flag_{0};
};

class SpinLockHold {
 public:
  explicit SpinLockHold(SpinLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~SpinLockHold() { lock_.Release(); }
  SpinLockHold(const SpinLockHold&) = delete;
  SpinLockHold& operator=(const SpinLockHold&) = delete;

 private:
  SpinLock& lock_;
};
