// String and the list of pointers: growth, limits, bounds, the all-zero start.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "common/heap.h"
#include "common/list.h"
#include "common/string.h"

namespace {

// Takes the length from the string itself rather than from the terminator, so a wrong length or an
// embedded zero byte shows up in the comparison.
std::string Text(String& s) { return std::string(s.CStr(), s.Length()); }

TEST(String, AZeroFilledStringWorksWithoutAConstructor) {
  alignas(String) unsigned char storage[sizeof(String)];
  // No constructor runs on these bytes, so all zeros must already be a valid empty string.
  memset(storage, 0, sizeof storage);
  auto* s = reinterpret_cast<String*>(storage);
  EXPECT_STREQ(s->CStr(), "");
  ASSERT_TRUE(s->Append("abc").ok());
  EXPECT_EQ(Text(*s), "abc");
  // The object lives in raw bytes, so nothing else would run its destructor.
  s->~String();
}

TEST(String, CapacityGrowsByDoublingAndRoundsTo16Steps) {
  String s;
  ASSERT_TRUE(s.Reserve(1).ok());
  EXPECT_EQ(s.Capacity(), 31u);  // ((1 + 20) & ~15) + 15
  // 32 is one more than the 31 available, so the request is raised to twice the capacity, 62,
  // before rounding.
  ASSERT_TRUE(s.Reserve(32).ok());
  EXPECT_EQ(s.Capacity(), 95u);  // 62 -> ((62 + 20) & ~15) + 15
  ASSERT_TRUE(s.Reserve(95).ok());
  EXPECT_EQ(s.Capacity(), 95u);  // enough already
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.AppendChar(static_cast<char>('a' + i % 26)).ok());
  EXPECT_EQ(s.Length(), 1000u);
  // 999 % 26 is 11, so the last character is 'l'. It checks that the contents survived the growth
  // on the way.
  EXPECT_EQ(s.At(999), 'a' + 999 % 26);
  EXPECT_GE(s.Capacity(), 1000u);
}

TEST(String, LimitsAreReportedAsShownFailures) {
  String s;
  Status tooLarge = s.Reserve(String::kMaxLength + 1);
  EXPECT_TRUE(tooLarge.failed());
  EXPECT_EQ(tooLarge.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(tooLarge.text(), "Capacity of string is too large");
  ASSERT_TRUE(s.Append("x").ok());
  // One character is already held, so the sum passes the limit by one. The length given is far
  // beyond the literal, so the refusal has to come before any byte is read.
  Status appended = s.Append("y", String::kMaxLength);
  EXPECT_STREQ(appended.text(), "Capacity of string is too large");
  EXPECT_EQ(Text(s), "x");
}

TEST(String, RemoveChecksItsBounds) {
  String s;
  ASSERT_TRUE(s.Append("abc").ok());
  // Start 1 plus count 3 ends at 4, past the length of 3.
  EXPECT_STREQ(s.Remove(1, 3).text(), "Invalid args of String.Remove operation");
  // A start outside the string is refused even when nothing would be removed.
  EXPECT_STREQ(s.Remove(String::kMaxLength + 1, 0).text(), "Invalid args of String.Remove operation");
  ASSERT_TRUE(s.Remove(1, 1).ok());
  EXPECT_EQ(Text(s), "ac");
  ASSERT_TRUE(s.Append("d").ok());
  ASSERT_TRUE(s.Remove(0, 3).ok());
  EXPECT_EQ(s.Length(), 0u);
}

TEST(String, AppendPathPutsExactlyOneSeparator) {
  String s;
  // An empty string gets no separator in front of the first part.
  ASSERT_TRUE(s.AppendPath("dir").ok());
  ASSERT_TRUE(s.AppendPath("\\sub").ok());
  ASSERT_TRUE(s.AppendPath("file").ok());
  EXPECT_EQ(Text(s), "dir\\sub\\file");
  String t;
  ASSERT_TRUE(t.Append("c:/").ok());
  // Both sides bring a slash and one is kept. A forward slash counts as a separator and is not
  // turned into a backslash.
  ASSERT_TRUE(t.AppendPath("/x").ok());
  EXPECT_EQ(Text(t), "c:/x");
}

TEST(String, WideStringsHoldUtf16Units) {
  WString s;
  ASSERT_TRUE(s.Append(u"\u00e9t\u00e9").ok());
  ASSERT_TRUE(s.AppendChar(u'!').ok());
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_EQ(std::u16string(s.CStr()), u"\u00e9t\u00e9!");
}

TEST(StringDeath, MisuseEndsTheThread) {
  EXPECT_DEATH(
      {
        String s;
        (void)s.At(0);
      },
      "Index out of string");
  EXPECT_DEATH(
      {
        String s;
        s.RemoveLast();
      },
      "String is empty");
  // Bytes of 0x11 are neither a constructed string nor the all-zero start, so the first use must
  // stop instead of following a wild pointer.
  EXPECT_DEATH(
      {
        alignas(String) unsigned char storage[sizeof(String)];
        memset(storage, 0x11, sizeof storage);
        reinterpret_cast<String*>(storage)->Clear();
      },
      "String not initialized");
}

TEST(List, CapacityGrows1248) {
  PtrList list;
  int items[20];
  uint32_t seen[20];
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(list.Add(&items[i]).ok());
    // seen[i] is the capacity after i + 1 items, so it jumps where the old capacity is exceeded:
    // the fifth item, seen[4], takes it from 4 to 8.
    seen[i] = list.Capacity();
  }
  EXPECT_EQ(seen[0], 1u);
  EXPECT_EQ(seen[1], 2u);
  EXPECT_EQ(seen[2], 4u);
  EXPECT_EQ(seen[4], 8u);
  EXPECT_EQ(seen[8], 16u);
  EXPECT_EQ(seen[16], 32u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list.At(i), &items[i]);
}

TEST(ListDeath, IndexOutOfList) {
  // With one item held, index 1 equals the count and is the first one out of range.
  EXPECT_DEATH(
      {
        List<int> list;
        int one = 1;
        (void)list.Add(&one);
        (void)list.At(1);
      },
      "Index out of list");
}

}  // namespace
