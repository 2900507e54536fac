// Writing TZX tapes: the blocks packing appends and the form they take, and
// deleting, which removes the blocks of the chosen entries and keeps every
// other byte in place, or refuses a tape whose blocks name others by distance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_pack.h"
#include "tests/fixtures/tzx_builder.h"

using namespace gostra;

namespace {

using fixtures::Bytes;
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

// ---- Packing

struct Appended {
  Status start, added;
  TapeForm form = TapeForm::Tap;
  Bytes bytes;  // what is appended
};

// Two files, a screen and a headerless block, appended to `image` named `path`.
Appended AppendTwo(const char* path, const Bytes& image) {
  Appended out;
  TapeAppend append(image.size());
  out.start = append.Start(path, image.empty() ? nullptr : image.data(), image.size());
  if (out.start.failed()) return out;
  out.form = append.Form();
  for (const char* name : {"SCREEN.C", "headerless1"}) {
    Bytes file = Pattern(100, 7);
    EXPECT_TRUE(append.TakeFile().ok());
    out.added = append.AddFile(name, strlen(name), file.data(), uint32_t(file.size()), 0, GostraDefaults());
    if (out.added.failed()) return out;
  }
  out.bytes.assign(append.Data(), append.Data() + append.Size());
  return out;
}

TEST(TzxPack, TheTapeDecidesTheFormAndANewTzxNameGetsTheHeader) {
  Bytes tap = Join({TapHeader(3, "SCREEN", 100, 0, 0x8000), TapData(Pattern(100, 7)), TapData(Pattern(100, 7))});
  Bytes existing = TzxFile({TzxBlock(0x30, {4, 'T', 'e', 'x', 't'}), TzxStandard(TapData({1}))});
  Bytes converted = TzxFromTap(tap);
  struct Case {
    const char* what;
    const char* path;
    Bytes image;
    TapeForm form;
    Bytes appended;
  } cases[] = {
      {"a new .tzx name", "C:\\tapes\\new.tzx", {}, TapeForm::Tzx, converted},
      {"in capitals", "C:\\tapes\\NEW.TZX", {}, TapeForm::Tzx, converted},
      {"a new .tap name", "C:\\tapes\\new.tap", {}, TapeForm::Tap, tap},
      {"a name that only ends in tzx", "C:\\tapes\\newtzx", {}, TapeForm::Tap, tap},
      // Appended to an existing TZX tape, without its header: the blocks alone.
      {"an existing TZX tape, whatever its name", "C:\\tapes\\old.tap", existing, TapeForm::Tzx,
       Bytes(converted.begin() + 10, converted.end())},
      {"an existing TAP tape named .tzx", "C:\\tapes\\old.tzx", TapData({1}), TapeForm::Tap, tap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Appended out = AppendTwo(c.path, c.image);
    ASSERT_TRUE(out.start.ok());
    ASSERT_TRUE(out.added.ok());
    EXPECT_EQ(out.form, c.form);
    EXPECT_EQ(out.bytes, c.appended);
  }
}

TEST(TzxPack, ATzxTapeThatDoesNotEndWithItsLastBlockIsRefused) {
  Bytes good = TzxFile({TzxStandard(TapData({1, 2}))});
  Bytes cut(good.begin(), good.end() - 1);
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"a block cut short", cut},
      {"an undefined ID", Join({good, {0x29, 0, 0}})},
      {"the version cut off", Bytes(good.begin(), good.begin() + 9)},
      {"a stray byte after the last block", Join({good, {0x10}})},
  };
  for (const auto& c : cases) {
    Appended out = AppendTwo("C:\\old.tzx", c.image);
    EXPECT_EQ(out.start.hostCode, E_BAD_ARCHIVE) << c.what;
    EXPECT_STREQ(out.start.text(), "TAP image is corrupted and cannot be modified.") << c.what;
    EXPECT_STREQ(out.start.reason, "blocks do not end where the tape ends") << c.what;
  }
  // A length of 0 or a header's wrong checksum refuse listing, not appending,
  // as in a TAP file.
  Bytes empty = TzxFile({TzxBlock(0x10, {0xE8, 0x03, 0, 0})});
  EXPECT_TRUE(AppendTwo("C:\\old.tzx", empty).start.ok());
}

// The limit of 30 MiB counts each data block as it lies in the tape: three
// bytes more in a TZX tape.
TEST(TzxPack, TheLimitCountsTheBlocksAsWritten) {
  Bytes existing = TzxFile({});
  for (uint32_t size : {276u, 273u}) {
    TapeAppend append(31457000 - 10 + existing.size());
    ASSERT_TRUE(append.Start("C:\\t.tzx", existing.data(), existing.size()).ok());
    Bytes file = Pattern(size, 1);
    ASSERT_TRUE(append.TakeFile().ok());
    Status added = append.AddFile("X.C", 3, file.data(), size, 0, GostraDefaults());
    EXPECT_EQ(added.ok(), size == 273u) << size;
  }
}

// ---- Deleting

struct Result {
  Status status;
  Bytes kept;
};

