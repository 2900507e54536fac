// The host's wide add and delete lists in UTF-8, as the 8-bit entry points
// take them.
#include <gtest/gtest.h>

#include <string>

#include "common/utf.h"

namespace {

std::string ListOf(const char16_t* list, size_t units) {
  String out;
  std::u16string copy(list, units);
  EXPECT_TRUE(AppendUtf8List(out, copy.c_str()).ok());
  return std::string(out.CStr(), out.Length());
}

TEST(Utf8List, EveryTextKeepsItsEndAndTheListItsEmptyLast) {
  const char16_t list[] = u"a.txt\0sub/\0sub/\u00e9t\u00e9\0\U0001F600\0";
  EXPECT_EQ(ListOf(list, sizeof list / 2 - 1),
            std::string("a.txt\0sub/\0sub/\xC3\xA9t\xC3\xA9\0\xF0\x9F\x98\x80\0\0", 27));
}

TEST(Utf8List, AnEmptyListIsTheEmptyLast) { EXPECT_EQ(ListOf(u"\0", 1), std::string("\0", 1)); }

TEST(Utf8List, ALoneSurrogateBecomesTheReplacement) {
  const char16_t list[] = {u'x', 0xD800, 0, 0};
  EXPECT_EQ(ListOf(list, 4), std::string("x\xEF\xBF\xBD\0\0", 6));
}

}  // namespace
