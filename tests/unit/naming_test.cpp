// Host names of BS-DOS entries: the examples, escapes, gap modes, patterns, and
// the parse back over many generated entries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "bsdos/layout.h"
#include "common/bytes.h"
#include "common/naming.h"

namespace {

using bsdos::FileEntry;

// Checks the round trip between a 32-byte directory entry and the file name shown to the host.
// Going out, the name is escaped, a dot and the type follow, then a gap and the numbers laid out
// by a compiled pattern; coming back, the parser finds the numbers in the text and fills the
// entry. The helpers build entries and naming modes and wrap the calls in std::string, keeping
// lengths explicit because names may hold NUL bytes. Tables fix exact texts and limits, and a
// seeded random test at the end covers combinations the tables don't list.
const std::string kIndent(30, ' ');
// The 30 spaces in front are part of the pattern and serve as its indent, which gap modes 2 and 3
// shorten according to the length of the name.
const std::string kPattern1 = kIndent + "<len> <start> <vars> <body> <flag> <attr>";
const std::string kPattern2 = kIndent + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";

// The initializers below rely on this member order: type, then the numbers in the order in which a
// pattern must name them.
struct Fields {
  uint8_t type;
  uint16_t len, start, vars, body;
  uint8_t flag, attr;
};

// A raw directory entry built in memory. Bytes that the constructor doesn't set stay zero.
struct Entry {
  uint8_t bytes[32] = {};

  Entry(const std::string& name, Fields f, uint8_t status = 0x80) {
    bytes[FileEntry::kStatus] = status;
    // The blanks go in first so that a short name is padded to ten bytes; a longer one is cut at
    // ten.
    memset(bytes + FileEntry::kFileName, ' ', 10);
    memcpy(bytes + FileEntry::kFileName, name.data(), name.size() < 10 ? name.size() : 10);
    bytes[FileEntry::kFileType] = f.type;
    PutU16(bytes + FileEntry::kLen, f.len);
    PutU16(bytes + FileEntry::kStart, f.start);
    PutU16(bytes + FileEntry::kVars, f.vars);
    PutU16(bytes + FileEntry::kBody, f.body);
    bytes[FileEntry::kFlag] = f.flag;
    bytes[FileEntry::kAttr] = f.attr;
  }
  // The length is given because a name may contain NUL bytes; trailing blanks are kept, so
  // comparisons need padded text.
  std::string Name() const { return std::string(reinterpret_cast<const char*>(bytes + FileEntry::kFileName), 10); }
};

const Fields kGame = {3, 300, 100, 200, 300, 255, 0};

// Builds a naming mode from pattern text. The record is cleared first so no field is left
// undefined, and the tag is set before use. A pattern that doesn't compile is reported but doesn't
// stop the test, so a bad pattern shows up here first.
FileNamingMode Naming(const std::string& pattern, bool decimal, uint32_t gapMode) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = FileNamingMode::kTag;
  naming.decimal = decimal ? 1 : 0;
  naming.gapMode = gapMode;
  EXPECT_TRUE(CompilePattern(pattern.c_str(), naming.compiledPattern)) << pattern;
  return naming;
}

std::string HostName(const Entry& entry, const FileNamingMode& naming) {
  String out;
  Status result = AppendFileHostName(out, entry.bytes, naming);
  EXPECT_TRUE(result.ok());
  return std::string(out.CStr(), out.Length());
}

// The text in before is put into the string first, as a caller does with a prefix. This lets a
// test see which rules look at the whole string and which at the appended part.
std::string Escaped(const std::string& bytes, bool trimAll, const std::string& before = "") {
  String out;
  EXPECT_TRUE(out.Append(before.data(), before.size()).ok());
  Status result = AppendEscapedName(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), trimAll);
  EXPECT_TRUE(result.ok());
  return std::string(out.CStr(), out.Length());
}

// size is the fixed width of the decoded field: shorter text is padded with spaces and longer text
// is cut.
std::string Decoded(const std::string& text, size_t size) {
  std::string out(size, '\0');
  DecodeName(text.data(), text.size(), reinterpret_cast<uint8_t*>(&out[0]), size);
  return out;
}

