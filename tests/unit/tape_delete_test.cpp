// Deleting entries from a tape: which blocks are kept, that they are kept byte
// for byte and in order, and when the whole deletion is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/naming.h"
#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_naming.h"
#include "tests/fixtures/tap_builder.h"

using namespace gostra;

namespace {

using fixtures::Bytes;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

struct Result {
  Status status;
  Bytes kept;
  size_t runs = 0;
};

// KeepEntries calls this with a stretch of kept bytes, and context is the Result that Delete
// passed in. As each call adds to the end and counts itself, comparing kept checks order as well
// as content, and runs tells how the entries were grouped.
Status Collect(void* context, const uint8_t* bytes, uint64_t length) {
  auto& result = *static_cast<Result*>(context);
  result.kept.insert(result.kept.end(), bytes, bytes + length);
  ++result.runs;
  return Status::Success();
}

// The names as a delete list: each NUL-terminated, an empty name at the end.
std::string List(const std::vector<std::string>& names) {
  // The NULs are real characters of the std::string, so c_str() later shows Load the whole list.
  // For A.C and x it holds A.C, NUL, x, NUL, NUL; for no names it is a single NUL.
  std::string list;
  for (const auto& name : names) list += name + '\0';
  return list + '\0';
}

// Runs a deletion in the order it needs: outline the tape, load the names, then keep what is not
// named. The first two use EXPECT because ASSERT cannot stand in a function that returns a value,
// so a failure there is reported but the deletion still runs.
Result Delete(const Bytes& image, const std::vector<std::string>& names, const GostraConfig& config = GostraDefaults()) {
  TapeModel model;
  model.config = config;
  model.dosTime = 0x58A36C2Du;
  Result result;
  EXPECT_TRUE(OutlineTape(model, image.data(), image.size()).ok());
  DeleteNames list;
  EXPECT_TRUE(list.Load(List(names).c_str()).ok());
  result.status = KeepEntries(model, image.data(), image.size(), list, Collect, &result);
  return result;
}

// One tape, its entries as they are listed, and each entry's bytes.
struct Sample {
  Bytes image;
  std::vector<std::string> names;
  std::vector<Bytes> entries;
};

Sample MixedTape() {
  Sample s;
  s.entries = {Join({TapHeader(0, "GAME", 10, 1, 10), TapData(Pattern(10, 1))}),
               Join({TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2))}),
               TapBlock(0x42, Pattern(98, 3)),
               Join({TapHeader(3, "screen", 5, 0, 0x8000), TapData(Pattern(5, 4))}),
               TapHeader(1, "ALONE", 8, 0, 0x8000),
               Join({TapHeader(3, "SCREEN", 2, 0, 0x8000), TapData({1, 2})}),
               Bytes{0x01, 0x00, 0x00},  // a block of length 1: a flag and nothing else
               Join({TapHeader(3, "LAST", 3, 0, 0x8000), TapData({7, 8, 9})})};
  s.image = Join(s.entries);
  // Index by index, the names of the entries when no prefix is set. SCREEN, screen and SCREEN are
  // the same name once case is folded, hence [2] and [3]; the two headerless blocks, at indexes 2
  // and 6, are numbered apart from the rest.
  s.names = {"GAME.B", "SCREEN.C", "data1", "screen.C[2]", "ALONE.#01", "SCREEN.C[3]", "data2", "LAST.C"};
  return s;
}

GostraConfig Unnumbered() {
  GostraConfig config = GostraDefaults();
  config.numbering = kNumberingNone;
  return config;
}

