// Copying files into tapes and deleting entries, through the real DLL as the
// file manager calls it. Every tape that packing or deleting writes here is
// also read by tzxlist and converted by tapeconv (gostra_outside.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/fixtures/tap_builder.h"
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
using gostra_it::Boxes;
using gostra_it::Defaults;
using gostra_it::Delete;
using gostra_it::FilesIn;
using gostra_it::GostraCopy;
using gostra_it::Outcome;
using gostra_it::Pack;

constexpr uint64_t kHeaderlessMarker = 120906609480000000ull;
// Packs two 16-bit words into one file time: each step of the 32-bit number is 200000 units, with
// `low` in its lower half. Stamp(300, 250) gives 300 + 250 * 65536 = 16384300 steps past the base.
// `low` must stay under 65536, or its upper bits mix with `high`.
uint64_t Stamp(uint32_t low, uint32_t high) { return 120047616000100000ull + 200000ull * (low | uint64_t{high} << 16); }

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

// A call that must succeed quietly, and whose tape the outside readers read as we do.
void PackOk(const GostraCopy& gostra, const std::string& image, const std::string& folder,
            const std::vector<std::string>& names, int flags = 0) {
  Outcome outcome = Pack(gostra, image, folder, names, flags);
  // ASSERT_EQ returns from this helper only. The calling test goes on, so a failed pack may show
  // up again in that test's own comparisons.
  ASSERT_EQ(outcome.code, 0) << outcome.boxes;
  EXPECT_EQ(outcome.boxes, "");
  gostra_it::ExpectOutsideReadersAgree(image);
}
// The counterpart of PackOk for deleting. A name that matches no entry still counts as success
// here, and what was really removed is left to the caller to compare.
void DeleteOk(const GostraCopy& gostra, const std::string& image, const std::vector<std::string>& names) {
  Outcome outcome = Delete(gostra, image, names);
  ASSERT_EQ(outcome.code, 0) << outcome.boxes;
  EXPECT_EQ(outcome.boxes, "");
  // Deleting every entry leaves a file of zero bytes, which holds no block for the outside readers
  // to compare, so they are asked only about a tape that has some.
  if (it::FileSize(image) != 0) gostra_it::ExpectOutsideReadersAgree(image);
}

// Every entry of a tape extracted into `folder` under its listed name: the
// names, the bytes and the creation times the files were given.
struct Extracted {
  // The three vectors run in step: index i in each of them is the i-th entry of the walk.
  // ExtractAll fills them together, and the round trips rely on that to compare entry by entry.
  std::vector<std::string> names;
  std::vector<Bytes> bytes;
  std::vector<uint64_t> creation;
};

// Walks the tape in extract mode and sends each entry to `folder` under the very name it was
// listed with. That lets a caller hand `names` and `folder` straight to PackOk as the sources of a
// new tape. A failed entry is reported, and the loop still collects the others.
Extracted ExtractAll(const GostraCopy& gostra, const std::string& image, const std::string& folder) {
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
  EXPECT_EQ(walk.openResult, 0) << image;
  EXPECT_EQ(Boxes(log), "");
  Extracted out;
  // The i-th process result belongs to the i-th entry, so a failure is reported with the name of
  // the entry it concerns.
  for (size_t i = 0; i < walk.entries.size(); ++i) {
    EXPECT_EQ(walk.processResults[i], 0) << walk.entries[i].name;
    std::string path = folder + "\\" + walk.entries[i].name;
    out.names.push_back(walk.entries[i].name);
    out.bytes.push_back(it::ReadFileBytes(path));
    out.creation.push_back(gostra_it::HeldCreationTime(path));
  }
  return out;
}

// A tape's entries as the test reads its blocks: the 17 header bytes (none
// for a lone data block) and whether a data block follows.
struct Entry {
  // Type at 0, name at 1 to 10, then three little-endian words at 11, 13 and 15. Flag and checksum
  // are left out. Empty means that the entry has no header, which the round trip tests with
  // empty().
  Bytes header;
  bool hasData = false;
};
// Reads the blocks without the plug-in, so that a mistake made alike in packing and in extracting
// cannot hide. It expects a whole tape: the length word is not checked against the end before the
// header bytes are copied.
std::vector<Entry> Entries(const Bytes& tape) {
  std::vector<Entry> entries;
  bool pending = false;
  for (size_t at = 0; at + 3 <= tape.size();) {
    size_t length = tape[at] | tape[at + 1] << 8;
    // A header block is 19 bytes long by its length word: a flag of 0, 17 header bytes and a
    // checksum. With the length word at `at`, the 17 bytes lie from at + 3 up to, not including,
    // at + 20, where the checksum is.
    if (length == 19 && tape[at + 2] == 0x00) {
      entries.push_back({Bytes(tape.begin() + at + 3, tape.begin() + at + 20), false});
      pending = true;
    } else if (pending) {
      // Only the first data block after a header belongs to it. A second one finds `pending`
      // cleared and becomes an entry of its own, and a header straight after a header leaves the
      // earlier one without data.
      entries.back().hasData = true;
      pending = false;
    } else {
      entries.push_back({{}, true});
    }
    // The length word does not count its own two bytes, so a header block advances by 21.
    at += length + 2;
  }
  return entries;
}

// ---- Round trips: extract, pack what came out into a new tape, extract again.

Bytes RoundTripTape() {
  // Entries chosen to strain the names and the header fields: a block without header, a name with
  // characters Windows forbids in file names, "SAME" and "same", which Windows takes for one file
  // name, an autostart of 40000, which is no line number, and a header with no data at the very
  // end.
  return Join({TapHeader(0, "GAME", 300, 10, 250), TapData(Pattern(300, 1)),
               TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2)),
               TapHeader(3, "SAME", 100, 0, 0x8000), TapData(Pattern(100, 3)), TapData(Pattern(98, 4)),
               TapHeader(1, "ARRAY", 8, 0x8E00, 0x8000), TapData(Pattern(8, 5)),
               TapHeader(3, "A/B*C:D", 5, 1, 0x8000), TapData(Pattern(5, 6)),
               TapHeader(3, "same", 3, 7, 0x8000), TapData({1, 2, 3}),
               TapHeader(0, "AUTO", 40, 40000, 40), TapData(Pattern(40, 7)),
               TapHeader(3, "ALONE", 10, 0x5000, 0x8000)});
}