// Compares the type and the six numbers, but neither name nor status. The checks don't stop the
// test, so one run shows all the fields that differ.
void ExpectFields(const uint8_t* entry, const Fields& f) {
  EXPECT_EQ(entry[FileEntry::kFileType], f.type);
  EXPECT_EQ(GetU16(entry + FileEntry::kLen), f.len);
  EXPECT_EQ(GetU16(entry + FileEntry::kStart), f.start);
  EXPECT_EQ(GetU16(entry + FileEntry::kVars), f.vars);
  EXPECT_EQ(GetU16(entry + FileEntry::kBody), f.body);
  EXPECT_EQ(entry[FileEntry::kFlag], f.flag);
  EXPECT_EQ(entry[FileEntry::kAttr], f.attr);
}

// A new file's defaults, as the packing caller fills them in.
Entry Defaults() { return Entry("", {3, 7, 0x8000, 0x8000, 0, 0xFF, 0}, 0xB0); }

TEST(HostName, ExamplesWithBothPatternsBasesAndGapModes) {
  // These are the numbers of kGame: 300 is 012C, 100 is 0064, 200 is 00C8, 255 is FF. Words take
  // four hexadecimal or five decimal digits, bytes two or three, with leading zeros.
  const std::string hex1 = "012C 0064 00C8 012C FF 00";
  struct Case {
    const std::string* pattern;
    bool decimal;
    uint32_t gap;
    std::string expected;
  } cases[] = {
      {&kPattern1, false, 1, "GAME.3" + std::string(31, ' ') + hex1},
      {&kPattern1, true, 1, "GAME.3" + std::string(31, ' ') + "00300 00100 00200 00300 255 000"},
      {&kPattern2, false, 1,
       "GAME.3" + std::string(31, ' ') + "LEN=012C STA=0064 VAR=00C8 BOD=012C FLA=FF ATT=00"},
      {&kPattern2, true, 1,
       "GAME.3" + std::string(31, ' ') + "LEN=00300 STA=00100 VAR=00200 BOD=00300 FLA=255 ATT=000"},
      {&kPattern1, false, 2, "GAME.3" + std::string(19, ' ') + hex1},
      {&kPattern1, false, 3, "GAME.3" + std::string(27, ' ') + hex1},
  };
  Entry game("GAME", kGame);
  // In mode 1 the 31 spaces are the pattern's 30 plus one separator. Mode 3 counts characters:
  // GAME.3 has 6, and 30 + 3 - 6 gives 27. Mode 2 works with character widths instead.
  for (const Case& c : cases) {
    std::string name = HostName(game, Naming(*c.pattern, c.decimal, c.gap));
    EXPECT_EQ(name, c.expected);
    // Read back under the pattern it was made with, and under the other
    // built-in pattern (a name made before the user switched patterns).
    for (const std::string* reading : {c.pattern, c.pattern == &kPattern1 ? &kPattern2 : &kPattern1}) {
      Entry parsed = Defaults();
      // The reading mode has the opposite number base and gap mode 1 throughout, so the parser
      // must recognise the base from the text and accept any gap. Names made before a settings
      // change thus stay readable.
      EXPECT_TRUE(ParseFileHostName(name.data(), name.size(), parsed.bytes, Naming(*reading, !c.decimal, 1))) << name;
      ExpectFields(parsed.bytes, kGame);
      EXPECT_EQ(parsed.Name(), "GAME      ");
      EXPECT_EQ(parsed.bytes[FileEntry::kStatus], 0xB0) << "the status is the caller's";
    }
  }
  // This sum is what mode 2 works from: (2112 - 934 + 33) / 66 rounds down to 18, plus 1 gives the
  // 19 spaces expected above.
  uint32_t width = 0;
  for (char c : std::string("GAME.3")) width += CharWidth(static_cast<uint8_t>(c));
  EXPECT_EQ(width, 934u);
}