TEST(TapeDelete, KeepsEveryOtherEntryByteForByte) {
  Sample s = MixedTape();
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<size_t> deleted;
    // The number of unbroken stretches of kept entries. Deleting 0, 2 and 7 leaves 1 and 3 to 6,
    // so two; deleting the first leaves 1 to 7, so one; deleting everything makes no call.
    size_t runs;
  } cases[] = {
      {"the first", {"GAME.B"}, {0}, 1},
      {"one in the middle", {"ALONE.#01"}, {4}, 2},
      {"the last", {"LAST.C"}, {7}, 1},
      {"a headerless block", {"data1"}, {2}, 2},
      {"the block of length 1", {"data2"}, {6}, 2},
      {"a duplicate by its suffix", {"SCREEN.C[3]"}, {5}, 2},
      {"the first of the duplicates", {"SCREEN.C"}, {1}, 2},
      {"several, with names repeated", {"LAST.C", "GAME.B", "data1", "GAME.B"}, {0, 2, 7}, 2},
      {"every one", s.names, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      // Names are compared exactly: case, suffix and all.
      {"no match", {"game.B", "SCREEN.C[4]", "SCREEN.C[2]", "LAST", "LAST.C ", "data01", ""}, {}, 1},
  };
  for (const auto& c : cases) {
    // Deleting SCREEN.C takes index 1 alone: the two later entries of that name are listed with
    // [2] and [3], so the bare name does not match them.
    Result result = Delete(s.image, c.names, Unnumbered());
    ASSERT_TRUE(result.status.ok()) << c.what;
    Bytes expected;
    for (size_t i = 0; i < s.entries.size(); ++i)
      if (std::find(c.deleted.begin(), c.deleted.end(), i) == c.deleted.end())
        expected.insert(expected.end(), s.entries[i].begin(), s.entries[i].end());
    EXPECT_EQ(result.kept, expected) << c.what;
    EXPECT_EQ(result.runs, c.runs) << c.what;  // adjacent kept entries go as one run
  }
}

TEST(TapeDelete, NamesAreTheListedOnesWithPrefixesAndForms) {
  Sample s = MixedTape();
  // With numbering on, the prefix makes the names unique and no suffix is added, so this takes
  // index 1 and leaves the other SCREEN entries at 3 and 5.
  EXPECT_EQ(Delete(s.image, {"001!   SCREEN.C"}).kept, Join({s.entries[0], Join({s.entries.begin() + 2, s.entries.end()})}));
  EXPECT_EQ(Delete(s.image, {"SCREEN.C"}).kept, s.image);  // the listed name has its prefix
  GostraConfig hobeta = GostraDefaults();
  hobeta.extractHobeta = true;
  EXPECT_EQ(Delete(s.image, {"002!   data1.$C"}, hobeta).kept,
            Join({s.entries[0], s.entries[1], Join({s.entries.begin() + 3, s.entries.end()})}));
  GostraConfig parvel = GostraDefaults();
  parvel.parvelCompatible = true;
  // This form has no number prefix even though the default numbering is on. The second headerless
  // block is the entry at index 6.
  EXPECT_EQ(Delete(s.image, {"headerless2"}, parvel).kept,
            Join({Join({s.entries.begin(), s.entries.begin() + 6}), s.entries[7]}));
}

TEST(TapeDelete, ATruncatedLastBlockRefusesTheWholeDeletion) {
  Bytes truncated = Join({TapHeader(3, "CUT", 100, 0, 0), TapData(Pattern(100, 1))});
  truncated.resize(truncated.size() - 10);
  Bytes image = Join({TapHeader(3, "A", 1, 0, 0), TapData({1}), truncated});
  // A name before the cut, the cut entry itself and a name that matches nothing: the refusal must
  // not depend on what is to be deleted.
  for (const char* name : {"A.C", "CUT.C", "none"}) {
    // Delete also expects OutlineTape to accept this image, so the refusal has to come from
    // KeepEntries.
    Result result = Delete(image, {name}, Unnumbered());
    EXPECT_EQ(result.status.hostCode, E_BAD_ARCHIVE) << name;
    EXPECT_STREQ(result.status.text(), "TAP image is corrupted and cannot be modified.");
    EXPECT_STREQ(result.status.reason, "last data block cut short") << name;
  }
  // So is a lone data block that runs past the end.
  Result lone = Delete(Join({TapData({1}), Bytes{0x09, 0x00, 0xFF}}), {"data1"}, Unnumbered());
  EXPECT_EQ(lone.status.hostCode, E_BAD_ARCHIVE);
  EXPECT_STREQ(lone.status.reason, "last data block cut short");
}

