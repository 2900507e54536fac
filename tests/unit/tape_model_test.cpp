// Tape images grouped into entries, and the values derived for each entry.
#include <gtest/gtest.h>

#include <random>

#include "bsdos/layout.h"
#include "common/bytes.h"
#include "gostra_wcx/tape_model.h"
#include "tests/fixtures/tap_builder.h"

using namespace gostra;

namespace {

using fixtures::Bytes;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

// Keeps a copy of the image beside the model, whose entries carry block pointers, so both live as
// long as the test uses them.
struct Parsed {
  Bytes image;
  TapeModel model;
  Status status;
  uint32_t count() const { return model.entries.Count(); }
  const TapeEntry& at(uint32_t i) const { return *model.entries.At(i); }
};

std::unique_ptr<Parsed> Parse(const Bytes& image, const GostraConfig& config = GostraDefaults(),
                              uint32_t dosTime = 0) {
  // The object is built on the heap and parsed in place, so neither the image nor the model moves
  // afterwards. Config and time are set before parseImage because it derives the entries' values
  // from them.
  auto parsed = std::make_unique<Parsed>();
  parsed->image = image;
  parsed->model.config = config;
  parsed->model.dosTime = dosTime;
  parsed->status = parseImage(parsed->model, parsed->image.data(), parsed->image.size());
  return parsed;
}

// A header takes the data block directly after it. A header followed by another header, or by the
// end, stays alone, and a data block with no header before it is an entry too. To count as a
// header a block needs both flag 0 and a length of 19.
TEST(TapeParse, BlocksGroupIntoEntries) {
  Bytes header = TapHeader(3, "CODE", 5, 32768, 0x8000);
  Bytes data = TapData(Pattern(5, 1));
  struct Case {
    const char* what;
    Bytes image;
    std::vector<std::pair<bool, bool>> entries;  // has header, has data
  } cases[] = {
      {"empty", {}, {}},
      {"pair", Join({header, data}), {{true, true}}},
      {"pair and a lone data block", Join({header, data, data}), {{true, true}, {false, true}}},
      {"header alone, then a pair", Join({header, header, data}), {{true, false}, {true, true}}},
      {"header at the end", Join({data, header}), {{false, true}, {true, false}}},
      {"flag 0 with another length is data", Join({TapBlock(0x00, Pattern(18, 2)), data}), {{false, true}, {false, true}}},
      {"19 bytes with another flag is data", Join({TapBlock(0x01, Pattern(17, 2))}), {{false, true}}},
  };
  for (const auto& c : cases) {
    auto p = Parse(c.image);
    ASSERT_TRUE(p->status.ok()) << c.what;
    ASSERT_EQ(p->count(), c.entries.size()) << c.what;
    for (uint32_t i = 0; i < p->count(); ++i) {
      EXPECT_EQ(p->at(i).headerBlock != nullptr, c.entries[i].first) << c.what << " " << i;
      EXPECT_EQ(p->at(i).dataBlock != nullptr, c.entries[i].second) << c.what << " " << i;
      EXPECT_EQ(p->at(i).hasHeader, c.entries[i].first);
      EXPECT_EQ(p->at(i).headerless, !c.entries[i].first);
      EXPECT_EQ(p->at(i).index, i);
    }
  }
}

TEST(TapeParse, BrokenImagesGetTheirCodes) {
  const char* kCutInLength = "tape ends inside a block's length or flag";
  Bytes header = TapHeader(0, "PROG", 10, 0, 10);
  Bytes badHeader = header;
  // Index 5 is a name byte, so the header's length and flag stay right and its checksum alone
  // gives the change away.
  badHeader[5] ^= 1;
  struct Case {
    const char* what;
    Bytes image;
    int code;
    const char* reason;
  } cases[] = {
      {"one byte", {0x01}, E_BAD_ARCHIVE, kCutInLength},
      {"two bytes", {0x01, 0x00}, E_BAD_ARCHIVE, kCutInLength},
      {"length word 0", {0x00, 0x00, 0xFF}, E_BAD_ARCHIVE, "block of length 0"},
      {"header past the end", Bytes(header.begin(), header.end() - 1), E_BAD_ARCHIVE, "header block cut short"},
      {"wrong header checksum", Join({badHeader, TapData(Pattern(10, 3))}), E_BAD_DATA, "header checksum wrong"},
      {"two bytes after a good block", Join({TapData({1}), {0x05, 0x00}}), E_BAD_ARCHIVE, kCutInLength},
  };
  for (const auto& c : cases) {
    auto p = Parse(c.image);
    EXPECT_EQ(p->status.hostCode, c.code) << c.what;
    EXPECT_STREQ(p->status.reason, c.reason) << c.what;
    // These refusals carry a code and a reason but no message, unlike the one for too many
    // entries.
    EXPECT_EQ(p->status.message, nullptr) << c.what;
  }
}

// A cut header block refuses the whole image, but a cut data block at the end is accepted and
// marked through dataComplete.
TEST(TapeParse, ATruncatedLastDataBlockStaysListed) {
  Bytes image = Join({TapHeader(3, "A", 4, 0, 0), TapData({1, 2, 3, 4}), TapHeader(3, "B", 100, 0, 0),
                      TapData(Pattern(100, 5))});
  image.resize(image.size() - 10);
  auto p = Parse(image);
  ASSERT_TRUE(p->status.ok());
  ASSERT_EQ(p->count(), 2u);
  EXPECT_TRUE(p->at(0).dataComplete);
  EXPECT_FALSE(p->at(1).dataComplete);
  // This comes from the length word: flag, 100 bytes and checksum, though just 92 of the 102 are
  // there.
  EXPECT_EQ(p->at(1).dataBlockLength, 102u);
  EXPECT_EQ(p->at(1).unpackedSize, 100u);  // what the header promised; extraction refuses it
}

TEST(TapeParse, AtMost100000Entries) {
  Bytes one = TapBlock(0xFF, {});  // L = 1: a flag byte alone
  Bytes image;
  for (int i = 0; i < 100000; ++i) image.insert(image.end(), one.begin(), one.end());
  auto accepted = Parse(image);
  ASSERT_TRUE(accepted->status.ok());
  EXPECT_EQ(accepted->count(), 100000u);
  // With L = 1 there is no checksum to take off, so the payload length must be 0 and not wrap
  // below it.
  EXPECT_EQ(accepted->at(99999).payloadLength(), 0u);
  image.insert(image.end(), one.begin(), one.end());
  auto refused = Parse(image);
  EXPECT_EQ(refused->status.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(refused->status.text(), "Too many files in TAP image.");
}

TEST(TapeDerive, TrdosViewSizesTrailerAndHobetaHeader) {
  Bytes program = Pattern(300, 9);
  Bytes image = Join({TapHeader(0, "GAME", 300, 10, 250), TapData(program),       // trailer, line 10
                      TapHeader(0, "NOSTART", 20, 16384, 20), TapData(Pattern(20, 1)),  // line 0
                      TapHeader(0, "SHORT", 300, 10, 250), TapData(Pattern(299, 1)),    // no trailer
                      TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2)),
                      TapHeader(1, "ARRAY", 4, 0, 0)});
  auto p = Parse(image);
  ASSERT_TRUE(p->status.ok());
  ASSERT_EQ(p->count(), 5u);