TEST(HostName, GapModesAtTheirLimits) {
  struct Case {
    const char* name;
    uint32_t gap;
    size_t spaces;
  } cases[] = {
      {"ABCDEFGHIJ", 3, 21},   // K = 12: 30 + 3 - 12
      {"WWWWWWWWWW", 2, 1},    // W = 10 x 233 + 69 + 137 > 32 x 66: one space at least
      {"iiiiiiiiii", 2, 21},   // W = 560 + 206 = 766: floor((2112 - 766 + 33) / 66) + 1
      {"GAME", 0, 31},         // any other mode acts as 1
      {"GAME", 7, 31},
  };
  for (const Case& c : cases) {
    std::string name = HostName(Entry(c.name, kGame), Naming(kPattern1, false, c.gap));
    std::string head = std::string(c.name) + ".3";
    ASSERT_EQ(name.substr(0, head.size()), head);
    // The first character after the gap is the first digit of the length, so the distance from the
    // end of the type is the number of spaces.
    EXPECT_EQ(name.find_first_not_of(' ', head.size()) - head.size(), c.spaces) << c.name << " gap " << c.gap;
  }
  // Without an indent, mode 3 would come to 0 + 3 - 12 = -9 spaces. One must remain, since the
  // parser needs it between type and numbers.
  FileNamingMode tight = Naming("<len> <start> <vars> <body> <flag> <attr>", false, 3);
  std::string name = HostName(Entry("ABCDEFGHIJ", kGame), tight);
  EXPECT_EQ(name, "ABCDEFGHIJ.3 012C 0064 00C8 012C FF 00");
}

// An entry counts as live with bit 7 set and bits 4 and 5 free to vary. 0x81 shows that bit 7
// alone isn't enough. The mark goes before the dot, so the type can still be found after it.
TEST(HostName, DeletedEntriesAreMarkedAndBlankNamesStartWithTheType) {
  FileNamingMode naming = Naming(kPattern1, false, 1);
  for (uint8_t status : {0xB0, 0x90, 0x80})
    EXPECT_EQ(HostName(Entry("GAME", kGame, status), naming).substr(0, 7), "GAME.3 ") << int{status};
  for (uint8_t status : {0x00, 0x81})
    EXPECT_EQ(HostName(Entry("GAME", kGame, status), naming).substr(0, 17), "GAME [deleted].3 ") << int{status};
  EXPECT_EQ(HostName(Entry("", kGame), naming).substr(0, 3), ".3 ");
  // The type is written without leading zeros, from one to three digits.
  EXPECT_EQ(HostName(Entry("", {255, 0, 0, 0, 0, 0, 0}), naming).substr(0, 5), ".255 ");
}

// Trailing bytes are dropped before escaping. Without trimAll these are spaces alone; with it they
// are all bytes up to 0x20, so the 0x01 in the sample is either kept as #01 or lost. The # itself
// is escaped as #23, or a name that really contains #41 would decode to A. Final dots are escaped
// with trimAll, because Windows drops dots at the end of a name.
TEST(EscapedName, EscapesTrimsAndDecodesBack) {
  struct Case {
    std::string bytes;
    bool trimAll;
    std::string expected;
  } cases[] = {
      {"A*B#C     ", false, "A#2AB#23C"},
      {std::string("NAME\x80\x00    ", 10), false, "NAME#80#00"},
      {"\"<>|\\/?*:#", false, "#22#3C#3E#7C#5C#2F#3F#2A#3A#23"},
      {std::string("X\x1F\x7F\xFF", 4), false, "X#1F#7F#FF"},
      {std::string("A\x01  ", 4), false, "A#01"},
      {std::string("A\x01  ", 4), true, "A"},
      {"DIR..." + std::string(20, ' '), true, "DIR#2E#2E#2E"},
      {"A.B  ", false, "A.B"},
      {"A. ", false, "A."},  // a file name's dots are followed by its type
      {"          ", false, ""},
  };
  for (const Case& c : cases) {
    std::string escaped = Escaped(c.bytes, c.trimAll);
    EXPECT_EQ(escaped, c.expected);
    std::string back = Decoded(escaped, c.bytes.size());
    std::string padded = c.bytes;
    // Decoding pads with spaces where the escape dropped trailing bytes.
    size_t kept = c.bytes.size();
    while (kept > 0 && (c.trimAll ? static_cast<uint8_t>(c.bytes[kept - 1]) <= 0x20 : c.bytes[kept - 1] == ' ')) --kept;
    // Builds the expected bytes: the part that survived trimming, then spaces to the old length.
    // For A, 0x01 and two spaces under trimAll, one byte is kept and three spaces follow.
    padded.replace(kept, std::string::npos, c.bytes.size() - kept, ' ');
    EXPECT_EQ(back, padded) << c.expected;
  }
  // Only the dots at the end of the whole string are escaped, also those before the part.
  EXPECT_EQ(Escaped("    ", true, "AB."), "AB#2E");
}