TEST(TapeDelete, BlocksWithWrongChecksumsAreCopiedAsTheyAre) {
  Bytes bad = TapData(Pattern(40, 1));
  // Index 10 lies in the payload, which begins at 3 after the length word and the flag, so the
  // checksum byte at the block's end no longer matches.
  bad[10] ^= 0x55;
  Bytes image = Join({TapHeader(3, "BAD", 40, 0, 0), bad, TapHeader(3, "GOOD", 1, 0, 0), TapData({1})});
  // A bad data checksum does not stop the deletion, and the copy carries the changed byte and the
  // old checksum, neither mended nor dropped.
  EXPECT_EQ(Delete(image, {"GOOD.C"}, Unnumbered()).kept, Join({TapHeader(3, "BAD", 40, 0, 0), bad}));
}

TEST(TapeDelete, ANameThatCannotBeFormedFailsAsListingWould) {
  // A compiled pattern of 193 spaces and the numbers in decimal: with ten
  // escaped bytes and ".200" each name is 254 characters, and the thousandth of
  // a kind ("[1000]") goes past 259.
  GostraConfig config = GostraDefaults();
  config.parvelCompatible = true;
  config.namingMode.decimal = 1;
  memset(config.namingMode.compiledPattern, 0, kCompiledPatternSize);
  memset(config.namingMode.compiledPattern, ' ', 193);
  memcpy(config.namingMode.compiledPattern + 193, "\1\2\3\4\5\6", 6);
  Bytes header = TapBlock(0x00, Join({{200}, Bytes(10, 0xFF), {0, 0, 0, 0, 0, 0}}));
  Bytes image;
  for (int i = 0; i < 1000; ++i) image.insert(image.end(), header.begin(), header.end());
  // A suffix of [999] still fits, as 254 + 5 = 259; the thousandth name needs 254 + 6 = 260. The
  // list matches nothing, so the failure comes from forming a name and not from deleting an entry.
  Result result = Delete(image, {"x"}, config);
  EXPECT_STREQ(result.status.text(), "Filename too long");
  // Nothing reached the callback, though the 999 entries before the failing one were to be kept.
  EXPECT_TRUE(result.kept.empty());
}

TEST(TapeDelete, AnEmptyTapeAndAnEmptyList) {
  Result empty = Delete({}, {"x"});
  EXPECT_TRUE(empty.status.ok());
  // For an empty tape the callback is not called at all, not even with a length of 0.
  EXPECT_EQ(empty.runs, 0u);
  Sample s = MixedTape();
  EXPECT_EQ(Delete(s.image, {}).kept, s.image);
}

