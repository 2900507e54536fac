#include <gtest/gtest.h>

#include "common/heap.h"

TEST(Heap, ZeroBytesGiveTheSharedEmptyBlock) {
  void* a = Allocate(0);
  void* b = Allocate(0);
  EXPECT_EQ(a, b);
  Free(a);
  EXPECT_EQ(Allocate(0), a);
}