// Escaping three characters is enough to stop Windows from seeing a device, so the digit of COM1
// stays readable. Letter case survives because the codes are those of the original bytes.
TEST(EscapedName, DeviceNamesGetTheirFirstThreeCharactersEscaped) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"con", "#63#6F#6E"}, {"PRN", "#50#52#4E"},   {"Aux", "#41#75#78"},   {"nUL", "#6E#55#4C"},
      {"COM1", "#43#4F#4D1"}, {"com9", "#63#6F#6D9"}, {"LPT1", "#4C#50#541"}, {"lpt9", "#6C#70#749"},
      // Windows looks only at the text before the first dot, without the
      // spaces that end it: these are devices too.
      {"NUL.BAK", "#4E#55#4C.BAK"}, {"con.txt", "#63#6F#6E.txt"}, {"COM1.B", "#43#4F#4D1.B"},
      {"aux .x", "#61#75#78 .x"}, {"PRN.A.B", "#50#52#4E.A.B"}, {"lpt3.", "#6C#70#743."},
      // Not device names: left alone.
      {"COM0", "COM0"},   {"LPT", "LPT"},     {"CONX", "CONX"},   {"COM10", "COM10"},
      {"XCON", "XCON"},   {"CO", "CO"},       {"PRN1", "PRN1"},   {".NUL", ".NUL"},
      {"NULL.BAK", "NULL.BAK"}, {"CON X.B", "CON X.B"},
  };
  // The same names also go through the full host name, where a dot and the type follow. The escape
  // must hold there too, and the parser must undo it.
  FileNamingMode naming = Naming(kPattern1, true, 3);
  for (const Case& c : cases) {
    std::string bytes = std::string(c.name) + std::string(10 - strlen(c.name), ' ');
    EXPECT_EQ(Escaped(bytes, false), c.expected);
    Entry entry(c.name, kGame);
    std::string name = HostName(entry, naming);
    // The extra 3 covers the dot, the type digit and the first space of the gap.
    EXPECT_EQ(name.substr(0, strlen(c.expected) + 3), std::string(c.expected) + ".3 ");
    Entry parsed = Defaults();
    EXPECT_TRUE(ParseFileHostName(name.data(), name.size(), parsed.bytes, naming));
    EXPECT_EQ(parsed.Name(), entry.Name());
  }
  // The tape plug-in asks the same question of its own names.
  for (const char* device : {"NUL", "nul.tap", "Con .x", "LPT9.A.B", "com1."})
    EXPECT_TRUE(IsWindowsDeviceName(reinterpret_cast<const uint8_t*>(device), strlen(device))) << device;
  // The digit 0 makes no device, nor does a device name after the first dot or one followed by
  // more text. An empty name has to be handled as well.
  for (const char* other : {"NULL", "X.NUL", "CON X", "COM0.B", ""})
    EXPECT_FALSE(IsWindowsDeviceName(reinterpret_cast<const uint8_t*>(other), strlen(other))) << other;
  // A directory named so, also after the plain view's number prefix.
  std::string dir = "CON" + std::string(23, ' ');
  // The prefix is already in the string, yet CON is still escaped: the device check looks at the
  // appended part, unlike the rule for final dots.
  std::string shown = Escaped(dir, true, " 005 ");
  EXPECT_EQ(shown, " 005 #43#4F#4E");
  std::string back(26, '\0');
  ParseDirHostName(shown.data(), shown.size(), reinterpret_cast<uint8_t*>(&back[0]), true);
  EXPECT_EQ(back, dir);
}