// A deletion names the entries in one pass of its own: every name it forms must
// be the one listing shows, duplicates and all, in every form.
TEST(TapeDelete, ItNamesEntriesAsListingDoes) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    GostraConfig config = GostraDefaults();
    config.numbering = random() % 3;
    config.extractHobeta = random() % 2;
    config.parvelCompatible = random() % 3 == 0;
    // Few names, so that many repeat in either letter case.
    static const char* const kNames[] = {"A", "a", "GAME", "game", "X#Y", "NUL.BAK"};
    std::vector<Bytes> entries;
    int count = 1 + random() % 40;
    for (int i = 0; i < count; ++i) {
      Bytes data = TapData(Pattern(random() % 20, uint8_t(i)));
      if (random() % 4 == 0) {
        entries.push_back(data);
      } else {
        Bytes header = TapHeader(random() % 2 ? 3 : 0, kNames[random() % 6], 5, 0, 0);
        // About a fifth of the headers stand alone: 21 bytes, with flag 0 at index 2. A data block
        // with 17 payload bytes is 21 long too, so the loop below has to look at the flag as well
        // as the size.
        entries.push_back(random() % 5 == 0 ? header : Join({header, data}));
      }
    }
    // A header alone followed by a lone data block would make one entry of them.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
      if (entries[i].size() == 21 && entries[i][2] == 0x00 && entries[i + 1][2] == 0xFF)
        entries[i] = Join({entries[i], TapData({})});
    Bytes image = Join(entries);
    TapeModel listed;
    listed.config = config;
    listed.dosTime = 0x58A36C2Du;
    ASSERT_TRUE(parseImage(listed, image.data(), image.size()).ok());
    ASSERT_TRUE(checkNames(listed).ok());
    // If the parser grouped the blocks otherwise than they were built, entry i here and entries[i]
    // would not be the same bytes, and the rest of the round would prove nothing.
    ASSERT_EQ(listed.entries.Count(), entries.size());
    std::vector<std::string> names;
    std::vector<size_t> deleted;
    String name;
    for (uint32_t i = 0; i < listed.entries.Count(); ++i) {
      ASSERT_TRUE(entryName(listed, *listed.entries.At(i), true, name).ok());
      if (random() % 2) {
        names.emplace_back(name.Data(), name.Length());
        deleted.push_back(i);
      }
    }
    Result result = Delete(image, names, config);
    ASSERT_TRUE(result.status.ok());
    Bytes expected;
    for (size_t i = 0; i < entries.size(); ++i)
      if (std::find(deleted.begin(), deleted.end(), i) == deleted.end()) expected = Join({expected, entries[i]});
    EXPECT_EQ(result.kept, expected) << round;
  }
}

// Outlining a tape for deleting refuses what opening it for listing refuses.
TEST(TapeDelete, OutliningRefusesWhatListingRefuses) {
  Bytes header = TapHeader(0, "P", 1, 0, 1);
  Bytes badHeader = header;
  badHeader[6] ^= 1;
  Bytes tiny = TapData({});
  Bytes many, numbered;
  for (int i = 0; i < 100001; ++i) many.insert(many.end(), tiny.begin(), tiny.end());
  for (int i = 0; i < 257; ++i) numbered.insert(numbered.end(), tiny.begin(), tiny.end());
  GostraConfig unnumbered = GostraDefaults();
  unnumbered.numbering = kNumberingNone;
  struct Case {
    const char* what;
    Bytes image;
    GostraConfig config;
  } cases[] = {
      {"one byte", {0x01}, GostraDefaults()},
      {"a length word of 0 after a header", Join({header, {0, 0, 0xFF}}), GostraDefaults()},
      {"a header cut short", Bytes(header.begin(), header.end() - 2), GostraDefaults()},
      {"a wrong header checksum", Join({TapData({1}), badHeader}), GostraDefaults()},
      {"100001 entries", many, unnumbered},
      {"257 numbered entries", numbered, GostraDefaults()},
      {"257 entries unnumbered", numbered, unnumbered},
      {"a truncated last block", Join({header, Bytes{9, 0, 0xFF, 1}}), GostraDefaults()},
  };
  for (const auto& c : cases) {
    TapeModel listed, outlined;
    listed.config = outlined.config = c.config;
    Status expected = parseImage(listed, c.image.data(), c.image.size());
    // Listing can refuse in two steps, and the second needs a model that was parsed, so the first
    // failure is the one to compare.
    if (expected.ok()) expected = checkNames(listed);
    Status got = OutlineTape(outlined, c.image.data(), c.image.size());
    EXPECT_EQ(got.flags, expected.flags) << c.what;
    EXPECT_EQ(got.hostCode, expected.hostCode) << c.what;
    EXPECT_EQ(got.message, expected.message) << c.what;
    // Count and digits are compared just for accepted images. The digits set how wide the data
    // numbers are written, so a difference would give names that do not match the listing.
    if (expected.ok()) {
      EXPECT_EQ(outlined.outlinedCount, listed.entries.Count()) << c.what;
      EXPECT_EQ(outlined.headerlessDigits, listed.headerlessDigits) << c.what;
    }
  }
}

}  // namespace