  const TapeEntry& game = p->at(0);
  EXPECT_EQ(game.trdosParams, 300u | (250u << 16));
  EXPECT_EQ(game.trailerLength, 4u);
  EXPECT_EQ(Bytes(game.trailer, game.trailer + 4), (Bytes{0x80, 0xAA, 10, 0}));
  EXPECT_EQ(game.unpackedSize, 304u);
  // This 304 is not the unpacked size but the data block as stored: 2 bytes of length, a flag, 300
  // of data and a checksum. The trailer is not on the tape.
  EXPECT_EQ(game.packedSize, 21u + 304u);
  const uint8_t* h = game.hobetaHeader;
  EXPECT_EQ(std::string(h, h + 8), "GAME    ");
  EXPECT_EQ(h[8], 'B');
  EXPECT_EQ(GetU16(h + 9), 300);
  EXPECT_EQ(GetU16(h + 11), 250);
  EXPECT_EQ(GetU16(h + 13), 512);  // 304 bytes in whole sectors
  EXPECT_EQ(GetU16(h + 15), trdos::hobetaChecksum(h));
  EXPECT_TRUE(game.fitsHobeta);
  // The hobeta header is worked out even when the configuration does not ask for it to be written.
  EXPECT_FALSE(game.writeHobetaHeader);

  EXPECT_EQ(Bytes(p->at(1).trailer, p->at(1).trailer + 4), (Bytes{0x80, 0xAA, 0, 0}));
  // The block is one byte shorter than the header's 300, so no trailer is added, and the size is
  // that of the 299 bytes present.
  EXPECT_EQ(p->at(2).trailerLength, 0u);
  EXPECT_EQ(p->at(2).unpackedSize, 299u);