// A # that doesn't start a full escape is kept as an ordinary character, so lower-case #2a stays
// four characters long in total with its neighbours untouched. Bytes that a name can't hold as
// they are, such as a tab or 0x80, become a question mark. Output stops at the field size even
// when more escapes follow.
TEST(DecodeName, EscapesOnlyWithTwoUpperCaseDigitsInsideTheLength) {
  struct Case {
    std::string text;
    size_t size;
    std::string expected;
  } cases[] = {
      {"#41#2a#4", 10, "A#2a#4    "},
      {"#4", 3, "#4 "},
      {"AB\tC\x80", 6, "AB?C? "},
      {"ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
      {"#41#42", 1, "A"},
      {"", 4, "    "},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.text, c.size), c.expected) << c.text;
  // The length bounds the escape: "#41" cut after "#4" is not an escape.
  EXPECT_EQ(Decoded(std::string("#41", 2), 3), "#4 ");
}

TEST(DecodeNameDeathTest, ANulByteIsAnInternalError) {
  // The string is built with an explicit length so that the NUL lies inside the text handed over.
  // EXPECT_EXIT runs the call in a child process and checks both the exit code and the error
  // output.
  EXPECT_EXIT(Decoded(std::string("AB\0C", 4), 10), testing::ExitedWithCode(10), "Error 932");
}

// The number prefix is exactly a space, three digits and a space. With two digits or no closing
// space it belongs to the name, and a prefix with nothing after it gives a blank name.
TEST(ParseDirHostName, SkipsThePlainViewNumberOnlyInPlainView) {
  struct Case {
    const char* text;
    bool plain;
    const char* expected;
  } cases[] = {
      {" 005 GAMES", true, "GAMES"}, {" 005 GAMES", false, " 005 GAMES"},
      {" 05 GAMES", true, " 05 GAMES"}, {" 005", true, " 005"}, {" 005 ", true, ""},
  };
  for (const Case& c : cases) {
    // The field starts as NUL bytes, so the comparison over 26 bytes also proves that the parser
    // writes the padding itself.
    std::string out(26, '\0');
    ParseDirHostName(c.text, strlen(c.text), reinterpret_cast<uint8_t*>(&out[0]), c.plain);
    std::string expected = c.expected;
    EXPECT_EQ(out, expected + std::string(26 - expected.size(), ' ')) << c.text;
  }
}

// The parse is all or nothing: a type from 0 to 255 followed by a space, and six numbers in
// upper-case digits. If any part fails, the whole text becomes the name, cut to ten characters,
// with control bytes turned into question marks. The name is therefore written even when the
// result is false.
TEST(ParseFileHostName, NamesWithoutAFullParameterSetKeepTheDefaults) {
  const std::string hex = "012C 0064 00C8 012C FF 00";
  struct Case {
    std::string text;
    bool found;
    const char* name;
  } cases[] = {
      {"GAME.3 " + hex, true, "GAME      "},
      {"GAME.3 " + hex + "[12]", true, "GAME      "},
      {"GAME.3 " + hex + "[]", true, "GAME      "},  // text after the numbers is allowed
      {"GAME.3", false, "GAME.3    "},
      {"readme.txt", false, "readme.txt"},
      {"GAME.", false, "GAME.     "},
      {"GAME.3 012c 0064 00C8 012C FF 00", false, "GAME.3 012"},
      {"GAME.3 0064 00C8 012C FF 00", false, "GAME.3 006"},
      {"GAME.256 " + hex, false, "GAME.256 0"},
      {"GAME.3" + hex, false, "GAME.3012C"},
      {"GAME.3x " + hex, false, "GAME.3x 01"},
      {"GAME.3 \x01" + hex, false, "GAME.3 ?01"},
      {"GAME.3 " + hex + "\x7F", false, "GAME.3 012"},
      {"A.B.3 pre fix " + hex + " end", true, "A.B       "},
      {"GAME.003  " + hex, true, "GAME      "},
  };
  for (const Case& c : cases) {
    Entry parsed = Defaults();
    Entry expected = Defaults();
    EXPECT_EQ(ParseFileHostName(c.text.data(), c.text.size(), parsed.bytes, Naming(kPattern1, false, 1)), c.found)
        << c.text;
    if (c.found) {
      ExpectFields(parsed.bytes, kGame);
    } else {
      // After a failed parse the type and the 16 bytes from kLen on must still be the caller's
      // defaults, with no half-read numbers among them.
      EXPECT_EQ(0, memcmp(parsed.bytes + FileEntry::kFileType, expected.bytes + FileEntry::kFileType, 1));
      EXPECT_EQ(0, memcmp(parsed.bytes + FileEntry::kLen, expected.bytes + FileEntry::kLen, 16)) << c.text;
    }
    EXPECT_EQ(parsed.Name(), c.name) << c.text;
  }
}