// Builds the fixed 9-byte record of a separator, padded with zeros. The text must not be longer
// than the record, since its length is copied unchecked; up to 8 characters leave a zero at the
// end.
std::vector<uint8_t> Separator(const char* text) {
  std::vector<uint8_t> record(9, 0);
  memcpy(record.data(), text, strlen(text));
  return record;
}

TEST(GostraPackRoundTrip, WhatIsListedAndExtractedPacksBackInEveryForm) {
  std::vector<uint8_t> colon = Separator(":"), hash = Separator("#");
  uint8_t naming[208] = {6, 1, 0, 0, 3};  // decimal, the gap of a fixed-width font
  struct Form {
    const char* what;
    std::vector<std::string> settings;
    // These choose how strictly headers are compared below: `hobeta` limits the name to 8
    // characters and excuses the headerless block, `parvel` demands all 17 header bytes.
    bool hobeta, parvel;
  } forms[] = {
      {"TR-DOS names", {}, false, false},
      {"hobeta files", {"ExtractHobeta=1"}, true, false},
      {"hobeta files, whole sectors", {"ExtractHobeta=1", "SmartLenDetect=0"}, true, false},
      {"no numbers", {"FileNameNumbering=0"}, false, false},
      {"hexadecimal numbers and \":\"",
       {"FileNameNumbering=1", it::ProfileRecord("FileNameNumberingSeparator", colon.data(), 9)}, false, false},
      {"the separator \"#\"", {it::ProfileRecord("FileNameNumberingSeparator", hash.data(), 9)}, false, false},
      {"Parvel-compatible names", {"ParvelCompatible=1"}, false, true},
      {"Parvel-compatible, pattern 2 in decimal",
       {"ParvelCompatible=1", "ParamsPatternN=2", it::ProfileRecord("FileNamingMode", naming, sizeof naming)}, false,
       true},
  };
  Bytes tape = RoundTripTape();
  std::vector<Entry> original = Entries(tape);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    GostraCopy gostra(form.settings);
    it::ScratchFolder folder;
    gostra_it::ForgetCreationTimes();
    std::string first = folder.Path("first.tap"), second = folder.Path("second.tap");
    it::WriteFileBytes(first, tape);
    Extracted out = ExtractAll(gostra, first, folder.Path("out"));
    ASSERT_EQ(out.names.size(), original.size());
    // The listed names are the source names, so whatever type, number or parameters the plug-in
    // writes into a name must be understood again when it is packed.
    PackOk(gostra, second, folder.Path("out"), out.names);
    Extracted back = ExtractAll(gostra, second, folder.Path("back"));
    EXPECT_EQ(back.names, out.names);
    ASSERT_EQ(back.bytes.size(), out.bytes.size());
    // The new tape is also compared block by block, not just through a second extraction: an error
    // that packing makes and extracting undoes would leave `back` equal to `out`.
    std::vector<Entry> packed = Entries(it::ReadFileBytes(second));
    ASSERT_EQ(packed.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      SCOPED_TRACE(out.names[i]);
      EXPECT_EQ(back.bytes[i], out.bytes[i]);  // hobeta files among them, byte for byte
      // A headerless block packed back from a hobeta file gets a code header
      // named as the block was listed.
      bool headerless = original[i].header.empty();
      if (headerless && form.hobeta) continue;
      EXPECT_EQ(back.creation[i], out.creation[i]);
      // Has to stop the test on a difference: the code below indexes into both headers, and an
      // empty one would be read out of range.
      ASSERT_EQ(packed[i].header.empty(), headerless);
      if (headerless) continue;
      const Bytes &was = original[i].header, &is = packed[i].header;
      if (form.parvel) {
        EXPECT_EQ(is, was);  // the names carry every header field
        continue;
      }
      // TR-DOS names carry type and name, the stamp the two parameters that
      // the TR-DOS view shows, the trailer the autostart line.
      EXPECT_EQ(is[0], was[0]);
      // A hobeta header has room for 8 characters of name, while a tape header has 10, so only the
      // first 8 can be expected to survive that form.
      size_t nameBytes = form.hobeta ? 8 : 10;
      EXPECT_EQ(Bytes(is.begin() + 1, is.begin() + 1 + nameBytes), Bytes(was.begin() + 1, was.begin() + 1 + nameBytes));
      auto word = [](const Bytes& h, size_t at) { return h[at] | h[at + 1] << 8; };
      EXPECT_EQ(word(is, 11), word(was, 11));  // blockLength
      if (was[0] == 0) {
        // A line of 16384 or more means no autostart, and such values count as equal. The tape's
        // "AUTO" has 40000 and may come back as 0x8000: both become 0 here, while the 10 of "GAME"
        // must come back as 10.
        auto line = [&](const Bytes& h) { return word(h, 13) < 16384 ? word(h, 13) : 0; };
        EXPECT_EQ(line(is), line(was));
        // For a program the second parameter is compared, for the other types the first one,
        // because a file time has room for the length and just one more word.
        EXPECT_EQ(word(is, 15), word(was, 15));
      } else {
        EXPECT_EQ(word(is, 13), word(was, 13));
      }
    }
  }
}