  const TapeEntry& screen = p->at(3);
  // Code has its start address in the low word and its length in the high one, where a program has
  // its length low and its last header parameter high.
  EXPECT_EQ(screen.trdosParams, 16384u | (6912u << 16));
  EXPECT_EQ(screen.hobetaHeader[8], 'C');
  EXPECT_EQ(screen.unpackedSize, 6912u);

  const TapeEntry& array = p->at(4);  // header only
  // Types 0 and 3 become the letters B and C; type 1 stays a number.
  EXPECT_EQ(array.hobetaHeader[8], 1);
  EXPECT_EQ(array.unpackedSize, 0u);
  EXPECT_EQ(array.packedSize, 21u);
}

TEST(TapeDerive, HobetaFormAddsHeaderAndPadding) {
  Bytes image = Join({TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2)),
                      TapHeader(3, "SMALL", 100, 0, 0), TapData(Pattern(100, 2)), TapData(Pattern(98, 1))});
  GostraConfig config = GostraDefaults();
  config.extractHobeta = true;
  auto p = Parse(image, config);
  ASSERT_TRUE(p->status.ok());
  EXPECT_EQ(p->at(0).unpackedSize, 17u + 6912u);
  // 6912 bytes are 27 whole sectors, so nothing is added; the 100 bytes of the next entry need 156
  // to reach 256.
  EXPECT_EQ(p->at(0).hobetaPadding, 0u);
  EXPECT_EQ(p->at(1).unpackedSize, 17u + 100u + 156u);
  EXPECT_EQ(p->at(2).packedSize, 102u);  // headerless, L = 100
  // A block with no header gets one made for it: the name data1 padded to 8, and type C.
  EXPECT_TRUE(p->at(2).writeHobetaHeader);
  EXPECT_EQ(std::string(p->at(2).hobetaHeader, p->at(2).hobetaHeader + 9), "data1   C");
}

TEST(TapeDerive, TheHobetaLimitIs65280Bytes) {
  // 255 sectors of 256 bytes make 65280; one byte more would need a 256th sector.
  for (uint32_t payload : {65280u, 65281u}) {
    auto p = Parse(TapData(Pattern(payload, 0)));
    ASSERT_TRUE(p->status.ok());
    EXPECT_EQ(p->at(0).fitsHobeta, payload == 65280u) << payload;
  }
  // A program's trailer counts: 65276 + 4 bytes fit, 65277 + 4 do not.
  for (uint16_t payload : {uint16_t{65276}, uint16_t{65277}}) {
    auto p = Parse(Join({TapHeader(0, "BIG", payload, 0, payload), TapData(Pattern(payload, 0))}));
    // This guards the case: without the trailer both sizes would fit, and the check below would be
    // testing something else.
    ASSERT_EQ(p->at(0).trailerLength, 4u);
    EXPECT_EQ(p->at(0).fitsHobeta, payload == 65276) << payload;
    if (payload == 65276) {
      EXPECT_EQ(GetU16(p->at(0).hobetaHeader + 13), 0xFF00);  // 255 sectors
    }
  }
}

TEST(TapeDerive, HeaderlessNamesKeepAtMostFourDigits) {
  Bytes image;
  Bytes tiny = TapBlock(0xFF, {7});
  for (int i = 0; i < 12345; ++i) image.insert(image.end(), tiny.begin(), tiny.end());
  auto p = Parse(image);
  ASSERT_TRUE(p->status.ok());
  EXPECT_EQ(p->model.headerlessCount, 12345u);
  // The model counts five digits, but the name field has 8 characters, which is room for "data"
  // and four digits. So 12345 keeps its last four, and blocks 1 and 10001 share the name data0001.
  EXPECT_EQ(p->model.headerlessDigits, 5u);
  EXPECT_EQ(std::string(p->at(12344).hobetaHeader, p->at(12344).hobetaHeader + 8), "data2345");
  EXPECT_EQ(std::string(p->at(0).hobetaHeader, p->at(0).hobetaHeader + 8), "data0001");
}