// Literal digits beside a number are read as the pattern says: the last six
// numbers of the name would be the wrong ones.
TEST(ParseFileHostName, NamesFollowTheirPatternWhateverItsLiterals) {
  // In the first pattern the hexadecimal text ends in 129A9, where the final 9 is a literal.
  // Reading the last two digits as the attribute would give A9 instead of 9A, so the parser has to
  // follow the pattern.
  const Fields fields = {7, 0x1234, 0xABCD, 0x0001, 0xF00F, 0x12, 0x9A};
  struct Case {
    std::string pattern;
    bool decimal;
    std::string parameters;  // what the name ends with
  } cases[] = {
      {"<len>1<start>F<vars><body><flag><attr>9", false, "12341ABCDF0001F00F129A9"},
      {"<len>1<start>F<vars><body><flag><attr>9", true, "04660143981F00001614550181549"},
      {"v2 <len>-<start>-<vars>-<body>-<flag>-<attr> 2024", false, "v2 1234-ABCD-0001-F00F-12-9A 2024"},
      {"[<len> <start> <vars> <body> <flag> <attr>]", false, "[1234 ABCD 0001 F00F 12 9A]"},
      {"<len> <start> <vars> <body> <flag> <attr>[5]", false, "1234 ABCD 0001 F00F 12 9A[5]"},
      {"<len> <start> <vars> <body> <flag> <attr>   ", false, "1234 ABCD 0001 F00F 12 9A   "},
  };
  for (const Case& c : cases) {
    FileNamingMode naming = Naming(c.pattern, c.decimal, 1);
    std::string name = HostName(Entry("GAME", fields), naming);
    ASSERT_EQ(name.substr(name.size() - c.parameters.size()), c.parameters) << c.pattern;
    std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);  // as Windows stores it
    // Each name is read in four forms: with and without its final spaces, and with and without a
    // duplicate mark. The pattern that itself ends in [5] makes sure a literal bracket isn't
    // mistaken for that mark.
    for (const std::string& form : {name, name + "[2]", trimmed, trimmed + "[12]"}) {
      Entry parsed = Defaults();
      EXPECT_TRUE(ParseFileHostName(form.data(), form.size(), parsed.bytes, naming)) << form;
      ExpectFields(parsed.bytes, fields);
      EXPECT_EQ(parsed.Name(), "GAME      ") << form;
    }
  }
}

// Compiling turns the six placeholders into the bytes 1 to 6 and copies literal characters
// unchanged. That works because control characters are refused as literals, so such a byte in the
// result can't mean anything else.
TEST(CompilePattern, AcceptsEachPlaceholderOnceInOrder) {
  char out[kCompiledPatternSize];
  ASSERT_TRUE(CompilePattern(" x<len>-<start><vars><body> <flag>_<attr>!", out));
  EXPECT_STREQ(out, " x\x01-\x02\x03\x04 \x05_\x06!");

  // The rejected cases cover wrong order, a missing, repeated or lower/upper-case changed
  // placeholder, and literals outside 0x20 to 0x7E. A dot is refused too, since the dot separates
  // name and type.
  const std::string tail = "<len><start><vars><body><flag><attr>";  // 36 characters
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {tail, true},
      {"", false},
      {std::string(163, ' ') + tail, true},   // 199 characters
      {std::string(164, ' ') + tail, false},  // 200 characters
      {"<start><len><vars><body><flag><attr>", false},
      {"<len><start><vars><body><attr><flag>", false},
      {"<len><start><vars><body><flag>", false},
      {tail + "<attr>", false},
      {"<LEN><start><vars><body><flag><attr>", false},
      {"<len> . <start><vars><body><flag><attr>", false},
      {"<len>~<start>{<vars>}<body>'<flag>`<attr>", true},
      {"<len>\x7F<start><vars><body><flag><attr>", false},
      {"<len>\t<start><vars><body><flag><attr>", false},
      {"<len>\x80<start><vars><body><flag><attr>", false},
  };
  for (const Case& c : cases) {
    // The fill with z shows that a refused pattern leaves an empty string in the output, not
    // merely old contents.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(CompilePattern(c.text.c_str(), out), c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(out[0], 0);
    }
  }
  // These nine characters can't occur in a Windows file name, so a pattern holding one would make
  // names that can't be created.
  for (char c : std::string("\"<>|\\/?*:")) {
    std::string text = "<len>" + std::string(1, c) + "<start><vars><body><flag><attr>";
    EXPECT_FALSE(CompilePattern(text.c_str(), out)) << text;
  }
  // A text of 200 characters without a NUL is refused without reading past it.
  std::string full(kPatternTextSize, ' ');
  EXPECT_FALSE(CompilePattern(full.data(), out));
}