// A tape name that Windows would open as a device, extension and all, is
// escaped in the listing (numbering off), so its copy is a real file that packs back.
TEST(GostraPackRoundTrip, DeviceNamesWithAnExtension) {
  // Numbering must be off: a prefix such as "000!   " would already keep the name from being a
  // device name, and nothing would need escaping.
  GostraCopy unnumbered({"FileNameNumbering=0"});
  it::ScratchFolder folder;
  std::string image = folder.Path("devices.tap");
  Bytes tape = Join({TapHeader(3, "NUL.BAK", 4, 0, 0x8000), TapData({1, 2, 3, 4}), TapHeader(3, "com1 .x", 2, 0, 0x8000),
                     TapData({5, 6})});
  it::WriteFileBytes(image, tape);
  Extracted out = ExtractAll(unnumbered, image, folder.Path("out"));
  // Each letter of the device name becomes "#" and its hexadecimal code: N, U, L are 4E, 55, 4C.
  // In the second name only "com" is escaped, the digit, the space and the extension stay, and
  // lower case is kept as 63, 6F, 6D.
  EXPECT_EQ(out.names, (std::vector<std::string>{"#4E#55#4C.BAK.C", "#63#6F#6D1 .x.C"}));
  EXPECT_EQ(out.bytes, (std::vector<Bytes>{{1, 2, 3, 4}, {5, 6}}));
  PackOk(unnumbered, folder.Path("back.tap"), folder.Path("out"), out.names);
  EXPECT_EQ(it::ReadFileBytes(folder.Path("back.tap")), tape);
}

// ---- Packing sources of every kind into new and existing tapes.

TEST(GostraPack, SourcesOfEveryKindBecomeTheirBlocks) {
  it::ScratchFolder folder;
  Bytes game = Pattern(300, 1), screen = Pattern(6912, 2), lone = Pattern(98, 3);
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  CreateDirectoryW(Wide(src + "\\sub").c_str(), nullptr);
  it::WriteFileBytes(src + "\\GAME.B", Join({game, {0x80, 0xAA, 10, 0}}));
  gostra_it::HoldCreationTime(src + "\\GAME.B", Stamp(300, 250));
  it::WriteFileBytes(src + "\\PLAIN.B", Join({game, {0x80, 0xAA, 10, 0}}));  // no stamp
  // The name on the tape comes from the hobeta header, so this file becomes "LOADING" and not
  // "SCREEN". Its start 16384 and length 6912 come from there too.
  it::WriteFileBytes(src + "\\sub\\SCREEN.$C", HobetaFile("LOADING", 'C', 16384, 6912, screen));
  it::WriteFileBytes(src + "\\loose.C", screen);
  it::WriteFileBytes(src + "\\headerless1", lone);
  // The name itself carries the header: type 1 after the dot, then length 0008 and the parameters
  // 8E00 and 8000 in hexadecimal. They return as TapHeader(1, "TABLE", 8, 0x8E00, 0x8000).
  std::string parvel = "TABLE.1" + std::string(31, ' ') + "0008 8E00 8000 0000 FF 00";
  it::WriteFileBytes(src + "\\" + parvel, Pattern(8, 4));

  std::string image = folder.Path("new.tap");
  // The request is built by hand because this test also sets a sub-path, which the short Pack
  // helper has no argument for.
  host::PackRequest request;
  request.image = image;
  request.srcPath = src + "\\";
  request.hasSubPath = true;
  request.subPath = "ignored";  // a tape has no folders
  // The blocks must come in the order of this list. "sub\\" names the folder itself and adds no
  // block, while the file in it is named by its own path.
  request.names = {"GAME.B", "PLAIN.B", "sub\\", "sub\\SCREEN.$C", "loose.C", "headerless1", parvel};
  host::BoxLog log;
  host::CallOutcome outcome = host::Pack(Defaults().plugin(), request, log);
  ASSERT_EQ(outcome.result, 0) << Boxes(log);
  // Spelled out byte by byte from the fixture builders, so that order, names, parameters and
  // checksums are checked at once.
  Bytes expected = Join({TapHeader(0, "GAME", 300, 10, 250), TapData(game),
                         TapHeader(0, "PLAIN", 304, 0x8000, 304), TapData(Join({game, {0x80, 0xAA, 10, 0}})),
                         TapHeader(3, "LOADING", 6912, 16384, 0x8000), TapData(screen),
                         TapHeader(3, "loose", 6912, 0, 0x8000), TapData(screen), TapData(lone),
                         TapHeader(1, "TABLE", 8, 0x8E00, 0x8000), TapData(Pattern(8, 4))});
  EXPECT_EQ(it::ReadFileBytes(image), expected);
  gostra_it::ExpectOutsideReadersAgree(image);

  // Appending to it keeps what is there; a list of folders alone appends nothing.
  PackOk(Defaults(), image, src, {"loose.C"});
  EXPECT_EQ(it::ReadFileBytes(image), Join({expected, TapHeader(3, "loose", 6912, 0, 0x8000), TapData(screen)}));
  Outcome folders = Pack(Defaults(), folder.Path("folders.tap"), src, {"sub\\"});
  EXPECT_EQ(folders.code, 0);
  // The call succeeds and the new tape exists with no bytes in it, unlike a refused call, which
  // leaves no new file.
  EXPECT_EQ(it::FileSize(folder.Path("folders.tap")), 0u);
  // Files are left where they were.
  EXPECT_TRUE(it::FileExists(src + "\\GAME.B"));
}

