// TZX tapes: which blocks are listed, how every other block is walked past, and
// where a walk ends; a TZX tape lists as the TAP tape of the same blocks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/string.h"
#include "gostra_wcx/tape_model.h"
#include "gostra_wcx/tape_naming.h"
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

// An image parsed from a heap copy of exactly its size, so that a read past
// its end is caught.
struct Parsed {
  Bytes image;
  TapeModel model;
  Status status;
  bool stoppedEarly = false;
  bool positionDependent = false;
  uint32_t count() const { return model.entries.Count(); }
  const TapeEntry& at(uint32_t i) const { return *model.entries.At(i); }
  Bytes payload(uint32_t i) const { return Bytes(at(i).payload(), at(i).payload() + at(i).payloadLength()); }
};

std::unique_ptr<Parsed> Parse(const Bytes& image, const GostraConfig& config = GostraDefaults()) {
  auto parsed = std::make_unique<Parsed>();
  parsed->image = image;
  parsed->model.config = config;
  parsed->model.dosTime = 0x58A36C2Du;
  const uint8_t* bytes = parsed->image.empty() ? nullptr : parsed->image.data();
  parsed->status = parseImage(parsed->model, bytes, parsed->image.size());
  // The walk's own verdicts, from a walk of its own.
  TapeBlockReader reader(bytes, parsed->image.size());
  TapeBlock block;
  Status status;
  while (reader.Next(block, status)) {
  }
  parsed->stoppedEarly = reader.stoppedEarly();
  parsed->positionDependent = reader.sawPositionDependent();
  return parsed;
}

const std::set<uint8_t> kPositionDependent = {0x23, 0x24, 0x25, 0x26, 0x28};

// Every kind of block between a header and its data, and before a lone data
// block: the tape blocks around it are listed as if it were not there.
TEST(TzxParse, EveryBlockTypeIsWalkedPast) {
  Bytes header = TapHeader(3, "CODE", 5, 32768, 0x8000), data = TapData(Pattern(5, 1)), lone = TapData(Pattern(9, 2));
  for (const auto& kind : fixtures::TzxOtherBlocks()) {
    SCOPED_TRACE(kind.name);
    auto p = Parse(TzxFile({TzxStandard(header), kind.block, TzxStandard(data), kind.block, TzxStandard(lone)}));
    ASSERT_TRUE(p->status.ok());
    EXPECT_EQ(p->model.form, TapeForm::Tzx);
    ASSERT_EQ(p->count(), 2u);
    EXPECT_NE(p->at(0).headerBlock, nullptr);
    EXPECT_EQ(p->payload(0), Pattern(5, 1));
    EXPECT_EQ(p->at(1).headerBlock, nullptr);
    EXPECT_EQ(p->payload(1), Pattern(9, 2));
    EXPECT_TRUE(p->at(1).dataComplete);
    EXPECT_FALSE(p->stoppedEarly);
    EXPECT_EQ(p->positionDependent, kPositionDependent.count(kind.id) == 1);
  }
}