// The third argument is the digit count, with 14 as the largest accepted. At 15 the two bases
// report different texts, and the length of 28, twice 14, shows that a refused call appends
// nothing.
TEST(AppendNumber, FixedWidthsAndTheInternalLimit) {
  String out;
  ASSERT_TRUE(AppendNumber(out, 0xABCDEF, 14, false).ok());
  ASSERT_TRUE(AppendNumber(out, 42, 14, true).ok());
  EXPECT_EQ(std::string(out.CStr()), "00000000ABCDEF00000000000042");
  Status decimal = AppendNumber(out, 1, 15, true);
  Status hex = AppendNumber(out, 1, 15, false);
  EXPECT_TRUE(decimal.failed() && (decimal.flags & StatusShow));
  EXPECT_STREQ(decimal.text(), "Error s091");
  EXPECT_STREQ(hex.text(), "Error s092");
  EXPECT_EQ(out.Length(), 28u);
}

// A pattern with random literal text: any character a pattern may hold, the
// digits of both bases and a final "]" included, since a user may save such a
// pattern and the names made under it must read back.
std::string RandomPattern(std::mt19937& random) {
  // The alphabet is built once, on the first call. It leaves out the dot and the escaped
  // characters, which a pattern may not contain; as < is among them, random text can't form a
  // placeholder by chance.
  static const std::string alphabet = [] {
    std::string chars;
    for (int c = 0x20; c <= 0x7E; ++c) {
      if (c == '.' || EscapeSet::Contains(static_cast<uint8_t>(c))) continue;
      chars += static_cast<char>(c);
    }
    return chars + "0123456789ABCDEF[]";  // made frequent: they look like the form's own parts
  }();
  static const char* const kPlaceholders[] = {"<len>", "<start>", "<vars>", "<body>", "<flag>", "<attr>"};
  auto literal = [&](int longest) {
    std::string text;
    int n = std::uniform_int_distribution<int>(0, longest)(random);
    for (int k = 0; k < n; ++k) text += alphabet[random() % alphabet.size()];
    return text;
  };
  // An ordinary pattern has at most 102 characters and fits at once. A lengthy one can reach 250,
  // so it is drawn again until it is below the limit. This gives patterns close to the limit
  // without cutting a placeholder in two.
  for (;;) {
    bool lengthy = random() % 8 == 0;
    std::string pattern(std::uniform_int_distribution<int>(0, lengthy ? 120 : 40)(random), ' ');
    pattern += literal(lengthy ? 30 : 4);
    for (const char* p : kPlaceholders) pattern += p + literal(lengthy ? 10 : 3);
    // A closing number in brackets looks just like the mark for duplicate names, which is the
    // hardest ending for the parser.
    if (random() % 6 == 0) pattern += "[" + std::to_string(random() % 100) + "]";
    if (pattern.size() < kPatternTextSize) return pattern;
  }
}

