// The process-wide unique-number source: a CRC-32 style mixing state that new
// disk identifiers and temporary file names are drawn from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/spin_lock.h"

// One step of the reflected IEEE 802.3 CRC-32 per byte, without the final inversion.
uint32_t StirState(uint32_t state, const void* bytes, size_t count);

class UniqueSource {
 public:
  // Mixes the bytes into the state and returns the state right after.
  uint32_t Stir(const void* bytes, size_t count);
  // Mixes in the system time, the performance counter and the call counter.
  uint32_t StirWithTime();
  // Counts a call and mixes in the counter (4 bytes, little-endian) and one
  // more byte of the caller's.
  uint32_t StirWithCounter(uint8_t extra);
  uint32_t State();

 private:
  SpinLock lock_;
  uint32_t state_ = 0xFFFFFFFFu;
  uint32_t calls_ = 0;
};

// The source shared by every thread of the process.
UniqueSource& TheUniqueSource();
inline uint32_t Stir(const void* bytes, size_t count) { return TheUniqueSource().Stir(bytes, count); }
inline uint32_t StirWithTime() { return TheUniqueSource().StirWithTime(); }