// Each refusal leaves an existing tape byte for byte as it was, and leaves no
// new tape behind.
TEST(GostraPack, RefusalsLeaveTheTapeAsItWas) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  it::WriteFileBytes(src + "\\small.C", Pattern(10, 1));
  // The length word of a block has 16 bits and also counts flag and checksum: 65533 + 2 = 65535 is
  // the most it can hold. One byte more, as in larger.C, no longer fits.
  it::WriteFileBytes(src + "\\largest.C", Pattern(65533, 2));
  it::WriteFileBytes(src + "\\larger.C", Pattern(65534, 3));
  Bytes badSize = HobetaFile("S", 'C', 0, 10, Pattern(10, 1));
  // Ten bytes of data need one sector, and this makes the header claim two.
  badSize[14] = 2;
  uint32_t sum = 0;
  // The hobeta checksum must be made right again, or the file would be wrong in two ways. It is
  // the sum of byte * 257 + index over bytes 0 to 14, and the indexes alone add up to 105, hence
  // sum * 257 + 105, stored low byte first.
  for (int k = 0; k < 15; ++k) sum += badSize[k];
  badSize[15] = static_cast<uint8_t>(sum * 257 + 105);
  badSize[16] = static_cast<uint8_t>((sum * 257 + 105) >> 8);
  it::WriteFileBytes(src + "\\bad.$C", badSize);

  // 481 * 65533 = 31521373 bytes of data against the 31457280 of 30 MiB. One source named over and
  // over is enough, and the count stays well below the limit of 10000 files.
  std::vector<std::string> tooMuch(481, "largest.C");
  struct Case {
    const char* what;
    // Three of the lists begin with a source that packs well, so a tape written piece by piece
    // before the bad source was met would be seen to have changed.
    std::vector<std::string> names;
    int code;
    const char* box;
  } cases[] = {
      {"a file over 65533 bytes", {"small.C", "larger.C"}, E_NOT_SUPPORTED,
       "[Gostra error] Cannot pack files larger than 65533 bytes.\n"},
      {"more than 30 MiB", tooMuch, 1,
       "[Gostra error] Cannot pack more than 30Mb at a time to TAP image. Sorry :(\\nIf you really want this, please "
       "write to plugin author.\n"},
      {"a hobeta size field that disagrees", {"small.C", "bad.$C"}, E_BAD_DATA,
       "[Gostra error] Bad hobeta file: invalid size in hobeta header\n"},
      {"a missing source", {"small.C", "missing.C"}, E_EOPEN, ""},
  };
  Bytes existing = Join({TapHeader(3, "OLD", 4, 0, 0x8000), TapData({1, 2, 3, 4})});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = folder.Path("existing.tap"), fresh = folder.Path("fresh.tap");
    it::WriteFileBytes(image, existing);
    Outcome outcome = Pack(Defaults(), image, src, c.names);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.boxes, c.box);
    EXPECT_EQ(it::ReadFileBytes(image), existing);
    // The same call on a path where no tape exists yet. The path is shared by all cases, so a file
    // left behind by one would fail its check at once.
    outcome = Pack(Defaults(), fresh, src, c.names);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_FALSE(it::FileExists(fresh));
  }
  // At the limits themselves: a file of 65,533 bytes, and an image of
  // 31,457,000 bytes with a file of 276 bytes (its data block adds 280).
  PackOk(Defaults(), folder.Path("largest.tap"), src, {"largest.C"});
  // 65533 data bytes with length word, flag and checksum make 65537 bytes. 479 of these blocks
  // give 31392223, and a 480th would pass 31457000.
  Bytes big = TapData(Pattern(65533, 4));
  Bytes full;
  full.reserve(31457000);
  while (full.size() + big.size() <= 31457000) full.insert(full.end(), big.begin(), big.end());
  // One last block fills the gap exactly: 64777 bytes are left, of which 4 are its framing, so it
  // gets 64773 zero bytes.
  full = Join({full, TapBlock(0xFF, Bytes(31457000 - full.size() - 4, 0))});
  ASSERT_EQ(full.size(), 31457000u);
  it::WriteFileBytes(src + "\\fits.C", Pattern(276, 5));
  it::WriteFileBytes(src + "\\over.C", Pattern(277, 5));
  std::string nearly = folder.Path("nearly-full.tap");
  it::WriteFileBytes(nearly, full);
  // 277 bytes make a data block of 281, and 31457000 + 281 is one byte over 30 MiB.
  EXPECT_EQ(Pack(Defaults(), nearly, src, {"over.C"}).code, 1);
  EXPECT_EQ(it::FileSize(nearly), 31457000u);
  PackOk(Defaults(), nearly, src, {"fits.C"});
  // The 21 bytes of the header do not count towards the limit: the image may end at 31457301
  // bytes, though 30 MiB is 31457280.
  EXPECT_EQ(it::FileSize(nearly), 31457000u + 21 + 280);
}

// Files on drive C: of a Wine prefix open several times slower than on Z:,
// so the ten thousand files of this test are read from $TEST_TMP.
TEST(GostraPack, TheTenThousandAndFirstFileIsRefused) {
  it::ScratchFolder scratch;  // where $TEST_TMP is not set
  std::string tmp = it::EnvironmentPath("TEST_TMP");
  if (tmp.empty()) tmp = scratch.path();
  // The process number keeps two runs that share the same temporary folder out of each other's
  // files.
  std::string folder = tmp + "\\gostra-many-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryW(Wide(tmp).c_str(), nullptr);
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  std::string image = folder + "\\existing.tap";
  it::WriteFileBytes(folder + "\\small.C", Pattern(10, 1));
  Bytes existing = Join({TapHeader(3, "OLD", 4, 0, 0x8000), TapData({1, 2, 3, 4})});
  it::WriteFileBytes(image, existing);
  // Ten thousand files are read before the refusal: under the emulated 32-bit
  // Wine on a busy machine that takes longer than the driver's usual limit.
  host::PackRequest request;
  request.image = image;
  request.srcPath = folder + "\\";
  // One small file named 10001 times, so just one source has to be created. The count is one over
  // the limit of 10000.
  request.names = std::vector<std::string>(10001, "small.C");
  host::BoxLog log;
  log.timeoutMs = 900000;
  host::CallOutcome called = host::Pack(Defaults().plugin(), request, log);
  // Checked apart from the result, so that a call which hung or lost its thread is not taken for a
  // refusal.
  EXPECT_FALSE(called.call.threadEnded);
  EXPECT_FALSE(called.call.timedOut);
  Outcome outcome{called.result, Boxes(log)};
  EXPECT_EQ(outcome.code, E_TOO_MANY_FILES);
  EXPECT_EQ(outcome.boxes, "[Gostra error] Cannot pack more than 10000 files at a time to TAP image.\\nSorry :(\n");
  EXPECT_EQ(it::ReadFileBytes(image), existing);
  // (A new tape refused is removed as after the other refusals.)
  for (const char* name : {"\\small.C", "\\existing.tap"}) DeleteFileW(Wide(folder + name).c_str());
  RemoveDirectoryW(Wide(folder).c_str());
}

