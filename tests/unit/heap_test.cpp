// The guarded heap: its two header layouts, the shared empty block, resizing,
// and the fatal ends of double frees and overruns.
#include <gtest/gtest.h>

#include <cstring>

#include "common/heap.h"

namespace {

// Checks that the eight bytes before a block hold its size and a guard, that four trailer bytes
// follow it, and that the heap calls act on both. The layout test drives the two header formats
// directly on a local buffer; the others go through Allocate, Resize and Free and look at the
// bytes around the returned pointer. The death tests run their statements in a child process, so
// the heap they damage is not the one later tests use.
TEST(HeapLayout, BothHeaderLayoutsWriteTheirSizeAndGuard) {
  uint8_t header[8] = {};
  heap::Layout64::Write(header, 0x123456789ABCull);
  EXPECT_EQ(0, memcmp(header, "\xBC\x9A\x78\x56\x34\x12\x66\x99", 8));
  EXPECT_EQ(heap::Layout64::Size(header), 0x123456789ABCull);
  EXPECT_EQ(heap::Layout64::Check(header), heap::Guard::Allocated);
  heap::Layout64::ClearGuard(header);
  EXPECT_EQ(heap::Layout64::Check(header), heap::Guard::Freed);
  // 0x67 is neither the 0x66 that Write stored nor what ClearGuard left, so the check must tell
  // damage apart from a freed block.
  header[6] = 0x67;
  EXPECT_EQ(heap::Layout64::Check(header), heap::Guard::Corrupted);

  heap::Layout32::Write(header, 0x01020304);
  EXPECT_EQ(0, memcmp(header, "\x04\x03\x02\x01\x11\x33\x66\x99", 8));
  EXPECT_EQ(heap::Layout32::Size(header), 0x01020304u);
  EXPECT_EQ(heap::Layout32::Check(header), heap::Guard::Allocated);
  heap::Layout32::ClearGuard(header);
  EXPECT_EQ(heap::Layout32::Check(header), heap::Guard::Freed);
  header[4] = 0x12;
  EXPECT_EQ(heap::Layout32::Check(header), heap::Guard::Corrupted);
}

TEST(Heap, BlocksAreZeroFilledAndFramedByHeaderAndTrailer) {
  auto* block = static_cast<uint8_t*>(Allocate(100));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(heap::ActiveLayout::Size(block - 8), 100u);
  // The trailer starts directly at offset 100, with no alignment padding, so even a one-byte
  // overrun hits it.
  EXPECT_EQ(0, memcmp(block + 100, "\x99\x66\x33\xFF", 4));
  Free(block);
  Free(nullptr);  // does nothing
}

TEST(Heap, ZeroBytesGiveTheSharedEmptyBlockWhichFreeingLeavesAlone) {
  void* a = Allocate(0);
  void* b = Allocate(0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, heap::EmptyBlock());
  Free(a);
  Free(a);
  EXPECT_EQ(Allocate(0), a);
  EXPECT_EQ(heap::ActiveLayout::Check(static_cast<uint8_t*>(a) - 8), heap::Guard::Allocated);
}

// Header and trailer are added to the request: SIZE_MAX - kOverhead + 1 is the smallest size whose
// sum wraps, to exactly 0. Without the check a huge request would get a tiny block.
TEST(Heap, OverflowingSizesGiveNull) {
  EXPECT_EQ(Allocate(SIZE_MAX), nullptr);
  EXPECT_EQ(Allocate(SIZE_MAX - heap::kOverhead + 1), nullptr);
}

TEST(Heap, ResizeKeepsContentsAndFollowsItsRules) {
  auto* block = static_cast<uint8_t*>(Allocate(16));
  memset(block, 0xAB, 16);
  EXPECT_EQ(Resize(block, 16), block);  // same size, same address

  // From here the old pointer is dead. Bytes 16 to 4999 must read zero, as in a new block.
  auto* grown = static_cast<uint8_t*>(Resize(block, 5000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], 0xAB);
  for (int i = 16; i < 5000; ++i) ASSERT_EQ(grown[i], 0) << i;
  EXPECT_EQ(0, memcmp(grown + 5000, "\x99\x66\x33\xFF", 4));

  auto* shrunk = static_cast<uint8_t*>(Resize(grown, 8));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[7], 0xAB);
  EXPECT_EQ(0, memcmp(shrunk + 8, "\x99\x66\x33\xFF", 4));

  EXPECT_EQ(Resize(shrunk, 0), heap::EmptyBlock());  // frees the block
  void* fresh = Resize(heap::EmptyBlock(), 32);      // the empty block is replaced
  ASSERT_NE(fresh, heap::EmptyBlock());
  EXPECT_EQ(heap::ActiveLayout::Size(static_cast<uint8_t*>(fresh) - 8), 32u);
  Free(fresh);
}

TEST(HeapDeath, DoubleFreeIsMemoryNotAllocated) {
  EXPECT_DEATH(
      {
        void* block = Allocate(24);
        Free(block);
        Free(block);
      },
      "Internal error:\nMemory not allocated");
}

TEST(HeapDeath, OneByteWrittenPastTheBlockIsMemoryCorrupted) {
  EXPECT_DEATH(
      {
        auto* block = static_cast<uint8_t*>(Allocate(24));
        block[24] = 0;
        Free(block);
      },
      "Internal error:\nMemory corrupted");
  // Resize checks the trailer as well; one flipped bit, 0x99 to 0x98, is enough.
  EXPECT_DEATH(
      {
        auto* block = static_cast<uint8_t*>(Allocate(24));
        block[24] ^= 1;
        (void)Resize(block, 48);
      },
      "Memory corrupted");
}

// block[-1] is the last guard byte, 0x99 in both layouts.
TEST(HeapDeath, ADamagedGuardIsMemoryCorrupted) {
  EXPECT_DEATH(
      {
        auto* block = static_cast<uint8_t*>(Allocate(24));
        block[-1] = 0x12;
        Free(block);
      },
      "Memory corrupted");
}

// alive is constructor runs minus destructor runs, so it shows that New and Delete run both and
// don't just handle memory.
struct Counted {
  static int alive;
  int value;
  explicit Counted(int v) : value(v) { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Heap, NewAndDeleteConstructOnTheGuardedHeap) {
  Counted* object = New<Counted>(7);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->value, 7);
  EXPECT_EQ(Counted::alive, 1);
  Delete(object);
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
