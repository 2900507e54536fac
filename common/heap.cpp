/*
 * Puts a guarded header and trailer around blocks from the os heap and checks both when a block
 * comes back. Allocate writes the marks, CheckedSize verifies them at the start of Free and
 * Resize, and Resize takes them off while the block may move. Requests for 0 bytes share one
 * static block, which is not passed to the os functions.
 */
#include "common/heap.h"

#include <cstring>

#include "common/fatal.h"
#include "common/os.h"

namespace heap {
namespace {

// Writes byte by byte, so the address needs no alignment; 0x9966 in 2 bytes is stored as 66 99.
void PutLE(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t GetLE(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

void WriteTrailer(uint8_t* payload, uint64_t size) { PutLE(payload + size, kTrailer, 4); }
bool TrailerIntact(const uint8_t* payload, uint64_t size) {
  return GetLE(payload + size, 4) == kTrailer;
}

// The shared empty block: a header for size 0 and the trailer, set at load.
struct alignas(16) EmptyBlockStorage {
  uint8_t bytes[kOverhead];
};
constexpr EmptyBlockStorage MakeEmptyBlock() {
  EmptyBlockStorage storage{};
  // Size 0, then the guard, then the trailer, all little-endian.
  constexpr uint64_t guard = ActiveLayout::kGuard;
  // The guard's offset in the active layout; the size bytes before it stay zero from storage{}.
  constexpr size_t guardAt = sizeof(void*) == 8 ? 6 : 4;
  for (size_t i = guardAt; i < kHeaderSize; ++i)
    storage.bytes[i] = static_cast<uint8_t>(guard >> (8 * (i - guardAt)));
  for (size_t i = 0; i < kTrailerSize; ++i)
    storage.bytes[kHeaderSize + i] = static_cast<uint8_t>(kTrailer >> (8 * i));
  return storage;
}
// Constant-initialised, so it is valid before any code of the plug-in runs.
EmptyBlockStorage gEmptyBlock = MakeEmptyBlock();

uint8_t* HeaderOf(void* payload) { return static_cast<uint8_t*>(payload) - kHeaderSize; }

// The checks of Free and Resize; returns the payload size of an intact block.
uint64_t CheckedSize(void* payload) {
  const uint8_t* header = HeaderOf(payload);
  // The guard is checked before the size is used, because the size tells where to look for the
  // trailer.
  switch (ActiveLayout::Check(header)) {
    case Guard::Freed:
      FatalError("Memory not allocated");
    case Guard::Corrupted:
      FatalError("Memory corrupted");
    case Guard::Allocated:
      break;
  }
  uint64_t size = ActiveLayout::Size(header);
  if (!TrailerIntact(static_cast<const uint8_t*>(payload), size)) FatalError("Memory corrupted");
  return size;
}

// Size checks shared by Allocate and Resize: null for an overflowing size.
bool SizeAcceptable(size_t size) {
  // Keeps size + kOverhead in the callers from wrapping round to a small request.
  if (size > SIZE_MAX - kOverhead) return false;
  if (size > ActiveLayout::kMaxSize) FatalError(nullptr);
  return true;
}

}  // namespace

void Layout64::Write(uint8_t* header, uint64_t size) {
  PutLE(header, size, 6);
  PutLE(header + 6, kGuard, 2);
}
void Layout64::ClearGuard(uint8_t* header) { PutLE(header + 6, 0, 2); }
Guard Layout64::Check(const uint8_t* header) {
  uint64_t guard = GetLE(header + 6, 2);
  if (guard == 0) return Guard::Freed;
  return guard == kGuard ? Guard::Allocated : Guard::Corrupted;
}
uint64_t Layout64::Size(const uint8_t* header) { return GetLE(header, 6); }

void Layout32::Write(uint8_t* header, uint64_t size) {
  PutLE(header, size, 4);
  PutLE(header + 4, kGuard, 4);
}
void Layout32::ClearGuard(uint8_t* header) { PutLE(header + 4, 0, 4); }
Guard Layout32::Check(const uint8_t* header) {
  uint64_t guard = GetLE(header + 4, 4);
  if (guard == 0) return Guard::Freed;
  return guard == kGuard ? Guard::Allocated : Guard::Corrupted;
}
uint64_t Layout32::Size(const uint8_t* header) { return GetLE(header, 4); }

void* EmptyBlock() { return gEmptyBlock.bytes + kHeaderSize; }

}  // namespace heap

using namespace heap;

void* Allocate(size_t size) {
  if (size == 0) return EmptyBlock();
  if (!SizeAcceptable(size)) return nullptr;
  auto* header = static_cast<uint8_t*>(os::HeapAllocZero(size + kOverhead));
  if (header == nullptr) return nullptr;
  ActiveLayout::Write(header, size);
  WriteTrailer(header + kHeaderSize, size);
  return header + kHeaderSize;
}

void Free(void* block) {
  if (block == nullptr) return;
  uint64_t size = CheckedSize(block);
  // Compared only after the check, so damage to the shared block is found here too.
  if (block == EmptyBlock()) return;
  uint8_t* header = HeaderOf(block);
  // Zeroing the whole block leaves a guard of 0, which Check reports as Freed if the memory is
  // still readable and not reused at a second Free.
  memset(header, 0, size + kOverhead);
  os::HeapRelease(header, size + kOverhead);
}

void* Resize(void* block, size_t size) {
  // This reads the header at once, so block must not be null here, unlike in Free.
  uint64_t oldSize = CheckedSize(block);
  if (size == oldSize) return block;
  if (block == EmptyBlock()) return Allocate(size);
  if (size == 0) {
    Free(block);
    return EmptyBlock();
  }
  if (!SizeAcceptable(size)) return nullptr;

  uint8_t* header = HeaderOf(block);
  ActiveLayout::ClearGuard(header);
  // The old trailer would otherwise remain inside a grown payload: going from 10 to 20 bytes,
  // payload bytes 10 to 13 held it, and the call below is told that they are old contents.
  PutLE(header + kHeaderSize + oldSize, 0, 4);
  auto* moved = static_cast<uint8_t*>(
      os::HeapReAllocZero(header, oldSize + kOverhead, size + kOverhead));
  if (moved == nullptr) {
    // Both marks were cleared above and must return before the caller uses the old block again.
    ActiveLayout::Write(header, oldSize);
    WriteTrailer(header + kHeaderSize, oldSize);
    return nullptr;
  }
  ActiveLayout::Write(moved, size);
  WriteTrailer(moved + kHeaderSize, size);
  return moved + kHeaderSize;
}