TEST(GostraPack, ImagesThatCannotBeExtendedAreLeftAlone) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  it::WriteFileBytes(src + "\\x.C", {1});
  struct Case {
    const char* what;
    Bytes image;
    // 0 leaves the time the file got when it was written; any other value is set on the file
    // before packing.
    uint64_t lastWrite;
    int code;
    const char* box;
  } cases[] = {
      {"length words that overrun the end", Join({TapData({1, 2}), {0x05, 0x00, 0xFF}}), 0, E_BAD_ARCHIVE,
       "[Gostra error] TAP image is corrupted and cannot be modified.\n"},
      {"one stray byte", Join({TapData({1, 2}), {0x05}}), 0, E_BAD_ARCHIVE,
       "[Gostra error] TAP image is corrupted and cannot be modified.\n"},
      {"last written in 1979", TapData({1}), it::LocalToFileTime(1979, 12, 31, 23, 0, 0), E_EOPEN, ""},
  };
  for (const auto& c : cases) {
    std::string image = folder.Path("image.tap");
    it::WriteFileBytes(image, c.image);
    if (c.lastWrite != 0) it::SetLastWrite(image, c.lastWrite);
    Outcome outcome = Pack(Defaults(), image, src, {"x.C"});
    EXPECT_EQ(outcome.code, c.code) << c.what;
    EXPECT_EQ(outcome.boxes, c.box) << c.what;
    EXPECT_EQ(it::ReadFileBytes(image), c.image) << c.what;
  }
  std::string huge = folder.Path("huge.tap");
  // 2 GiB is one byte more than a signed 32-bit size can hold. The file is sparse, so it does not
  // take that space on disk.
  it::MakeSparseFile(huge, 0x80000000ull);
  EXPECT_EQ(Pack(Defaults(), huge, src, {"x.C"}).code, E_UNKNOWN_FORMAT);
  EXPECT_EQ(it::FileSize(huge), 0x80000000ull);
}

TEST(GostraPack, MoveModeDeletesTheSourcesOnlyOnceTheTapeIsWritten) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryW(Wide(src).c_str(), nullptr);
  CreateDirectoryW(Wide(src + "\\dir").c_str(), nullptr);
  // Called again before the second part, because the first successful move has deleted the
  // sources.
  auto sources = [&] {
    it::WriteFileBytes(src + "\\A.C", {1});
    it::WriteFileBytes(src + "\\dir\\B.C", {2});
    it::WriteFileBytes(src + "\\large.C", Pattern(65534, 1));
  };
  sources();
  std::string image = folder.Path("moved.tap");
  PackOk(Defaults(), image, src, {"A.C", "dir\\", "dir\\B.C"}, PK_PACK_MOVE_FILES);
  EXPECT_FALSE(it::FileExists(src + "\\A.C"));
  EXPECT_FALSE(it::FileExists(src + "\\dir\\B.C"));
  EXPECT_EQ(GetFileAttributesW(Wide(src + "\\dir").c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD{FILE_ATTRIBUTE_DIRECTORY});

  // A failed call deletes nothing.
  sources();
  Bytes before = it::ReadFileBytes(image);
  EXPECT_EQ(Pack(Defaults(), image, src, {"A.C", "large.C"}, PK_PACK_MOVE_FILES).code, E_NOT_SUPPORTED);
  EXPECT_TRUE(it::FileExists(src + "\\A.C"));
  EXPECT_EQ(it::ReadFileBytes(image), before);

  // A source that cannot be deleted: the blocks stay appended, the others go.
  HANDLE held = CreateFileW(Wide(src + "\\A.C").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Outcome outcome = Pack(Defaults(), image, src, {"A.C", "dir\\B.C"}, PK_PACK_MOVE_FILES);
  CloseHandle(held);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.boxes, "[Gostra error] Error deleting source files/directories\n");
  EXPECT_TRUE(it::FileExists(src + "\\A.C"));
  EXPECT_FALSE(it::FileExists(src + "\\dir\\B.C"));
  // Result 1 does not mean an unchanged tape here: both files have been appended, and packing A.C
  // again would put it on the tape twice.
  EXPECT_EQ(it::ReadFileBytes(image), Join({before, TapHeader(3, "A", 1, 0, 0x8000), TapData({1}),
                                            TapHeader(3, "B", 1, 0, 0x8000), TapData({2})}));
  gostra_it::ExpectOutsideReadersAgree(image);
}

// ---- Deleting.

struct Sample {
  // The entries joined in order, so a tape without some of them can be put together from the same
  // bytes.
  Bytes image;
  std::vector<Bytes> entries;  // the bytes of each entry
};

// The positions matter, because the cases name entries by index: 0 GAME, 1 SCREEN, 2 a block
// without header, 3 a header without data, 4 a second SCREEN, 5 LAST. The lone header at 3 stands
// right before another header, where a wrong pairing would take the neighbour's blocks along.
Sample MixedTape() {
  Sample s;
  s.entries = {Join({TapHeader(0, "GAME", 10, 1, 10), TapData(Pattern(10, 1))}),
               Join({TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2))}),
               TapBlock(0x42, Pattern(98, 3)),
               TapHeader(1, "ALONE", 8, 0, 0x8000),
               Join({TapHeader(3, "SCREEN", 2, 0, 0x8000), TapData({1, 2})}),
               Join({TapHeader(3, "LAST", 3, 0, 0x8000), TapData({7, 8, 9})})};
  s.image = Join(s.entries);
  return s;
}

// The tape expected after deleting the entries with these indexes, joined from the untouched bytes
// of the others. The order of `deleted` does not matter.
Bytes Without(const Sample& s, const std::vector<size_t>& deleted) {
  Bytes kept;
  for (size_t i = 0; i < s.entries.size(); ++i)
    if (std::find(deleted.begin(), deleted.end(), i) == deleted.end())
      kept.insert(kept.end(), s.entries[i].begin(), s.entries[i].end());
  return kept;
}

