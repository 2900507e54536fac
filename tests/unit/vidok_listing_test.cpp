// The listing of BASIC programs: keywords, the escapes that zmakebas reads
// back into the same bytes, damaged programs, the autostart line and the
// variables around it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/unit/vidok_fixture.h"
#include "vidok_wlx/listing.h"

namespace {

using namespace vidok_fixture;

// Any damage in the program is expected to come back as text inside the listing, so even the
// damaged cases below must leave the status ok. EXPECT rather than ASSERT lets a failed call still
// return the text it wrote, which the caller then compares. By default the lister has to find the
// end of the lines itself and no autostart line is given.
std::string Listing(const Bytes& program, uint32_t programLength = vidok::kLinesUntilVariables,
                    int32_t autostart = vidok::kNoAutostart) {
  String out;
  Status made = vidok::AppendListing(out, program.data(), uint32_t(program.size()), programLength, autostart);
  EXPECT_TRUE(made.ok());
  return Str(out);
}

// Tokens that the cases use by name; a few others appear as plain hex, such as 0xC9 for <> and
// 0xE2 for STOP.
const uint8_t PRINT = 0xF5, LET = 0xF1, REM = 0xEA, GOTO = 0xEC, IF = 0xFA, THEN = 0xCB, PI = 0xA7, NOT = 0xC3,
              BORDER = 0xE7, PAPER = 0xDA, LOAD = 0xEF, CODE = 0xAF, TO = 0xCC, FOR = 0xEB;

// The 48K keywords in token order, 0xA5 to 0xFF.
const char kKeywords[] =
    "RND INKEY$ PI FN POINT SCREEN$ ATTR AT TAB VAL$ CODE VAL LEN SIN COS TAN ASN ACS ATN LN EXP INT SQR SGN ABS "
    "PEEK IN USR STR$ CHR$ NOT BIN OR AND <= >= <> LINE THEN TO STEP DEF_FN CAT FORMAT MOVE ERASE OPEN_# CLOSE_# "
    "MERGE VERIFY BEEP CIRCLE INK PAPER FLASH BRIGHT INVERSE OVER OUT LPRINT LLIST STOP READ DATA RESTORE NEW "
    "BORDER CONTINUE DIM REM FOR GO_TO GO_SUB INPUT LOAD LIST LET PAUSE NEXT POKE PRINT PLOT RUN SAVE RANDOMIZE IF "
    "CLS DRAW CLEAR RETURN COPY";

// Words are split at spaces, so an underscore stands for the space inside a keyword: DEF_FN is
// compared as "DEF FN". Position in the list alone gives the token, so a word left out or added
// would shift every later comparison.
TEST(VidokListing, EveryTokenIsItsKeyword) {
  std::istringstream words(kKeywords);
  std::string word;
  int token = 0xA5;
  for (; words >> word; ++token) {
    for (char& c : word)
      if (c == '_') c = ' ';
    // The line number is padded to four columns, hence three spaces before the 1. The token is the
    // whole text of the line, so no neighbour can change its spacing.
    EXPECT_EQ(Listing(Line(1, {uint8_t(token)})), "   1 " + word + "\n") << std::hex << token;
  }
  // Proves that the list held exactly 91 words, 0xA5 to 0xFF; without it a list cut short would
  // pass unnoticed.
  EXPECT_EQ(token, 0x100);
}

// Each line's bytes and the text that zmakebas turns back into them.
TEST(VidokListing, LinesAndTheirEscapes) {
  // Digits followed by their hidden number print bare and the hidden bytes are dropped. Digits
  // without one become codes: a lone 7 gives \{55}. In a12 the first digit stays, since it follows
  // a letter, and the second becomes \{50}. Letters are coded only where the plain name would be
  // read as a keyword, so pi is written \{112}i.
  struct Case {
    const char* what;
    // Only the bytes between the line's length field and its ENTER; Line adds the rest.
    Bytes text;
    const char* listed;
  } cases[] = {
      {"string", Cat({{PRINT}, Text("\"Hello, world\"")}), "PRINT \"Hello, world\""},
      {"hidden number left out", Cat({{GOTO}, Int(10)}), "GO TO 10"},
      {"spacing as the ROM lists",
       Cat({{BORDER, NOT, PI}, Text(":"), {PAPER, NOT, PI}, Text(":"), {LOAD}, Text("\"\""), {CODE}}),
       "BORDER NOT PI: PAPER NOT PI: LOAD \"\"CODE"},
      {"operators between names", Cat({{IF}, Text("a"), {0xC9}, Text("b"), {THEN}, {LET}, Text("a=a+"), Int(1)}),
       "IF a<>b THEN LET a=a+1"},
      {"FOR loop", Cat({{FOR}, Text("i="), Int(1), {TO}, Int(5)}), "FOR i=1 TO 5"},
      {"digits of a name after a digit", Cat({{LET}, Text("a12="), Int(5)}), "LET a1\\{50}=5"},
      {"digit without hidden number", Cat({{PRINT}, Text("7")}), "PRINT \\{55}"},
      {"a name zmakebas reads as PI", Cat({{LET}, Text("pi="), Int(1)}), "LET \\{112}i=1"},
      {"a name holding rem", Cat({{LET}, Text("premium="), Int(2)}), "LET \\{112}\\{114}emium=2"},
      {"a name that begins GO TO", Cat({{LET}, Text("go="), Int(3)}), "LET \\{103}o=3"},
      {"stored space", Cat({{PRINT}, Text("a; b")}), "PRINT a;\\{32}b"},
      {"< and = apart", Cat({{IF}, Text("a<=b")}), "IF a< =b"},
      {"colour codes in a string", Cat({{PRINT}, Text("\""), {0x10, 2, 0x11, 6}, Text("x\"")}),
       "PRINT \"\\{16}\\{2}\\{17}\\{6}x\""},
      {"AT whose operand is a quote", Cat({{PRINT}, Text("\""), {0x16, 0x22, 5}, Text("ab\"")}),
       "PRINT \"\\{22}\\{34}\\{5}ab\""},
      {"colour codes in program text", Cat({{0x10, 0x00, 0x11, 0x07, PRINT}, Text("\"x\"")}),
       "\\{16}\\{0}\\{17}\\{7} PRINT \"x\""},
      {"UDGs, block graphics, (c), pound", Cat({{PRINT}, Text("\""), {0x90, 0xA4, 0x80, 0x8F, 0x87, 0x8C, 0x7F, 0x60},
                                                Text("\"")}),
       "PRINT \"\\a\\u\\  \\::\\':\\..\\*`\""},
      {"token and backslash in a string", Cat({{PRINT}, Text("\""), {PRINT}, Text("\\\"")}),
       "PRINT \"\\{245}\\\\\""},
      {"REM keeps its spaces and bytes", Cat({{REM}, Text("  go to"), {0x0E, 0xC9, 0x0D}}),
       "REM   go to\\{14}\\{201}\\{13}"},
      {"backslash ends the line", Cat({{REM}, Text("a\\")}), "REM a\\{92}"},
      {"number mark without its five bytes", Cat({{PRINT}, Text("1"), {0x0E, 0, 0}}),
       "PRINT \\{49}\\{14}\\{0}\\{0}"},
  };
  // The number column and the newline are added here, so the table holds just the text after "  10
  // ".
  for (const Case& c : cases) EXPECT_EQ(Listing(Line(10, c.text)), std::string("  10 ") + c.listed + "\n") << c.what;
}

TEST(VidokListing, AutostartAboveAndVariablesBelow) {
  // 9999 is the largest line number BASIC accepts and fills all four columns, so no padding
  // precedes it.
  Bytes program = Cat({Line(10, Cat({{PRINT}, Text("a")})), Line(9999, {0xE2})});
  // One variable in small-integer form: 0x61 names a, then come exponent 0, sign 0, the value 7
  // with its low byte first, and a closing 0.
  Bytes variables = {0x61, 0, 0, 7, 0, 0};
  // Here the caller gives the length of the lines, so the variables start at that byte. The call
  // after it leaves the length out: 0x61 as the high byte of a line number would mean at least
  // 24832, above 9999, so the lines must have ended.
  EXPECT_EQ(Listing(Cat({program, variables}), uint32_t(program.size()), 10),
            "# Autostart: line 10\n"
            "  10 PRINT a\n"
            "9999 STOP\n"
            "# Variables:\n"
            "# a = 7\n");
  // Read from the bytes alone, the variables begin where a line number cannot.
  EXPECT_EQ(Listing(Cat({program, variables})), "  10 PRINT a\n9999 STOP\n# Variables:\n# a = 7\n");
}

TEST(VidokListing, DamagedProgramsShowWhatReads) {
  // Six bytes long: two of number, two of length, the CLS token and ENTER. Damage placed after it
  // is therefore reported at byte 6, and its own line must still be listed.
  Bytes good = Line(10, {0xFB});
  struct Case {
    const char* what;
    Bytes program;
    // Matters in the last case: 12 claims six bytes of line and six of variable as lines, so 0x61
    // is reported as damage. With the length left open the same bytes would be listed as a
    // variable.
    uint32_t programLength;
    const char* listed;
  } cases[] = {
      {"line longer than the program", Cat({good, {0, 20, 50, 0, PRINT, '"', 'a'}}), vidok::kLinesUntilVariables,
       "  10 CLS\n  20 PRINT \"a\n# Damaged: line 20 claims 50 bytes, 3 remain\n"},
      {"line without ENTER", Cat({good, {0, 30, 2, 0, PRINT, 'x'}}), vidok::kLinesUntilVariables,
       "  10 CLS\n  30 PRINT x\n# Damaged: line 30 does not end with ENTER\n"},
      {"empty line", Cat({good, {0, 30, 0, 0}}), vidok::kLinesUntilVariables,
       "  10 CLS\n  30 \n# Damaged: line 30 does not end with ENTER\n"},
      {"header cut short", Cat({good, {0, 40}}), vidok::kLinesUntilVariables,
       "  10 CLS\n# Damaged: 2 bytes at byte 6 make no line\n"},
      {"variable inside the lines", Cat({good, {0x61, 0, 0, 1, 0, 0}}), 12,
       "  10 CLS\n# Damaged: byte 97 at byte 6 starts no line\n"},
  };
  // What could be read of a broken line stays in the listing, and the damage note follows on its
  // own row. The line claiming 50 bytes shows its 3 remaining ones first.
  for (const Case& c : cases) EXPECT_EQ(Listing(c.program, c.programLength), c.listed) << c.what;
}

// Every byte writes a bounded amount of text: the worst, a code per byte.
TEST(VidokListing, TextStaysWithinAConstantOfTheBytes) {
  // REM makes the lister write tokens as codes instead of keywords, which gives six characters for
  // one byte, as in \{165}.
  Bytes text = {REM};
  // The remainder by 91 runs through all the tokens from 0xA5 to 0xFF again and again.
  for (int k = 0; k < 40000; ++k) text.push_back(uint8_t(0xA5 + k % 91));
  Bytes program = Line(1, text);
  std::string listed = Listing(program);
  // Eight per byte is a ceiling, not the exact size: six for each code, with room left for the
  // line number and REM.
  EXPECT_LE(listed.size(), program.size() * 8);
  // Nine characters of "   1 REM " and two codes of six make the 21 compared.
  EXPECT_EQ(listed.substr(0, 21), "   1 REM \\{165}\\{166}");

  // Long runs of letters holding "rem" and of digits without hidden numbers
  // are written in one pass too.
  Bytes letters = {0xF1};
  // 60000 letters stay below 65535, the most that the two-byte length of a line can state.
  for (int k = 0; k < 20000; ++k) letters.insert(letters.end(), {'r', 'e', 'm'});
  std::string run = Listing(Line(2, letters));
  // The last rem becomes \{114}em, eight characters, and the newline makes nine. Only the r is
  // coded, which is enough to break the keyword.
  EXPECT_EQ(run.substr(run.size() - 9), "\\{114}em\n");
  EXPECT_LE(run.size(), letters.size() * 8);
  Bytes digits = {0xF5};
  digits.insert(digits.end(), 40000, '7');
  run = Listing(Line(3, digits));
  // Five characters for "   3 ", six for "PRINT ", five for each coded digit and one newline:
  // 200012 in all.
  EXPECT_EQ(run.size(), 5 + 6 + 40000 * 5 + 1u);  // "\\{55}" each
}

TEST(VidokListing, ScanTellsCleanPrograms) {
  // The digits after GO TO carry no hidden number, and the scan must still call the program
  // undamaged: it judges line structure, not whether the text lists neatly.
  Bytes program = Cat({Line(10, {0xFB}), Line(20, {GOTO, '1', '0'})});
  vidok::LineScan scan = vidok::ScanLines(program.data(), uint32_t(program.size()));
  EXPECT_EQ(scan.lines, 2u);
  EXPECT_EQ(scan.end, program.size());
  EXPECT_TRUE(scan.ordered && scan.statementsFirst && !scan.damaged);
  EXPECT_EQ(scan.largestNumber, 20u);

  Bytes backwards = Cat({Line(20, {0xFB}), Line(10, {0xFB}), Line(5, {'a'})});
  scan = vidok::ScanLines(backwards.data(), uint32_t(backwards.size()));
  EXPECT_FALSE(scan.ordered);
  EXPECT_FALSE(scan.statementsFirst);

  Bytes cut = Line(10, {0xFB});
  // Dropping ENTER leaves the length field claiming one byte more than remains.
  cut.pop_back();
  EXPECT_TRUE(vidok::ScanLines(cut.data(), uint32_t(cut.size())).damaged);
}

}  // namespace
