// The guarded heap: every block carries an 8-byte header (size and guard) and a
// 4-byte trailer, so that double frees and overruns at the block ends are found
// when the block is freed or resized, and end the thread through FatalError.
//
//   64-bit builds: bytes 0-5 size (48-bit LE), 6-7 guard 0x9966 (0 once freed)
//   32-bit builds: bytes 0-3 size (u32 LE),    4-7 guard 0x99663311
//   then the payload (zero-filled when allocated), then the trailer 0xFF336699 (LE).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace heap {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 4;
constexpr size_t kOverhead = kHeaderSize + kTrailerSize;
constexpr uint32_t kTrailer = 0xFF336699u;

enum class Guard { Allocated, Freed, Corrupted };

// The two header layouts, as byte operations on a block's first bytes.
struct Layout64 {
  static constexpr uint64_t kGuard = 0x9966;
  static constexpr uint64_t kMaxSize = (uint64_t{1} << 48) - 1;
  static void Write(uint8_t* header, uint64_t size);
  static void ClearGuard(uint8_t* header);
  static Guard Check(const uint8_t* header);
  static uint64_t Size(const uint8_t* header);
};
struct Layout32 {
  static constexpr uint64_t kGuard = 0x99663311u;
  static constexpr uint64_t kMaxSize = 0xFFFFFFFFu;
  static void Write(uint8_t* header, uint64_t size);
  static void ClearGuard(uint8_t* header);
  static Guard Check(const uint8_t* header);
  static uint64_t Size(const uint8_t* header);
};

#if UINTPTR_MAX > 0xFFFFFFFFu
using ActiveLayout = Layout64;
#else
using ActiveLayout = Layout32;
#endif

// The payload of the shared empty block that every request for 0 bytes gets.
void* EmptyBlock();

}  // namespace heap

// Returns a zero-filled payload of `size` bytes, the shared empty block for 0, or
// null when the size overflows or the heap refuses.
void* Allocate(size_t size);
// Frees a payload from Allocate; null does nothing. A freed or damaged block is
// fatal ("Memory not allocated", "Memory corrupted").
void Free(void* block);
// Resizes a payload, keeping its contents and zero-filling growth. Null when the
// heap refuses; the old block then stays valid with its old size.
void* Resize(void* block, size_t size);

// Objects on the guarded heap: constructed in zero-filled memory.
template <typename T, typename... Args>
T* New(Args&&... args) {
  void* memory = Allocate(sizeof(T));
  if (memory == nullptr) return nullptr;
  return new (memory) T(std::forward<Args>(args)...);
}

template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  Free(object);
}
