// What a file is: each naming form, the content rules, and what is declined.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/trdos_file.h"
#include "tests/unit/vidok_fixture.h"
#include "vidok_wlx/listing.h"
#include "vidok_wlx/recognise.h"

namespace {

using namespace vidok_fixture;
using vidok::FileKind;

// Initialised in order of declaration: kProgram joins the two above it, and the sizes and the
// expectations further down are computed from these. Moving one above what it uses would build it
// from empty bytes.
const Bytes kLines = Cat({Line(10, Cat({{0xF5}, Text("\"x\"")})), Line(20, Cat({{0xEC}, Int(10)}))});
const Bytes kVariables = {0x61, 0, 0, 5, 0, 0};
const Bytes kProgram = Cat({kLines, kVariables});
const uint32_t kLinesSize = uint32_t(kLines.size()), kProgramSize = uint32_t(kProgram.size());

Bytes Trailer(int line) { return {0x80, 0xAA, uint8_t(line), uint8_t(line >> 8)}; }

// For type B the start field carries the length of lines and variables together and the length
// field that of the lines alone; for type C they are address and size. Nothing here checks them
// against the body, so cases can pass lengths that do not fit.
Bytes Hobeta(char type, uint16_t start, uint16_t length, Bytes body) {
  // Rounds up to whole sectors: 300 bytes take 2 and 6912 take exactly 27. The count is stored in
  // one byte of the header, so a body must stay within 255 sectors.
  uint32_t sectors = uint32_t(body.size() + 255) / 256;
  body.resize(sectors * 256, 0);
  Bytes header = {'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', uint8_t(type), 0, 0, 0, 0, 0, uint8_t(sectors), 0, 0};
  PutU16(header.data() + 9, start);
  PutU16(header.data() + 11, length);
  // Has to come last, because the checksum is computed from the header with start and length
  // already filled in.
  PutU16(header.data() + 15, trdos::hobetaChecksum(header.data()));
  return Cat({header, body});
}

// Packs two 16-bit numbers in the roles they have in a Hobeta header: total and lines length for a
// program, address and length for code. Stamp(16384, 6912) encodes 0x1B004000. A low value above
// 65535 would spill into the high one.
uint64_t Stamp(uint32_t low, uint32_t high) { return trdos::encodeStamp(low | high << 16); }

// The length covers lines and variables, programLength the lines alone. The last two fields are
// compared for programs only, so screens carry 0 and -1 there as fillers.
struct Expect {
  FileKind kind;
  uint32_t offset, length, programLength;
  int32_t autostart;
};

void Check(const char* what, const std::string& name, const Bytes& bytes, uint64_t time, Expect e,
           const char* rule = nullptr) {
  // The name goes in with its size, so one that holds a NUL arrives whole.
  vidok::Recognition r = vidok::Recognise(name.data(), name.size(), bytes.data(), bytes.size(), time);
  EXPECT_EQ(int(r.kind), int(e.kind)) << what << " (" << (r.rule ? r.rule : "") << ")";
  // Compared before the early return, so a rule can be checked for declined files too.
  if (rule != nullptr) {
    EXPECT_STREQ(r.rule, rule) << what;
  }
  // Nothing declined has a range to compare, and after a wrong kind the remaining fields would
  // only add failures that follow from the first.
  if (e.kind == FileKind::None || r.kind != e.kind) return;
  EXPECT_EQ(r.offset, e.offset) << what;
  EXPECT_EQ(r.length, e.length) << what;
  if (e.kind == FileKind::Program) {
    EXPECT_EQ(r.programLength, e.programLength) << what;
    EXPECT_EQ(r.autostart, e.autostart) << what;
  }
}

const Expect kNone = {FileKind::None, 0, 0, 0, -1};
// The -1 means that content alone gives no autostart line; a case expecting one needs a trailer or
// a name that holds it.
const Expect kWholeProgram = {FileKind::Program, 0, kProgramSize, kLinesSize, -1};
// 6144 bytes of bitmap and 768 of attributes.
const Expect kScreenAt0 = {FileKind::Screen, 0, 6912, 0, -1};

TEST(VidokRecognise, HobetaFiles) {
  // Offset 17 skips the header. The autostart comes from the trailer behind the program, since the
  // header has no field for it.
  Check("program", "GAME.$B", Hobeta('B', uint16_t(kProgramSize), uint16_t(kLinesSize), Cat({kProgram, Trailer(20)})),
        0, {FileKind::Program, 17, kProgramSize, kLinesSize, 20}, "hobeta header");
  Check("program without autostart", "dir/GAME.$B", Hobeta('B', uint16_t(kProgramSize), uint16_t(kLinesSize),
        Cat({kProgram, Trailer(0)})), 0, {FileKind::Program, 17, kProgramSize, kLinesSize, -1});
  // Without a trailer the bytes after the program are the sector's zero padding, which must not be
  // taken for an autostart line.
  Check(".hob name", "game.hob", Hobeta('B', uint16_t(kProgramSize), uint16_t(kLinesSize), kProgram), 0,
        {FileKind::Program, 17, kProgramSize, kLinesSize, -1});
  Check("screen", "SCREEN.$C", Hobeta('C', 16384, 6912, Bytes(6912, 0x55)), 0, {FileKind::Screen, 17, 6912, 0, -1});
  // The size alone makes this a screen, although its address is not that of the display at 16384.
  Check("6912 bytes anywhere", "SCREEN.$c", Hobeta('C', 32768, 6912, Bytes(6912)), 0, {FileKind::Screen, 17, 6912, 0, -1});
  Check("bitmap", "PIC.$C", Hobeta('C', 16384, 6144, Bytes(6144)), 0, {FileKind::Screen, 17, 6144, 0, -1});
  Check("other code", "CODE.$C", Hobeta('C', 32768, 300, Bytes(300)), 0, kNone);
  // Start is the total length for a program, and 5000 bytes are more than the padded body holds.
  Check("lengths that do not fit", "GAME.$B", Hobeta('B', 5000, 10, kProgram), 0, kNone);
  Bytes bad = Hobeta('B', uint16_t(kProgramSize), uint16_t(kLinesSize), kProgram);
  // Flips one bit of the stored checksum and leaves the rest valid. The content rule cannot step
  // in either: the file begins with "GA", which as a line number is 18241, above 9999.
  bad[15] ^= 1;
  Check("checksum wrong", "GAME.$B", bad, 0, kNone);
}

TEST(VidokRecognise, ParvelFormNames) {
  Bytes program = Cat({kProgram});
  char name[200];
  snprintf(name, sizeof name, "GAME.0%31s%04X 000A %04X 0000 FF 00", "", kProgramSize, kLinesSize);
  Check("program, pattern 1", name, program, 0, {FileKind::Program, 0, kProgramSize, kLinesSize, 10}, "Parvel-form name");
  // STA=32768 is no possible line number, so no autostart is expected. The [2] after the name
  // marks a duplicate and must not stop the pattern from matching.
  snprintf(name, sizeof name, "GAME.0 LEN=%05u STA=32768 VAR=%05u BOD=00000 FLA=255 ATT=000[2]", kProgramSize,
           kLinesSize);
  Check("program, pattern 2, decimal, duplicate", name, program, 0, {FileKind::Program, 0, kProgramSize, kLinesSize, -1});
  // 1B00 is 6912 and 4000 is 16384, the size and address of a full screen; 1800 in the next case
  // is the bitmap's 6144.
  Check("screen", "SCREEN.3 1B00 4000 8000 0000 FF 00", Bytes(6912), 0, kScreenAt0);
  Check("bitmap", "PIC.3 1800 4000 8000 0000 FF 00", Bytes(6144), 0, {FileKind::Screen, 0, 6144, 0, -1});
  Check("other code", "CODE.3 0100 8000 8000 0000 FF 00", Bytes(256), 0, kNone);
  Check("number array", "A.1 0010 8000 8000 0000 FF 00", Bytes(16), 0, kNone);
  // Numbers that do not fit the file are no such name; the bytes decide.
  Check("lengths beyond the file", "GAME.0 FFFF 000A FFFF 0000 FF 00", program, 0, kWholeProgram, "content");
}

TEST(VidokRecognise, TrdosNames) {
  Bytes withTrailer = Cat({kProgram, Trailer(10)});
  Check("program and stamp", "000!   GAME.B", withTrailer, Stamp(kProgramSize, kLinesSize),
        {FileKind::Program, 0, kProgramSize, kLinesSize, 10}, "TR-DOS name and time stamp");
  // The trailer shows where the program ends but not where its lines do, so the split is left for
  // the lister to find.
  Check("program, no stamp, trailer", "GAME.B", withTrailer, 0,
        {FileKind::Program, 0, kProgramSize, vidok::kLinesUntilVariables, 10}, "TR-DOS name");
  // With neither stamp nor trailer the name is only a hint, and the bytes must read as a program.
  // That reading also finds where the lines end.
  Check("program, no stamp, content", "GAME.B[3]", kProgram, 0, kWholeProgram, "TR-DOS name and content");
  // The stamp claims 100 bytes more than the file has, so it is set aside and the content decides.
  Check("stamp that does not fit", "GAME.B", kProgram, Stamp(kProgramSize + 100, 2), kWholeProgram);
  Check("program named so, bytes no program", "GAME.B", Text("hello"), 0, kNone);
  // The stamp's length picks the first 6912 of the file's 7000 bytes.
  Check("screen by stamp", "SCR.C", Bytes(7000), Stamp(16384, 6912), kScreenAt0, "TR-DOS name and time stamp");
  Check("screen by size", "SCR.C", Bytes(6912), 0, kScreenAt0, "TR-DOS name");
  Check("other code", "CODE.C", Bytes(7000), Stamp(32768, 7000), kNone);
  Check("lower case is no TR-DOS name", "main.c", Bytes(6912), 0, kNone);
}

TEST(VidokRecognise, ScreenNamesAndHeaderlessBlocks) {
  Check(".scr", "loading.scr", Bytes(6912), 0, kScreenAt0, ".scr name");
  Check(".SCR, longer", "LOADING.SCR", Bytes(7000), 0, kScreenAt0);
  // 6500 bytes are too few for a full screen but enough for the bitmap, so the length drops to
  // 6144 and the partial attributes are ignored.
  Check(".scr bitmap", "x.scr", Bytes(6500), 0, {FileKind::Screen, 0, 6144, 0, -1});
  Check(".scr too short", "x.scr", Bytes(100), 0, kNone);
  Check("headerless", "headerless03", Bytes(6912), 0, kScreenAt0, "headerless block");
  // A name like data03 is too common to decide alone: the marker in the time stamp makes the
  // difference, as the next case shows.
  Check("data with the marker", "003!   data03", Bytes(6912), trdos::kHeaderlessMarker, kScreenAt0);
  Check("data without it", "data03", Bytes(6912), 0, kNone);
  // One byte too many is enough to decline here, while a .scr name accepts a longer file.
  Check("headerless, other size", "headerless1", Bytes(6913), 0, kNone);
}

TEST(VidokRecognise, ByContent) {
  Check("lines alone", "prog.bin", kLines, 0, {FileKind::Program, 0, kLinesSize, kLinesSize, -1}, "content");
  Check("lines and variables", "x", kProgram, 0, kWholeProgram, "content");
  Check("TR-DOS trailer", "x", Cat({kProgram, Trailer(20)}), 0, {FileKind::Program, 0, kProgramSize, kLinesSize, 20});
  // A lone 0x80 belongs to the variables area and counts in the length, hence the added 1, whereas
  // the four-byte trailer in the case before is left out.
  Check("end mark", "x", Cat({kProgram, {0x80}}), 0, {FileKind::Program, 0, kProgramSize + 1, kLinesSize, -1});
  // Each entry breaks one condition of the content rule. Plain text fails at once: its first
  // characters "10" are the bytes 0x31 0x30, line number 12592.
  struct Decline {
    const char* what;
    Bytes bytes;
  } declines[] = {
      {"empty", {}},
      {"text", Text("10 PRINT \"hello\"\n")},
      {"line numbers falling", Cat({Line(20, {0xFB}), Line(10, {0xFB})})},
      {"line 10000", Line(10000, {0xFB})},
      {"a line without statement", Line(10, Text("a=1"))},
      {"empty line", Line(10, {})},
      {"lines then bytes", Cat({kLines, {0x05, 1, 2}})},
      {"line cut short", Bytes(kLines.begin(), kLines.end() - 1)},
      {"variables cut short", Bytes(kProgram.begin(), kProgram.end() - 1)},
  };
  // This name fits no naming rule and the time is 0, so the bytes alone decide.
  for (const Decline& d : declines) Check(d.what, "file.bin", d.bytes, 0, kNone);
  // The explicit size 8 keeps the NUL and the x; built from the literal alone the string would end
  // at GAME.B.
  std::string withNul = std::string("GAME.B\0x", 8);
  // The rule is what tells the outcomes apart: the plain name GAME.B finds the same program but
  // reports "TR-DOS name and content".
  Check("a name holding NUL is not read", withNul, kProgram, 0, kWholeProgram, "content");
}

TEST(VidokRecognise, ListingOfWhatWasRecognised) {
  Bytes file = Hobeta('B', uint16_t(kProgramSize), uint16_t(kLinesSize), Cat({kProgram, Trailer(20)}));
  vidok::Recognition r = vidok::Recognise("GAME.$B", 7, file.data(), file.size(), 0);
  String out;
  // The whole file is passed, header included; the recognition's offset and lengths select the
  // program within it.
  ASSERT_TRUE(vidok::AppendProgramListing(out, r, file.data(), file.size()).ok());
  EXPECT_EQ(Str(out), "# Autostart: line 20\n  10 PRINT \"x\"\n  20 GO TO 10\n# Variables:\n# a = 5\n");
  // Only the kind is set, which must be enough for the call to fail instead of listing the file's
  // bytes as BASIC.
  vidok::Recognition screen;
  screen.kind = FileKind::Screen;
  EXPECT_TRUE(vidok::AppendProgramListing(out, screen, file.data(), file.size()).failed());
}

}  // namespace