TEST(TapeDerive, ParvelFormFillsAFileEntry) {
  using bsdos::FileEntry;
  Bytes image = Join({TapHeader(0, "GAME", 300, 10, 250), TapData(Pattern(300, 9)), TapBlock(0x42, Pattern(7, 1)),
                      TapHeader(3, "ALONE", 5, 1, 2)});
  GostraConfig config = GostraDefaults();
  config.parvelCompatible = true;
  config.extractHobeta = true;  // has no effect in this form
  auto p = Parse(image, config, 0x5A8B6C2Du);
  ASSERT_TRUE(p->status.ok());
  ASSERT_EQ(p->count(), 3u);
  const uint8_t* e = p->at(0).bsdosEntry;
  EXPECT_TRUE(p->at(0).inParvelForm);
  // The lone header at index 2 has 0x90 here, so having a data block adds the bit 0x20.
  EXPECT_EQ(e[FileEntry::kStatus], 0xB0);
  EXPECT_EQ(GetU32(e + FileEntry::kDateTime), 0x5A8B6C2Du);
  EXPECT_EQ(e[FileEntry::kFileType], 0);
  EXPECT_EQ(std::string(e + FileEntry::kFileName, e + FileEntry::kFileName + 10), "GAME      ");
  EXPECT_EQ(GetU16(e + FileEntry::kLen), 300);
  EXPECT_EQ(GetU16(e + FileEntry::kStart), 10);
  EXPECT_EQ(GetU16(e + FileEntry::kVars), 250);
  EXPECT_EQ(GetU16(e + FileEntry::kBody), 0);
  EXPECT_EQ(GetU32(e + FileEntry::kDataLength), 300u);
  EXPECT_EQ(e[FileEntry::kFlag], 0xFF);
  EXPECT_EQ(p->at(0).unpackedSize, 300u);  // no trailer, no hobeta header
  EXPECT_FALSE(p->at(0).writeHobetaHeader);

  EXPECT_EQ(Bytes(p->at(1).bsdosEntry, p->at(1).bsdosEntry + 32), Bytes(32, 0));  // headerless
  EXPECT_EQ(p->at(1).unpackedSize, 7u);
  EXPECT_EQ(p->at(2).bsdosEntry[FileEntry::kStatus], 0x90);  // header without data
  EXPECT_EQ(p->at(2).bsdosEntry[FileEntry::kFlag], 0xFF);
  EXPECT_EQ(p->at(2).unpackedSize, 0u);
}

TEST(TapeStamp, RoundTripsEveryPairAndRejectsNearMisses) {
  std::mt19937 random(42);
  // The edges of the 16-bit and 32-bit ranges, where a lost carry or a sign extension would show,
  // come before the random values.
  std::vector<uint32_t> values = {0, 1, 2, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (int i = 0; i < 100000; ++i) values.push_back(random());
  for (uint32_t v : values) {
    uint64_t stamp = trdos::encodeStamp(v);
    trdos::DecodedStamp decoded = trdos::decodeStamp(stamp);
    ASSERT_EQ(decoded.kind, trdos::StampKind::Pair) << v;
    ASSERT_EQ(decoded.pair, v);
    // The neighbours of a valid stamp must not be taken for a pair, so a time that is merely close
    // is not read as one.
    EXPECT_EQ(trdos::decodeStamp(stamp + 1).kind, trdos::StampKind::Nothing) << v;
    EXPECT_EQ(trdos::decodeStamp(stamp - 1).kind, trdos::StampKind::Nothing) << v;
  }
  EXPECT_EQ(trdos::encodeStamp(0), 120047616000100000ull);
  EXPECT_EQ(trdos::decodeStamp(trdos::kHeaderlessMarker).kind, trdos::StampKind::Headerless);
  EXPECT_EQ(trdos::decodeStamp(trdos::encodeStamp(0) + 100000).kind, trdos::StampKind::Nothing);  // even step
  EXPECT_EQ(trdos::decodeStamp(0).kind, trdos::StampKind::Nothing);
  EXPECT_EQ(trdos::decodeStamp(trdos::encodeStamp(0xFFFFFFFFu) + 200000).kind, trdos::StampKind::Nothing);
}

// The check asks whether the bytes that each length word promises are there: 5, 0, 1, 2 promises
// five and has two. It is looser than parseImage, which refuses a block of length 0.
TEST(TapeFormat, StructureCheck) {
  struct Case {
    Bytes image;
    bool sound;
  } cases[] = {
      {{}, true},
      {TapData({1, 2}), true},
      {{0x00, 0x00}, true},  // a length word of 0 passes this check
      {{0x05}, false},
      {{0x05, 0x00, 1, 2}, false},
      {Join({TapData({1}), {0x00}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(gostra::checkStructure(c.image.data(), c.image.size()), c.sound);
}

}  // namespace
