/*
 * Folds bytes into one running 32-bit state. Each method mixes and reads that state under the same
 * lock, so the value it returns includes its own input and no later caller's. The two methods that
 * count calls share one counter.
 */
#include "common/unique.h"

#include "common/os.h"

// Nothing is inverted or reset between calls, so mixing two pieces in turn gives the same state as
// mixing them joined.
uint32_t StirState(uint32_t state, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    state ^= p[i];
    for (int bit = 0; bit < 8; ++bit) state = (state & 1) ? (state >> 1) ^ 0xEDB88320u : state >> 1;
  }
  return state;
}

uint32_t UniqueSource::Stir(const void* bytes, size_t count) {
  SpinLockHold hold(lock_);
  state_ = StirState(state_, bytes, count);
  return state_;
}

uint32_t UniqueSource::StirWithTime() {
  uint8_t record[21] = {};
  uint64_t time = os::SystemTimeAsFileTime();
  uint64_t counter = os::PerformanceCounter();
  for (int i = 0; i < 8; ++i) {
    record[i] = static_cast<uint8_t>(time >> (8 * i));
    record[8 + i] = static_cast<uint8_t>(counter >> (8 * i));
  }
  SpinLockHold hold(lock_);
  // Counted under the lock, so two calls that read equal clock values still mix different records.
  uint32_t calls = ++calls_;
  for (int i = 0; i < 4; ++i) record[16 + i] = static_cast<uint8_t>(calls >> (8 * i));
  record[20] = static_cast<uint8_t>(state_);  // the one arbitrary byte
  state_ = StirState(state_, record, sizeof record);
  return state_;
}

uint32_t UniqueSource::StirWithCounter(uint8_t extra) {
  SpinLockHold hold(lock_);
  uint32_t calls = ++calls_;
  uint8_t record[5] = {static_cast<uint8_t>(calls), static_cast<uint8_t>(calls >> 8),
                       static_cast<uint8_t>(calls >> 16), static_cast<uint8_t>(calls >> 24), extra};
  state_ = StirState(state_, record, sizeof record);
  return state_;
}

uint32_t UniqueSource::State() {
  SpinLockHold hold(lock_);
  return state_;
}

namespace {
UniqueSource gSource;
}

UniqueSource& TheUniqueSource() { return gSource; }