TEST(GostraDelete, KeepsEveryOtherBlockByteForByte) {
  static GostraCopy unnumbered({"FileNameNumbering=0"});
  Sample s = MixedTape();
  struct Case {
    const char* what;
    std::vector<std::string> names;
    // Indexes into the entries of MixedTape. "SCREEN.C" alone means index 1 and "SCREEN.C[2]"
    // means index 4, so each of the two must go without the other. An empty list expects the tape
    // unchanged.
    std::vector<size_t> deleted;
  } cases[] = {
      {"the first", {"GAME.B"}, {0}},
      {"one in the middle", {"ALONE.#01"}, {3}},
      {"the last", {"LAST.C"}, {5}},
      {"a headerless block", {"data1"}, {2}},
      {"a duplicate by its suffix", {"SCREEN.C[2]"}, {4}},
      {"several", {"LAST.C", "SCREEN.C", "data1"}, {1, 2, 5}},
      {"names that match nothing, exactly compared", {"game.B", "SCREEN.C[3]", "LAST"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    it::ScratchFolder folder;
    std::string image = folder.Path("tape.tap");
    it::WriteFileBytes(image, s.image);
    DeleteOk(unnumbered, image, c.names);
    EXPECT_EQ(it::ReadFileBytes(image), Without(s, c.deleted));
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"tape.tap"});  // no temporary file left
  }
  // Every entry: an empty tape, which opens with no entries.
  it::ScratchFolder folder;
  std::string image = folder.Path("tape.tap");
  it::WriteFileBytes(image, s.image);
  // With numbering on, the number already tells the two SCREEN entries apart, so neither has a
  // "[2]" suffix.
  DeleteOk(Defaults(), image, {"000!   GAME.B", "001!   SCREEN.C", "002!   data1", "003!   ALONE.#01",
                               "004!   SCREEN.C", "005!   LAST.C"});
  EXPECT_EQ(it::FileSize(image), 0u);
  host::BoxLog log;
  host::WcxWalk walk = host::Walk(Defaults().plugin(), image, host::WalkOptions(), log);
  EXPECT_EQ(walk.openResult, 0);
  EXPECT_TRUE(walk.entries.empty());
}

TEST(GostraDelete, BlocksOfLengthOneAndWrongChecksumsAreCopied) {
  it::ScratchFolder folder;
  Bytes bad = TapData(Pattern(40, 1));
  // Changes a data byte (2 bytes of length and 1 of flag come before the data) and leaves the
  // checksum, which therefore no longer matches.
  bad[7] ^= 0x21;
  Bytes tape = Join({TapHeader(3, "BAD", 40, 0, 0x8000), bad, Bytes{0x01, 0x00, 0xFF}, TapHeader(3, "X", 1, 0, 0),
                     TapData({1})});
  std::string image = folder.Path("odd.tap");
  it::WriteFileBytes(image, tape);
  DeleteOk(Defaults(), image, {"002!   X.C"});
  EXPECT_EQ(it::ReadFileBytes(image), Join({TapHeader(3, "BAD", 40, 0, 0x8000), bad, Bytes{0x01, 0x00, 0xFF}}));
  // The block of length one is listed as an entry of its own, since the header BAD already has its
  // data block. It keeps number 001 after the first deletion, because what was removed stood
  // behind it.
  DeleteOk(Defaults(), image, {"001!   data1"});
  EXPECT_EQ(it::ReadFileBytes(image), Join({TapHeader(3, "BAD", 40, 0, 0x8000), bad}));
}

TEST(GostraDelete, RefusalsLeaveTheImageAsItWas) {
  it::ScratchFolder folder;
  Bytes truncated = Join({TapHeader(3, "A", 1, 0, 0), TapData({1}), TapHeader(3, "CUT", 100, 0, 0),
                          TapData(Pattern(100, 1))});
  // Cuts the last block by 10 bytes while its length word still claims them all.
  truncated.resize(truncated.size() - 10);
  std::string image = folder.Path("cut.tap");
  it::WriteFileBytes(image, truncated);
  // The undamaged first entry is refused as well: the damage at the end stops any deletion from
  // this tape, not just that of the damaged entry.
  for (const char* name : {"000!   A.C", "001!   CUT.C"}) {
    Outcome outcome = Delete(Defaults(), image, {name});
    EXPECT_EQ(outcome.code, E_BAD_ARCHIVE) << name;
    EXPECT_EQ(outcome.boxes, "[Gostra error] TAP image is corrupted and cannot be modified.\n");
    EXPECT_EQ(it::ReadFileBytes(image), truncated);
  }
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"cut.tap"});
  // What OpenArchive refuses, DeleteFiles returns as it is, shown as it shows it.
  Outcome missing = Delete(Defaults(), folder.Path("missing.tap"), {"x"});
  EXPECT_EQ(missing.code, E_EOPEN);
  EXPECT_EQ(missing.boxes, "");
  Bytes many;
  for (int i = 0; i < 257; ++i) many = Join({many, TapData({1})});
  std::string numbered = folder.Path("many.tap");
  it::WriteFileBytes(numbered, many);
  Outcome tooMany = Delete(Defaults(), numbered, {"data001"});
  EXPECT_EQ(tooMany.code, 1);
  // rfind with position 0 can match only at the start, so this compares the beginning of the box
  // and leaves the rest of its text open.
  EXPECT_EQ(tooMany.boxes.rfind("[Gostra error] This tape image contains more than 255 files.", 0), 0u);
  EXPECT_EQ(it::ReadFileBytes(numbered), many);
}

TEST(GostraDelete, TheNewImageKeepsTheCreationTimeAndLongPathsWork) {
  it::ScratchFolder folder;
  Sample s = MixedTape();
  // 259 characters: the temporary name next to it is 16 longer than MAX_PATH allows.
  std::string image = it::FolderOfLength(folder, 259 - strlen("\\t.tap")) + "\\t.tap";
  ASSERT_EQ(image.size(), 259u);
  it::WriteFileBytes(image, s.image);
  gostra_it::HoldCreationTime(image, Stamp(1, 2));
  DeleteOk(Defaults(), image, {"005!   LAST.C"});
  EXPECT_EQ(it::ReadFileBytes(image), Without(s, {5}));
  // The image is replaced by a newly created file, so its creation time survives only if the
  // plug-in carries it over.
  EXPECT_EQ(gostra_it::HeldCreationTime(image), Stamp(1, 2));
  EXPECT_EQ(FilesIn(image.substr(0, image.size() - 6)), std::vector<std::string>{"t.tap"});
}