// The three blocks that carry a tape block, each as the data of a header and
// as a lone block; a turbo block may carry more than a TAP length word can say.
TEST(TzxParse, TheBlocksThatCarryTapeBlocks) {
  Bytes header = TapHeader(0, "PROG", 70000 & 0xFFFF, 10, 0);
  Bytes big = TapData(Pattern(70000, 3));
  struct Case {
    const char* what;
    Bytes (*carry)(const Bytes&);
    uint32_t prefix;  // ID and fields before the flag
  } cases[] = {
      {"standard speed", [](const Bytes& b) { return TzxStandard(b); }, 5},
      {"turbo speed", TzxTurbo, 19},
      {"pure data", TzxPureData, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes small = TapBlock(0x42, Pattern(20, 4));
    auto p = Parse(TzxFile({c.carry(TapHeader(3, "SCREEN", 20, 16384, 0x8000)), c.carry(small), c.carry(small)}));
    ASSERT_TRUE(p->status.ok());
    ASSERT_EQ(p->count(), 2u);
    EXPECT_EQ(p->payload(0), Pattern(20, 4));
    EXPECT_EQ(p->at(0).dataBlock[0], 0x42);
    EXPECT_EQ(p->at(0).packedSize, (c.prefix + 19) + (c.prefix + 22));  // the entry's bytes in the file
    EXPECT_EQ(p->at(1).packedSize, c.prefix + 22);
    EXPECT_EQ(p->at(0).unpackedSize, 20u);
  }
  auto p = Parse(TzxFile({TzxTurbo(header), TzxTurbo(big)}));
  ASSERT_TRUE(p->status.ok());
  ASSERT_EQ(p->count(), 1u);
  EXPECT_EQ(p->at(0).dataBlockLength, 70002u);
  EXPECT_EQ(p->payload(0), Pattern(70000, 3));
  EXPECT_EQ(p->at(0).packedSize, 19u + 19 + 19 + 70002);
  EXPECT_FALSE(p->at(0).fitsHobeta);
}

// A block that runs past the end of the file ends the listing there; the
// entries before it stay. Cut anywhere inside every kind of block.
TEST(TzxParse, ABlockCutShortEndsTheListingThere) {
  Bytes first = TzxStandard(TapData(Pattern(7, 5)));
  std::vector<fixtures::TzxKind> kinds = fixtures::TzxOtherBlocks();
  kinds.push_back({0x10, "standard speed data", TzxStandard(TapData(Pattern(300, 6)))});
  kinds.push_back({0x10, "standard speed header", TzxStandard(TapHeader(3, "CUT", 1, 0, 0))});
  kinds.push_back({0x11, "turbo speed data", TzxTurbo(TapData(Pattern(300, 6)))});
  kinds.push_back({0x14, "pure data", TzxPureData(TapData(Pattern(300, 6)))});
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Bytes whole = TzxFile({first, kind.block});
    size_t start = whole.size() - kind.block.size();
    for (size_t cut = start + 1; cut < whole.size(); ++cut) {
      auto p = Parse(Bytes(whole.begin(), whole.begin() + cut));
      ASSERT_TRUE(p->status.ok()) << cut - start;
      ASSERT_EQ(p->count(), 1u) << cut - start;
      EXPECT_EQ(p->payload(0), Pattern(7, 5));
      EXPECT_TRUE(p->stoppedEarly) << cut - start;
    }
    EXPECT_FALSE(Parse(whole)->stoppedEarly);
  }
}

TEST(TzxParse, AnIdTheFormatDoesNotDefineEndsTheListing) {
  Bytes first = TzxStandard(TapData(Pattern(7, 5))), after = TzxStandard(TapData(Pattern(8, 6)));
  for (uint8_t id : {0x00, 0x01, 0x0F, 0x1A, 0x29, 0x2C, 0x36, 0x41, 0x5B, 0xFF}) {
    auto p = Parse(TzxFile({first, TzxBlock(id, {0, 0, 0, 0}), after}));
    ASSERT_TRUE(p->status.ok()) << int(id);
    EXPECT_EQ(p->count(), 1u) << int(id);
    EXPECT_TRUE(p->stoppedEarly) << int(id);
  }
}