Status Collect(void* context, const uint8_t* bytes, uint64_t length) {
  auto& kept = *static_cast<Bytes*>(context);
  kept.insert(kept.end(), bytes, bytes + length);
  return Status::Success();
}

// Outlines the tape and, when that succeeds, deletes the named entries
// (names without number prefix).
Result Delete(const Bytes& image, const std::vector<std::string>& names) {
  TapeModel model;
  model.config = GostraDefaults();
  model.config.numbering = kNumberingNone;
  Result result;
  result.status = OutlineTape(model, image.data(), image.size());
  if (result.status.failed()) return result;
  std::string list;
  for (const auto& name : names) list += name + '\0';
  list += '\0';
  DeleteNames deleted;
  EXPECT_TRUE(deleted.Load(list.c_str()).ok());
  result.status = KeepEntries(model, image.data(), image.size(), deleted, Collect, &result.kept);
  return result;
}

TEST(TzxDelete, TheBlocksOfTheChosenEntriesGoEveryOtherByteStays) {
  Bytes info = TzxBlock(0x32, {5, 0, 1, 0x00, 2, 'T', 'i'});
  Bytes text = TzxBlock(0x30, {3, 'A', 'B', 'C'}), pause = TzxBlock(0x20, {0xF4, 0x01});
  Bytes gameHeader = TzxStandard(TapHeader(0, "GAME", 10, 1, 10)), gameData = TzxTurbo(TapData(Pattern(10, 1)));
  Bytes lone = TzxPureData(TapBlock(0x42, Pattern(30, 2)));
  Bytes codeHeader = TzxStandard(TapHeader(3, "CODE", 3, 0, 0x8000)), codeData = TzxStandard(TapData({7, 8, 9}));
  Bytes glue = TzxBlock(0x5A, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20});
  Bytes image = TzxFile({info, gameHeader, text, gameData, pause, lone, glue, codeHeader, codeData});
  Bytes header(image.begin(), image.begin() + 10);
  struct Case {
    const char* what;
    std::vector<std::string> names;
    Bytes kept;
  } cases[] = {
      {"a header and its data, with a text between them", {"GAME.B"},
       Join({header, info, text, pause, lone, glue, codeHeader, codeData})},
      {"a lone block", {"data1"}, Join({header, info, gameHeader, text, gameData, pause, glue, codeHeader, codeData})},
      {"the last entry", {"CODE.C"}, Join({header, info, gameHeader, text, gameData, pause, lone, glue})},
      {"every entry", {"GAME.B", "data1", "CODE.C"}, Join({header, info, text, pause, glue})},
      {"none", {"game.B"}, image},
  };
  for (const auto& c : cases) {
    Result result = Delete(image, c.names);
    ASSERT_TRUE(result.status.ok()) << c.what;
    EXPECT_EQ(result.kept, c.kept) << c.what;
  }
}

// Blocks that name other blocks by their distance refuse any deletion, whether
// or not an entry would go; so does a tape whose walk stops before its end.
TEST(TzxDelete, RefusedForJumpsLoopsCallsSelectionsAndDamage) {
  Bytes data = TzxStandard(TapData({1, 2, 3}));
  for (const auto& kind : fixtures::TzxOtherBlocks()) {
    Result result = Delete(TzxFile({data, kind.block, data}), {"data1"});
    bool refused = kind.id == 0x23 || kind.id == 0x24 || kind.id == 0x25 || kind.id == 0x26 || kind.id == 0x28;
    if (!refused) {
      EXPECT_TRUE(result.status.ok()) << kind.name;
      EXPECT_EQ(result.kept, TzxFile({kind.block, data})) << kind.name;
      continue;
    }
    EXPECT_EQ(result.status.hostCode, E_NOT_SUPPORTED) << kind.name;
    EXPECT_STREQ(result.status.text(), "Cannot delete from a TZX tape with jumps, loops, calls or selections")
        << kind.name;
    EXPECT_TRUE(result.kept.empty());
  }
  Bytes whole = TzxFile({data, data});
  for (const Bytes& image : {Bytes(whole.begin(), whole.end() - 1), Join({whole, {0x29}})}) {
    Result result = Delete(image, {"data9"});
    EXPECT_EQ(result.status.hostCode, E_BAD_ARCHIVE);
    EXPECT_STREQ(result.status.text(), "TAP image is corrupted and cannot be modified.");
    EXPECT_STREQ(result.status.reason, "TZX block cut short or of no known kind");
  }
}

// The tape that deleting leaves, converted as tapeconv converts a TZX tape to
// a TAP tape (data blocks only), is the TAP tape without those entries.
TEST(TzxDelete, WhatIsLeftIsTheTapTapeWithoutTheEntries) {
  Bytes a = Join({TapHeader(3, "A", 2, 0, 0x8000), TapData({1, 2})}), b = TapData({3}),
        c = Join({TapHeader(0, "C", 1, 0, 1), TapData({4})});
  Bytes tzx = TzxFromTap(Join({a, b, c}));
  Result result = Delete(tzx, {"data1"});
  ASSERT_TRUE(result.status.ok());
  EXPECT_EQ(result.kept, TzxFromTap(Join({a, c})));
}

}  // namespace