// ---- Failures of the system: calls of the plug-in that fail on demand.

struct Failures {
  // Compared with the end of the path, so ".tap" hits the tape and ".temp" the temporary file next
  // to it. An empty text makes nothing fail.
  std::string write, flush, close;  // fail for files whose path ends so
  // `setEnd` and `move` fail every such call of the plug-in, `createTemporary` only the creation
  // of files whose name ends in ".temp".
  bool setEnd = false, move = false, createTemporary = false;
  // This and `temporaryNames` record each attempt, whether it is then made to fail or not, so a
  // test can also look at a call that went well.
  std::vector<DWORD> moveFlags;
  std::vector<std::string> temporaryNames;
};
Failures gFail;
// Held only while the two lists are appended to. The other fields are set before a call of the
// plug-in and only read during it.
std::mutex gFailLock;

// The real functions, stored by Redirect. Each replacement below passes its call on to one of them
// when it is not meant to fail.
BOOL(WINAPI* gWriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL(WINAPI* gFlushFileBuffers)(HANDLE);
BOOL(WINAPI* gSetEndOfFile)(HANDLE);
BOOL(WINAPI* gCloseHandle)(HANDLE);
BOOL(WINAPI* gMoveFileExW)(LPCWSTR, LPCWSTR, DWORD);
HANDLE(WINAPI* gCreateFileW)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);

bool EndsWith(const std::string& text, const std::string& end) {
  return !end.empty() && text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Most of these calls get only a handle, so the path is asked from the system. A handle without
// such a path, or a path of 2048 characters or more, counts as no match, and the call goes
// through.
bool PathEnds(HANDLE file, const std::string& end) {
  if (end.empty()) return false;
  wchar_t path[2048];
  DWORD length = GetFinalPathNameByHandleW(file, path, 2048, 0);
  return length > 0 && length < 2048 && EndsWith(host::ToUtf8(path), end);
}

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (!PathEnds(file, gFail.write)) return gWriteFile(file, bytes, count, done, overlapped);
  // Half of it reaches the file, as when a disk fills up.
  DWORD half = 0;
  // Real bytes have to land in the file: with 3000 bytes asked for, 1500 are written. Otherwise
  // cutting the tape back would have nothing to undo, and the test would prove nothing.
  gWriteFile(file, bytes, count / 2, &half, overlapped);
  if (done) *done = half;
  // Set after the real write, which may change the last error itself.
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}
BOOL WINAPI FailingFlush(HANDLE file) {
  if (!PathEnds(file, gFail.flush)) return gFlushFileBuffers(file);
  SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}
BOOL WINAPI FailingSetEnd(HANDLE file) {
  if (!gFail.setEnd) return gSetEndOfFile(file);
  SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}
BOOL WINAPI FailingClose(HANDLE handle) {
  // The path must be asked before closing, because the handle means nothing afterwards.
  bool fail = PathEnds(handle, gFail.close);
  // The handle is closed even when a failure is reported, so the file is not left open and the
  // test can still read, replace or remove it.
  BOOL closed = gCloseHandle(handle);
  if (!fail) return closed;
  SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}
