// The profile text that the Linux builds read and write themselves, in the
// form the Windows profile functions give the same settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/profile_text.h"

namespace {

// Returns the whole rewritten text, so that the cases compare untouched lines and line ends as
// well as the key.
std::string Set(const std::string& text, const char* section, const char* key, const char* value) {
  String out;
  EXPECT_TRUE(profile::SetValue(text.data(), text.size(), section, key, value, out).ok());
  return std::string(out.CStr(), out.Length());
}

// The value comes back as a pointer and a length, so exactly that many characters are copied.
// "(missing)" keeps an absent key apart from an empty value.
std::string Find(const std::string& text, const char* section, const char* key) {
  const char* value = nullptr;
  size_t length = 0;
  if (!profile::FindValue(text.data(), text.size(), section, key, &value, &length)) return "(missing)";
  return std::string(value, length);
}

// Names match without regard to case, but the new line is written in the caller's spelling and
// without the old indentation. The text's own line ends are kept. A new key goes before the blank
// line that closes its section, and an unfinished last line is ended before a new section follows.
TEST(ProfileText, KeysAreReplacedAddedToTheirSectionOrGetANewSection) {
  struct Case {
    std::string before;
    const char *section, *key, *value;
    std::string after;
  } cases[] = {
      {"", "Parvel", "ShowDeleted", "1", "[Parvel]\nShowDeleted=1\n"},
      {"[Parvel]\r\nA=1\r\n", "Parvel", "a", "2", "[Parvel]\r\na=2\r\n"},
      {"[Other]\nA=1\n\n[Parvel]\nB=2\n\n[Last]\nC=3\n", "parvel", "D", "4",
       "[Other]\nA=1\n\n[Parvel]\nB=2\nD=4\n\n[Last]\nC=3\n"},
      {"[Other]\nA=1", "Gostra", "A", "x", "[Other]\nA=1\n[Gostra]\nA=x\n"},
      {"[Parvel]\n; A=comment\n  A = old value \n", "Parvel", "A", "new", "[Parvel]\n; A=comment\nA=new\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Set(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(ProfileText, ValuesAreFoundAsTheProfileFunctionsFindThem) {
  std::string text = "[Lumeck]\r\n NewImage_DiskCount = 12 \r\n; x=1\r\nQuoted=\"a b\"\r\n[Second]\r\nx=2\r\n";
  EXPECT_EQ(Find(text, "LUMECK", "newimage_diskcount"), "12");
  EXPECT_EQ(Find(text, "Lumeck", "Quoted"), "a b");
  // In this section x stands only in a comment, and the one in [Second] must not be found from
  // here.
  EXPECT_EQ(Find(text, "Lumeck", "x"), "(missing)");
  EXPECT_EQ(Find(text, "Second", "x"), "2");
  EXPECT_EQ(profile::ParseInt("  -5", 4), -5);
  // Reading stops at the first character that is no digit of the base: 1 * 16 + 15 = 31, then "!"
  // ends it. With no digits at all the result is 0.
  EXPECT_EQ(profile::ParseInt("0x1F!", 5), 31);
  EXPECT_EQ(profile::ParseInt("12abc", 5), 12);
  EXPECT_EQ(profile::ParseInt("abc", 3), 0);
}

// The structure form: bytes as hexadecimal digits and the low byte of their
// sum; a damaged checksum or length reads as missing.
TEST(ProfileText, RecordsCarryTheirChecksum) {
  const uint8_t bytes[] = {0x06, 0x01, 0x00, 0xFF};
  String encoded;
  ASSERT_TRUE(profile::EncodeRecord(bytes, sizeof bytes, encoded).ok());
  // The sum is 6 + 1 + 0 + 255 = 262, or 0x106, whose low byte gives the final 06.
  EXPECT_STREQ(encoded.CStr(), "060100FF06");
  uint8_t back[4] = {};
  EXPECT_TRUE(profile::DecodeRecord("060100ff06", 10, back, 4));
  EXPECT_EQ(memcmp(back, bytes, 4), 0);
  EXPECT_FALSE(profile::DecodeRecord("060100FF07", 10, back, 4));
  // The digits must match the record size exactly: 4 bytes and the checksum take 10 digits, while
  // 3 bytes would take 8.
  EXPECT_FALSE(profile::DecodeRecord("060100FF06", 10, back, 3));
  EXPECT_FALSE(profile::DecodeRecord("0601G0FF06", 10, back, 4));
}

}  // namespace