TEST(HostNameProperty, EveryProducedNameParsesBackToItsFields) {
  // The fixed seed makes a failure repeatable with the same library.
  std::mt19937 random(20240601);
  // Name bytes: any byte, with the ones that matter to the form made frequent.
  const std::string special = " .#[]0123456789\x7F\x80\xFF:*";
  const char* const devices[] = {"CON", "prn", "Aux", "nul", "COM7", "lpt1"};
  int checked = 0;
  for (int round = 0; round < 20000; ++round) {
    // Two rounds in ten use the built-in patterns, the rest a random one.
    std::string pattern = round % 10 == 0 ? kPattern1 : round % 10 == 1 ? kPattern2 : RandomPattern(random);
    bool decimal = random() % 2 == 0;
    // Values 0 to 4 include two that are no mode of their own and act as 1.
    uint32_t gap = static_cast<uint32_t>(random() % 5);
    FileNamingMode naming = Naming(pattern, decimal, gap);

    Entry entry("", {0, 0, 0, 0, 0, 0, 0});
    for (uint8_t& b : entry.bytes) b = static_cast<uint8_t>(random());
    // Bits 4 and 5 stay random while the rest is forced to a live status, so the host name carries
    // no deletion mark.
    entry.bytes[FileEntry::kStatus] = (entry.bytes[FileEntry::kStatus] & 0x30) | 0x80;  // live
    uint8_t* name = entry.bytes + FileEntry::kFileName;
    for (int k = 0; k < 10; ++k) {
      // About a quarter of the name bytes come from the special set and a quarter are lower-case
      // letters; the other half keep their random value, control bytes and NUL included.
      uint32_t pick = random() % 4;
      if (pick == 0) name[k] = static_cast<uint8_t>(special[random() % special.size()]);
      if (pick == 1) name[k] = static_cast<uint8_t>('a' + random() % 26);
    }
    if (random() % 10 == 0) {
      const char* device = devices[random() % 6];
      memset(name, ' ', 10);
      memcpy(name, device, strlen(device));
    }
    // The start is at most 7 and the length at most 3, so the blanks end within the ten name
    // bytes. They create inner and trailing spaces, which trimming and padding must restore.
    if (random() % 4 == 0) memset(name + random() % 8, ' ', 1 + random() % 3);

    std::string host = HostName(entry, naming);
    // Windows drops the spaces that end a file name.
    if (random() % 3 == 0)
      while (!host.empty() && host.back() == ' ') host.pop_back();
    // The directory view adds "[n]" to duplicate names.
    if (random() % 5 == 0) host += "[" + std::to_string(2 + random() % 50) + "]";

    // The second copy keeps the state before parsing, for the checks on bytes the parser must
    // leave alone.
    Entry parsed = Defaults();
    Entry before = parsed;
    // The pattern is printed with the name, as a failing name can't be understood without it. The
    // assertion ends the test at the first failure.
    ASSERT_TRUE(ParseFileHostName(host.data(), host.size(), parsed.bytes, naming)) << host << "\npattern: " << pattern;
    ASSERT_EQ(0, memcmp(parsed.bytes + FileEntry::kFileName, name, 10)) << host;
    ASSERT_EQ(parsed.bytes[FileEntry::kFileType], entry.bytes[FileEntry::kFileType]) << host;
    // Eight bytes from kLen on cover the four 16-bit numbers in one comparison.
    ASSERT_EQ(0, memcmp(parsed.bytes + FileEntry::kLen, entry.bytes + FileEntry::kLen, 8)) << host;
    ASSERT_EQ(parsed.bytes[FileEntry::kFlag], entry.bytes[FileEntry::kFlag]) << host;
    ASSERT_EQ(parsed.bytes[FileEntry::kAttr], entry.bytes[FileEntry::kAttr]) << host;
    // Nothing outside the name, the type and the six fields changes.
    ASSERT_EQ(0, memcmp(parsed.bytes, before.bytes, FileEntry::kFileType));
    ASSERT_EQ(0, memcmp(parsed.bytes + FileEntry::kDataLength, before.bytes + FileEntry::kDataLength, 4));
    ASSERT_EQ(0, memcmp(parsed.bytes + FileEntry::kFirstSector, before.bytes + FileEntry::kFirstSector, 2));
    ++checked;
  }
  EXPECT_EQ(checked, 20000);
}

}  // namespace