BOOL WINAPI FailingMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  {
    std::lock_guard<std::mutex> hold(gFailLock);
    gFail.moveFlags.push_back(flags);
  }
  if (!gFail.move) return gMoveFileExW(from, to, flags);
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
HANDLE WINAPI FailingCreate(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                            DWORD flags, HANDLE from) {
  std::string path = host::ToUtf8(name);
  if (EndsWith(path, ".temp")) {
    std::lock_guard<std::mutex> hold(gFailLock);
    gFail.temporaryNames.push_back(path);
    if (gFail.createTemporary) {
      // The error of a name that is already taken, which is the one that gives the plug-in a
      // reason to try another.
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
  }
  return gCreateFileW(name, access, share, security, disposition, flags, from);
}

template <typename F>
void Redirect(HMODULE module, const char* name, F& original, F replacement) {
  // Puts the replacement in the import of this one module and keeps what stood there before. F is
  // deduced from both arguments, so a replacement whose signature differs from the stored pointer
  // does not compile.
  original = reinterpret_cast<F>(it::RedirectImport(module, name, reinterpret_cast<void*>(replacement)));
  ASSERT_NE(reinterpret_cast<void*>(original), nullptr) << name;
}

const GostraCopy& Failing() {
  static GostraCopy copy;
  static bool redirected = false;
  // Redirecting twice would store the replacement as the original, and the first call passed on
  // would then call itself without end.
  if (!redirected) {
    redirected = true;
    Redirect(copy.module(), "WriteFile", gWriteFile, &FailingWriteFile);
    Redirect(copy.module(), "FlushFileBuffers", gFlushFileBuffers, &FailingFlush);
    Redirect(copy.module(), "SetEndOfFile", gSetEndOfFile, &FailingSetEnd);
    Redirect(copy.module(), "CloseHandle", gCloseHandle, &FailingClose);
    Redirect(copy.module(), "MoveFileExW", gMoveFileExW, &FailingMove);
    Redirect(copy.module(), "CreateFileW", gCreateFileW, &FailingCreate);
  }
  // Each call starts with no failure and empty records. A test must therefore call Failing() first
  // and set its failures afterwards, or they are wiped.
  gFail = Failures();
  return copy;
}

// A source folder with two files, and an existing tape.
struct Scene {
  it::ScratchFolder folder;
  // Both paths are made from `folder`, which has to stay declared above them, since members are
  // initialised in the order of their declaration.
  std::string src = folder.Path("src"), image = folder.Path("tape.tap");
  Bytes tape = Join({TapHeader(3, "OLD", 4, 0, 0x8000), TapData({1, 2, 3, 4})});
  Scene() {
    CreateDirectoryW(Wide(src).c_str(), nullptr);
    it::WriteFileBytes(src + "\\A.C", Pattern(3000, 1));
    it::WriteFileBytes(src + "\\B.C", Pattern(5000, 2));
    it::WriteFileBytes(image, tape);
  }
  bool SourcesThere() const { return it::FileExists(src + "\\A.C") && it::FileExists(src + "\\B.C"); }
};

TEST(GostraWriteFailures, AFailedAppendIsCutBackAndTheSourcesStay) {
  struct Case {
    const char* what;
    // A function and not a ready set of values, because it may only run after Failing() has
    // cleared gFail.
    std::function<void()> arrange;
  } cases[] = {
      {"a write fails half-way", [] { gFail.write = ".tap"; }},
      {"the flush fails", [] { gFail.flush = ".tap"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    const GostraCopy& gostra = Failing();
    c.arrange();
    // Move mode is asked for so that the sources are at stake: they may go only after a successful
    // write.
    Outcome outcome = Pack(gostra, scene.image, scene.src, {"A.C", "B.C"}, PK_PACK_MOVE_FILES);
    EXPECT_EQ(outcome.code, E_EWRITE);
    EXPECT_EQ(outcome.boxes, "");
    EXPECT_EQ(it::ReadFileBytes(scene.image), scene.tape);
    EXPECT_TRUE(scene.SourcesThere());
    // Into a new tape: none is left behind.
    std::string fresh = scene.folder.Path("fresh.tap");
    // The failure is still in force, since Failing() has not been called again, and this path ends
    // in ".tap" too.
    EXPECT_EQ(Pack(gostra, fresh, scene.src, {"A.C"}).code, E_EWRITE);
    EXPECT_FALSE(it::FileExists(fresh));
  }
}

TEST(GostraWriteFailures, AFailedCutBackIsSaid) {
  Scene scene;
  const GostraCopy& gostra = Failing();
  gFail.write = ".tap";
  // The write fails half-way, and then the attempt to shorten the file fails too. The bytes of the
  // tape are not compared afterwards, since half a write may remain at its end.
  gFail.setEnd = true;
  Outcome outcome = Pack(gostra, scene.image, scene.src, {"A.C", "B.C"}, PK_PACK_MOVE_FILES);
  EXPECT_EQ(outcome.code, E_EWRITE);
  EXPECT_EQ(outcome.boxes,
            "[Gostra error] Writing to the TAP image failed, and it could not be cut back to its previous length.\\n"
            "The end of the image may be damaged.\n");
  EXPECT_TRUE(scene.SourcesThere());
}

TEST(GostraWriteFailures, SourcesStayWhenTheTapeCannotBeClosed) {
  Scene scene;
  const GostraCopy& gostra = Failing();
  // The data has been written by then, but closing can be where a system first reports that it was
  // lost, so the sources must still be there.
  gFail.close = ".tap";
  Outcome outcome = Pack(gostra, scene.image, scene.src, {"A.C", "B.C"}, PK_PACK_MOVE_FILES);
  EXPECT_EQ(outcome.code, E_ECLOSE);
  EXPECT_TRUE(scene.SourcesThere());
}

TEST(GostraWriteFailures, AFailedDeletionLeavesTheImageAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // A close that fails has its own code, whichever of the two files it is. Failed writing,
    // flushing and replacing share E_EWRITE.
    int code;
  } cases[] = {
      {"writing the temporary file fails", [] { gFail.write = ".temp"; }, E_EWRITE},
      {"flushing it fails", [] { gFail.flush = ".temp"; }, E_EWRITE},
      {"closing it fails", [] { gFail.close = ".temp"; }, E_ECLOSE},
      {"closing the image fails", [] { gFail.close = ".tap"; }, E_ECLOSE},
      {"replacing the image fails", [] { gFail.move = true; }, E_EWRITE},
  };
  Sample s = MixedTape();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    it::ScratchFolder folder;
    std::string image = folder.Path("tape.tap");
    it::WriteFileBytes(image, s.image);
    const GostraCopy& gostra = Failing();
    c.arrange();
    Outcome outcome = Delete(gostra, image, {"000!   GAME.B"});
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.boxes, "");
    // The entries are copied to a temporary file, and the image is touched only by the final
    // replacement. A failure at any step before that, or in it, must leave these bytes alone.
    EXPECT_EQ(it::ReadFileBytes(image), s.image);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"tape.tap"});
  }
}

TEST(GostraWriteFailures, TheReplacementIsWrittenThroughAndTemporaryNamesAreTriedFiveTimes) {
  Sample s = MixedTape();
  it::ScratchFolder folder;
  std::string image = folder.Path("tape.tap");
  it::WriteFileBytes(image, s.image);
  const GostraCopy& gostra = Failing();
  // Nothing is set to fail here: the replacements only record the calls of a deletion that
  // succeeds.
  EXPECT_EQ(Delete(gostra, image, {"000!   GAME.B"}).code, 0);
  ASSERT_EQ(gFail.moveFlags.size(), 1u);
  // Replacing is needed because the image exists, and write-through makes the call return only
  // once the move has reached the disk.
  EXPECT_EQ(gFail.moveFlags[0], DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH});
  ASSERT_EQ(gFail.temporaryNames.size(), 1u);
  // The temporary file has the image's whole path and a dot at the start of its name, so it lies
  // in the same folder and the move stays on one volume.
  EXPECT_EQ(gFail.temporaryNames[0].rfind(image + ".", 0), 0u) << gFail.temporaryNames[0];

  // The same copy again, called for its other effect: it empties the records, so the temporary
  // name of the first deletion is not counted among the five.
  const GostraCopy& again = Failing();
  gFail.createTemporary = true;
  Bytes before = it::ReadFileBytes(image);
  // With GAME gone, SCREEN has moved up to number 000.
  Outcome outcome = Delete(again, image, {"000!   SCREEN.C"});
  EXPECT_EQ(outcome.code, E_ECREATE);
  EXPECT_EQ(outcome.boxes, "");
  EXPECT_EQ(it::ReadFileBytes(image), before);
  std::vector<std::string> names = gFail.temporaryNames;
  EXPECT_EQ(names.size(), 5u);
  // std::unique drops only neighbours that are equal, so the names are sorted first. It returns
  // the end when there were no duplicates.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());  // a fresh name each time
}

}  // namespace
