// The Gostra plug-in's reading of tapes against an independent reader, the
// tzxlist of Debian's fuse-emulator-utils, run from here as the Unix program it
// is. Both must agree on every block: its length, whether it is a header, the
// 17 bytes of a header, the data block's checksum verdict, and (through the
// block's playing time, which tzxlist prints) the flag byte's class and the
// bytes the block spans.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/tap_builder.h"
#include "tests/integration/gostra_outside.h"
#include "tests/integration/support.h"

namespace {

using fixtures::Bytes;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

using gostra_it::Block;
using gostra_it::CompareWithTzxlist;
using gostra_it::ParseTzxlist;
using gostra_it::ReadWithGostra;
using gostra_it::Tzxlist;
using gostra_it::UnixVariable;
using gostra_it::WindowsPathOf;

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

TEST(GostraAgainstTzxlist, TapesBuiltHere) {
  std::string scratch = gostra_it::OutsideScratch();
  Bytes badChecksum = TapData(Pattern(40, 9));
  badChecksum[10] ^= 0x40;
  Bytes truncated = Join({TapHeader(3, "CUT", 500, 0, 0), TapData(Pattern(500, 3))});
  truncated.resize(truncated.size() - 100);
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"pairs", Join({TapHeader(0, "GAME", 300, 10, 250), TapData(Pattern(300, 1)),
                      TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2))})},
      {"all four types", Join({TapHeader(1, "n", 8, 0x8E00, 0x8000), TapData(Pattern(8, 1)),
                               TapHeader(2, "t$", 34, 0xD400, 0x8000), TapData(Pattern(34, 2)),
                               TapHeader(0x42, "odd type", 3, 1, 2), TapData({1, 2, 3})})},
      {"headers alone and lone data", Join({TapHeader(3, "ALONE", 10, 0, 0), TapHeader(3, "NEXT", 2, 0, 0),
                                            TapData({5, 6}), TapData(Pattern(77, 4)), TapHeader(3, "END", 1, 0, 0)})},
      {"other flags and lengths", Join({TapBlock(0x00, Pattern(18, 5)), TapBlock(0x01, Pattern(17, 6)),
                                        TapBlock(0x7F, {}), TapBlock(0x80, Pattern(3, 7)), TapBlock(0x00, Pattern(20, 8)),
                                        Bytes{0x01, 0x00, 0x42}, TapBlock(0xFF, Pattern(65000, 9))})},
      {"control codes and tokens in names",
       Join({TapHeader(0, std::string("\x10\x02" "AB\xC5\xAF", 6), 2, 0, 2), TapData({1, 2}),
             TapHeader(3, "#/\\:*?\"<>|", 1, 0, 0), TapData({9})})},
      {"a bad data checksum", Join({TapHeader(3, "BAD", 40, 0, 0), badChecksum, TapData({1})})},
      {"a last block past the end", Join({TapHeader(3, "OK", 2, 0, 0), TapData({1, 2}), truncated})},
  };
  for (const auto& c : cases) {
    std::string tape = scratch + "/" + c.name + ".tap";
    it::WriteFileBytes(WindowsPathOf(tape), c.image);
    CompareWithTzxlist(tape, scratch);
  }
}

TEST(GostraAgainstTzxlist, TheSampleTapes) {
  std::string samples = UnixVariable("SAMPLES_DIR", "");
  if (samples.empty() || !it::FileExists(WindowsPathOf(samples + "/tap")))
    GTEST_SKIP() << "no sample tapes: SAMPLES_DIR is absent";
  std::string scratch = gostra_it::OutsideScratch();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(WindowsPathOf(samples + "/tap/*.tap")).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  size_t tapes = 0, blocks = 0;
  do {
    std::string name = host::ToUtf8(found.cFileName);
    std::string tape = samples + "/tap/" + name;
    if (name == "diso_empty_65536_zero_blocks.tap") {
      // We refuse a length word of 0; tzxlist reads the same 65,536 empty blocks
      // and fails each one's checksum.
      Bytes bytes = it::ReadFileBytes(WindowsPathOf(tape));
      EXPECT_EQ(ReadWithGostra(WindowsPathOf(tape), bytes).openResult, E_BAD_ARCHIVE);
      std::vector<Block> theirs = ParseTzxlist(Tzxlist(tape, scratch));
      EXPECT_EQ(theirs.size(), 65536u);
      for (const Block& block : theirs) ASSERT_TRUE(block.length == 0 && !block.checksumPasses);
      continue;
    }
    // (The 4-byte "AHOY" is one block that runs past the end: nothing to compare.)
    size_t compared = 0;
    CompareWithTzxlist(tape, scratch, &compared);
    blocks += compared;
    ++tapes;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_GE(tapes, 14u);
  EXPECT_GE(blocks, 80u);
}

}  // namespace
