// TZX tapes through the real DLL as the file manager calls it: listed and
// extracted as the TAP tapes they hold, packed into and deleted from. Every TZX
// tape written here is read by tzxlist and converted back by tapeconv to the
// TAP tape it must hold (gostra_outside.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/tzx_builder.h"
#include "tests/integration/gostra_calls.h"
#include "tests/integration/gostra_hooks.h"
#include "tests/integration/gostra_outside.h"
#include "tests/integration/support.h"

namespace {

using fixtures::Bytes;
using fixtures::HobetaFile;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;
using fixtures::TzxBlock;
using fixtures::TzxFile;
using fixtures::TzxFromTap;
using fixtures::TzxPureData;
using fixtures::TzxStandard;
using fixtures::TzxTurbo;
using gostra_it::Boxes;
using gostra_it::Defaults;
using gostra_it::Delete;
using gostra_it::FilesIn;
using gostra_it::GostraCopy;
using gostra_it::Outcome;
using gostra_it::Pack;
using gostra_it::WindowsPathOf;

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

// A tape listed and every entry extracted (or tested, when it cannot be) into
// `folder`: what the file manager shows and what the user gets.
struct Taken {
  int openResult = 0;
  std::vector<std::string> names;
  std::vector<int64_t> packed, unpacked;
  std::vector<int> results;
  std::vector<Bytes> bytes;
  std::vector<uint64_t> creation;
  std::string boxes;
};

Taken TakeAll(const GostraCopy& gostra, const std::string& image, const std::string& folder) {
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  host::WalkOptions options;
  options.openMode = PK_OM_EXTRACT;
  options.decide = [&](const host::WcxEntry& entry) {
    host::WcxAction action;
    action.operation = PK_EXTRACT;
    action.destName = folder + "\\" + entry.name;
    return action;
  };
  host::BoxLog log;
  host::WcxWalk walk = host::Walk(gostra.plugin(), image, options, log);
  Taken taken;
  taken.openResult = walk.openResult;
  taken.boxes = Boxes(log);
  for (size_t i = 0; i < walk.entries.size(); ++i) {
    const host::WcxEntry& entry = walk.entries[i];
    std::string path = folder + "\\" + entry.name;
    taken.names.push_back(entry.name);
    taken.packed.push_back(entry.packSize);
    taken.unpacked.push_back(entry.unpSize);
    taken.results.push_back(walk.processResults[i]);
    taken.bytes.push_back(it::FileExists(path) ? it::ReadFileBytes(path) : Bytes());
    taken.creation.push_back(gostra_it::HeldCreationTime(path));
  }
  return taken;
}

// The number of blocks of each entry of a TAP tape: a header with the data
// block after it, a header alone, or a lone data block.
std::vector<int> BlocksPerEntry(const Bytes& tap) {
  std::vector<int> blocks;
  bool pending = false;
  for (size_t at = 0; at + 3 <= tap.size();) {
    size_t length = tap[at] | tap[at + 1] << 8;
    bool header = length == 19 && tap[at + 2] == 0x00;
    if (!header && pending)
      ++blocks.back();
    else
      blocks.push_back(1);
    pending = header;
    at += length + 2;
  }
  return blocks;
}

// Every sample tape that tapeconv turns into a TZX tape lists and extracts as
// the TAP tape does, in each naming form: the same names, sizes, bytes, times
// and results; only the packed sizes differ, by the 3 bytes of ID and pause
// that tapeconv gives each block more.
TEST(GostraTzx, SampleTapesConvertedByTapeconvListAndExtractAsTheTap) {
  std::string samples = gostra_it::UnixVariable("SAMPLES_DIR", "");
  if (samples.empty() || !it::FileExists(WindowsPathOf(samples + "/tap")))
    GTEST_SKIP() << "no sample tapes: SAMPLES_DIR is absent";
  std::vector<std::unique_ptr<GostraCopy>> forms;
  forms.push_back(std::make_unique<GostraCopy>());
  forms.push_back(std::make_unique<GostraCopy>(std::vector<std::string>{"ExtractHobeta=1", "FileNameNumbering=0"}));
  forms.push_back(std::make_unique<GostraCopy>(std::vector<std::string>{"ParvelCompatible=1"}));
  std::string scratch = gostra_it::OutsideScratch();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(WindowsPathOf(samples + "/tap/*.tap")).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  size_t converted = 0, refused = 0;
  do {
    std::string name = host::ToUtf8(found.cFileName);
    SCOPED_TRACE(name);
    std::string tap = samples + "/tap/" + name, tzx = scratch + "/sample.tzx", said;
    if (!gostra_it::ConvertToTzx(tap, tzx, &said)) {
      // tapeconv takes no tape whose last block runs past its end.
      EXPECT_NE(said.find("not enough data in buffer"), std::string::npos) << said;
      ++refused;
      continue;
    }
    ++converted;
    Bytes tapBytes = it::ReadFileBytes(WindowsPathOf(tap));
    std::vector<int> blocks = BlocksPerEntry(tapBytes);
    for (const auto& gostra : forms) {
      it::ScratchFolder folder;
      gostra_it::ForgetCreationTimes();
      Taken fromTap = TakeAll(*gostra, WindowsPathOf(tap), folder.Path("tap"));
      Taken fromTzx = TakeAll(*gostra, WindowsPathOf(tzx), folder.Path("tzx"));
      EXPECT_EQ(fromTzx.openResult, fromTap.openResult);
      EXPECT_EQ(fromTzx.boxes, fromTap.boxes);
      EXPECT_EQ(fromTzx.names, fromTap.names);
      EXPECT_EQ(fromTzx.unpacked, fromTap.unpacked);
      EXPECT_EQ(fromTzx.results, fromTap.results);
      EXPECT_EQ(fromTzx.bytes, fromTap.bytes);
      EXPECT_EQ(fromTzx.creation, fromTap.creation);
      if (fromTap.openResult != 0) continue;
      ASSERT_EQ(fromTzx.packed.size(), blocks.size());
      for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(fromTzx.packed[i], fromTap.packed[i] + 3 * blocks[i]);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_GE(converted, 12u);
  EXPECT_EQ(refused, 2u);  // the tape with trailing garbage, and the 4 bytes that are no tape
}

// Sources of every kind, packed into a new TZX tape and into a new TAP tape:
// the TZX tape holds the TAP tape's blocks, each a standard-speed block with a
// pause of one second, after the header of version 1.20.
TEST(GostraTzx, PackingIntoANewTzxTapeWritesTheBlocksOfTheTapTape) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  it::WriteFileBytes(src + "\\GAME.B", Join({Pattern(300, 1), {0x80, 0xAA, 10, 0}}));
  it::WriteFileBytes(src + "\\SCREEN.$C", HobetaFile("LOADING", 'C', 16384, 6912, Pattern(6912, 2)));
  it::WriteFileBytes(src + "\\headerless1", Pattern(98, 3));
  std::string parvel = "TABLE.1" + std::string(31, ' ') + "0008 8E00 8000 0000 FF 00";
  it::WriteFileBytes(src + "\\" + parvel, Pattern(8, 4));
  std::vector<std::string> names = {"GAME.B", "SCREEN.$C", "headerless1", parvel};

  std::string tap = folder.Path("new.tap"), tzx = folder.Path("new.tzx");
  for (const std::string& image : {tap, tzx}) {
    Outcome outcome = Pack(Defaults(), image, src, names);
    ASSERT_EQ(outcome.code, 0) << outcome.boxes;
    EXPECT_EQ(outcome.boxes, "");
  }
  Bytes tapBytes = it::ReadFileBytes(tap);
  EXPECT_EQ(it::ReadFileBytes(tzx), TzxFromTap(tapBytes));
  gostra_it::ExpectTzxReadAs(tzx, tapBytes);

  // Appending keeps what is there; the tape's signature decides, not its name.
  ASSERT_EQ(Pack(Defaults(), tzx, src, {"GAME.B"}).code, 0);
  ASSERT_EQ(Pack(Defaults(), tap, src, {"GAME.B"}).code, 0);
  tapBytes = it::ReadFileBytes(tap);
  EXPECT_EQ(it::ReadFileBytes(tzx), TzxFromTap(tapBytes));
  gostra_it::ExpectTzxReadAs(tzx, tapBytes);
  std::string named = folder.Path("tzx-named.tap");
  ASSERT_TRUE(CopyFileW(Wide(tzx).c_str(), Wide(named).c_str(), FALSE));
  ASSERT_EQ(Pack(Defaults(), named, src, {"headerless1"}).code, 0);
  EXPECT_EQ(it::ReadFileBytes(named), Join({TzxFromTap(tapBytes), TzxStandard(TapData(Pattern(98, 3)))}));

  // A list of folders alone still makes a TZX tape: the header and no block.
  CreateDirectoryW(Wide(src + "\\sub").c_str(), nullptr);
  std::string empty = folder.Path("EMPTY.TZX");
  EXPECT_EQ(Pack(Defaults(), empty, src, {"sub\\"}).code, 0);
  EXPECT_EQ(it::ReadFileBytes(empty), TzxFile({}));
}

// A TZX tape of every kind of block that tzxlist reads: packing appends after
// the last of them, and what is appended lists and extracts as packed.
TEST(GostraTzx, PackingIntoATzxTapeAppendsAfterItsLastBlock) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  it::WriteFileBytes(src + "\\CODE.C", Pattern(500, 5));
  Bytes game = Join({TapHeader(0, "GAME", 40, 10, 40), TapData(Pattern(40, 6))});
  std::vector<Bytes> blocks = {TzxBlock(0x32, {8, 0, 1, 0x00, 5, 'T', 'i', 't', 'l', 'e'}),
                               TzxBlock(0x30, {4, 'S', 'i', 'd', 'e'}), TzxStandard(TapHeader(0, "GAME", 40, 10, 40)),
                               TzxTurbo(TapData(Pattern(40, 6))), TzxBlock(0x20, {0xE8, 0x03}),
                               TzxBlock(0x21, {3, 'g', 'r', 'p'}), TzxPureData(TapBlock(0x42, Pattern(9, 7))),
                               TzxBlock(0x22, {})};
  Bytes tape = TzxFile(blocks);
  std::string image = folder.Path("mixed.tzx");
  it::WriteFileBytes(image, tape);
  Outcome outcome = Pack(Defaults(), image, src, {"CODE.C"});
  ASSERT_EQ(outcome.code, 0) << outcome.boxes;
  Bytes code = Join({TapHeader(3, "CODE", 500, 0, 0x8000), TapData(Pattern(500, 5))});
  Bytes codeBlocks = TzxFromTap(code);
  codeBlocks.erase(codeBlocks.begin(), codeBlocks.begin() + 10);  // without the file header
  EXPECT_EQ(it::ReadFileBytes(image), Join({tape, codeBlocks}));
  gostra_it::ExpectTzxReadAs(image, Join({game, TapBlock(0x42, Pattern(9, 7)), code}));
  Taken taken = TakeAll(Defaults(), image, folder.Path("out"));
  EXPECT_EQ(taken.names, (std::vector<std::string>{"000!   GAME.B", "001!   data1", "002!   CODE.C"}));
  EXPECT_EQ(taken.bytes[2], Pattern(500, 5));
}

// Deleting removes the blocks of the chosen entries, headers with their data
// even with other blocks between them, and keeps every other block in place.
TEST(GostraTzx, DeletingKeepsEveryOtherBlockInPlace) {
  Bytes info = TzxBlock(0x32, {8, 0, 1, 0x00, 5, 'T', 'i', 't', 'l', 'e'}), text = TzxBlock(0x30, {4, 'S', 'i', 'd', 'e'});
  Bytes pause = TzxBlock(0x20, {0xF4, 0x01});
  Bytes gameHeader = TapHeader(0, "GAME", 40, 10, 40), gameData = TapData(Pattern(40, 6));
  Bytes lone = TapBlock(0x42, Pattern(9, 7));
  Bytes codeHeader = TapHeader(3, "CODE", 3, 0, 0x8000), codeData = TapData({7, 8, 9});
  Bytes tape = TzxFile({info, TzxStandard(gameHeader), text, TzxTurbo(gameData), pause, TzxPureData(lone),
                        TzxStandard(codeHeader), TzxStandard(codeData)});
  struct Case {
    const char* what;
    std::vector<std::string> names;
    Bytes kept, tap;
  } cases[] = {
      {"a program whose data is a turbo block after a text", {"000!   GAME.B"},
       TzxFile({info, text, pause, TzxPureData(lone), TzxStandard(codeHeader), TzxStandard(codeData)}),
       Join({lone, codeHeader, codeData})},
      {"a pure data block and the last entry", {"001!   data1", "002!   CODE.C"},
       TzxFile({info, TzxStandard(gameHeader), text, TzxTurbo(gameData), pause}), Join({gameHeader, gameData})},
      {"every entry", {"000!   GAME.B", "001!   data1", "002!   CODE.C"}, TzxFile({info, text, pause}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    it::ScratchFolder folder;
    std::string image = folder.Path("tape.tzx");
    it::WriteFileBytes(image, tape);
    Outcome outcome = Delete(Defaults(), image, c.names);
    ASSERT_EQ(outcome.code, 0) << outcome.boxes;
    EXPECT_EQ(outcome.boxes, "");
    EXPECT_EQ(it::ReadFileBytes(image), c.kept);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"tape.tzx"});
    gostra_it::ExpectTzxReadAs(image, c.tap);
  }
}

// Refusals leave the tape byte for byte as it was, and no temporary file.
TEST(GostraTzx, RefusalsLeaveTheTapeAsItWas) {
  Bytes data = TzxStandard(TapData({1, 2, 3}));
  Bytes whole = TzxFile({data, data});
  struct Case {
    const char* what;
    Bytes tape;
    bool pack;  // packing is refused too
    int code;
    const char* box;
  } cases[] = {
      {"a jump", TzxFile({data, TzxBlock(0x23, {2, 0}), data}), false, E_NOT_SUPPORTED,
       "[Gostra error] Cannot delete from a TZX tape with jumps, loops, calls or selections\n"},
      {"a loop", TzxFile({TzxBlock(0x24, {2, 0}), data, TzxBlock(0x25, {})}), false, E_NOT_SUPPORTED,
       "[Gostra error] Cannot delete from a TZX tape with jumps, loops, calls or selections\n"},
      {"a selection", TzxFile({TzxBlock(0x28, {5, 0, 1, 1, 0, 1, 'A'}), data}), false, E_NOT_SUPPORTED,
       "[Gostra error] Cannot delete from a TZX tape with jumps, loops, calls or selections\n"},
      {"a last block cut short", Bytes(whole.begin(), whole.end() - 1), true, E_BAD_ARCHIVE,
       "[Gostra error] TAP image is corrupted and cannot be modified.\n"},
      {"an undefined ID", Join({whole, {0x29, 0, 0}}), true, E_BAD_ARCHIVE,
       "[Gostra error] TAP image is corrupted and cannot be modified.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    it::ScratchFolder folder;
    std::string image = folder.Path("tape.tzx");
    it::WriteFileBytes(image, c.tape);
    Outcome outcome = Delete(Defaults(), image, {"000!   data1"});
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.boxes, c.box);
    EXPECT_EQ(it::ReadFileBytes(image), c.tape);
    std::string src = folder.Path("src");
    CreateDirectoryW(Wide(src).c_str(), nullptr);
    it::WriteFileBytes(src + "\\X.C", {1});
    outcome = Pack(Defaults(), image, src, {"X.C"});
    EXPECT_EQ(outcome.code, c.pack ? c.code : 0);
    if (c.pack) {
      EXPECT_EQ(outcome.boxes, c.box);
      EXPECT_EQ(it::ReadFileBytes(image), c.tape);
    }
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"tape.tzx"});
  }
}

}  // namespace