// The signature decides, whatever the rest; a version that is cut off leaves
// a TZX tape with nothing in it.
TEST(TzxParse, TheSignatureMakesATzxTape) {
  Bytes data = TzxStandard(TapData({1, 2, 3}));
  Bytes file = TzxFile({});
  auto head = [&](size_t count) { return Bytes(file.begin(), file.begin() + count); };
  struct Case {
    const char* what;
    Bytes image;
    TapeForm form;
    uint32_t entries;
    bool stoppedEarly;
  } cases[] = {
      {"header alone", TzxFile({}), TapeForm::Tzx, 0, false},
      {"signature without version", head(8), TapeForm::Tzx, 0, true},
      {"signature and major version", head(9), TapeForm::Tzx, 0, true},
      {"version 1.13", TzxFile({data}, 1, 13), TapeForm::Tzx, 1, false},
      {"a later major version", TzxFile({data}, 2, 0), TapeForm::Tzx, 1, false},
      // "ZXTape!" and another byte: a TAP block of length 0x585A that runs past the end.
      {"no end-of-file byte", Join({head(7), {0x1B, 1, 20}}),
       TapeForm::Tap, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Parse(c.image);
    ASSERT_TRUE(p->status.ok());
    EXPECT_EQ(p->model.form, c.form);
    EXPECT_EQ(p->count(), c.entries);
    EXPECT_EQ(p->stoppedEarly, c.stoppedEarly);
  }
}

// The tape blocks a TZX tape carries are judged as a TAP file's blocks are.
TEST(TzxParse, CarriedBlocksAreJudgedAsInATapFile) {
  Bytes header = TapHeader(0, "P", 1, 0, 1);
  Bytes badHeader = header;
  badHeader[6] ^= 1;
  struct Case {
    const char* what;
    Bytes image;
    uint8_t code;
    const char* reason;
  } cases[] = {
      {"a standard block of length 0", TzxFile({TzxStandard(TapData({1})), TzxBlock(0x10, {0xE8, 0x03, 0, 0})}),
       E_BAD_ARCHIVE, "block of length 0"},
      {"a turbo block of length 0", TzxFile({TzxTurbo(Bytes{0, 0})}), E_BAD_ARCHIVE, "block of length 0"},
      {"a header with a wrong checksum", TzxFile({TzxStandard(TapData({1})), TzxPureData(badHeader)}), E_BAD_DATA,
       "header checksum wrong"},
  };
  for (const auto& c : cases) {
    Status status = Parse(c.image)->status;
    EXPECT_EQ(status.hostCode, c.code) << c.what;
    EXPECT_STREQ(status.reason, c.reason) << c.what;
  }
  // A block of length 1 is a data block, listed and not complete; flag 0 with
  // another length than 19 is data too.
  auto p = Parse(TzxFile({TzxStandard({1, 0, 0x00}), TzxStandard(TapBlock(0x00, Pattern(18, 1)))}));
  ASSERT_TRUE(p->status.ok());
  ASSERT_EQ(p->count(), 2u);
  EXPECT_FALSE(p->at(0).dataComplete);
  EXPECT_EQ(p->at(0).packedSize, 6u);
  EXPECT_TRUE(p->at(1).headerless);
}

// What a listing shows of a tape: every entry's name and sizes as reported.
struct Shown {
  std::string name;
  uint32_t unpacked, packed;
  Bytes payload, hobeta, bsdos;
};
std::vector<Shown> Listing(const Parsed& p) {
  std::vector<Shown> shown;
  String name;
  for (uint32_t i = 0; i < p.count(); ++i) {
    const TapeEntry& e = p.at(i);
    EXPECT_TRUE(entryName(p.model, e, true, name).ok());
    shown.push_back({std::string(name.Data(), name.Length()), e.unpackedSize, e.packedSize, p.payload(i),
                     Bytes(e.hobetaHeader, e.hobetaHeader + 17), Bytes(e.bsdosEntry, e.bsdosEntry + 32)});
  }
  return shown;
}

// Random tapes, each as a TAP file and as the TZX file tapeconv makes of it,
// also with other blocks strewn between: the same entries, names and payloads
// in every form; only the packed sizes differ, by the 3 bytes of ID and pause
// that each block has more.
TEST(TzxParse, ATzxTapeListsAsTheTapTapeOfItsBlocks) {
  std::mt19937 random(17);
  std::vector<fixtures::TzxKind> others = fixtures::TzxOtherBlocks();
  for (int round = 0; round < 200; ++round) {
    GostraConfig config = GostraDefaults();
    config.numbering = random() % 3;
    config.extractHobeta = random() % 2;
    config.parvelCompatible = random() % 3 == 0;
    std::vector<Bytes> blocks;
    static const char* const kNames[] = {"A", "a", "GAME", "X#Y"};
    int count = 1 + random() % 30;
    for (int i = 0; i < count; ++i) {
      if (random() % 3 == 0)
        blocks.push_back(TapHeader(random() % 2 ? 3 : 0, kNames[random() % 4], 6, 0, 6));
      else
        blocks.push_back(TapBlock(random() % 4 ? 0xFF : 0x00, Pattern(random() % 30, uint8_t(i))));
    }
    Bytes tap = Join(blocks);
    std::vector<Bytes> tzxBlocks;
    for (const Bytes& block : blocks) {
      if (random() % 3 == 0) tzxBlocks.push_back(others[random() % others.size()].block);
      tzxBlocks.push_back(TzxStandard(block));
    }
    auto asTap = Parse(tap, config), converted = Parse(TzxFromTap(tap), config), strewn = Parse(TzxFile(tzxBlocks), config);
    ASSERT_TRUE(asTap->status.ok());
    std::vector<Shown> expected = Listing(*asTap);
    for (const Parsed* tzx : {converted.get(), strewn.get()}) {
      ASSERT_TRUE(tzx->status.ok());
      std::vector<Shown> got = Listing(*tzx);
      ASSERT_EQ(got.size(), expected.size()) << round;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].unpacked, expected[i].unpacked);
        EXPECT_EQ(got[i].payload, expected[i].payload);
        EXPECT_EQ(got[i].hobeta, expected[i].hobeta);
        EXPECT_EQ(got[i].bsdos, expected[i].bsdos);
        uint32_t blocksOfEntry = (tzx->at(i).headerBlock ? 1 : 0) + (tzx->at(i).dataBlock ? 1 : 0);
        EXPECT_EQ(got[i].packed, expected[i].packed + 3 * blocksOfEntry);
      }
    }
  }
}

}  // namespace
