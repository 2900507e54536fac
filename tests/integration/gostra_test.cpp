// The Gostra plug-in through its real DLL, driven as the file manager drives it.
// Options come from a Gostra.cfg next to a copy of the DLL, as users set them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/tap_builder.h"
#include "tests/integration/gostra_hooks.h"
#include "tests/integration/support.h"

namespace {

using fixtures::Bytes;
using fixtures::HobetaFile;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

const char kDll[] = IT_DLL("Gostra.wcx");
// One step of a stamp is 200000 units of 100 ns, or 20 ms, so the 2^32 possible pairs run from
// this value to 120906609459100000.
constexpr uint64_t kStampBase = 120047616000100000ull;  // the stamp of the pair 0
// This lies 2.09 seconds after the stamp of the highest pair (0xFFFF, 0xFFFF), so no pair can
// produce it and a headerless entry stays distinguishable from one with a header.
constexpr uint64_t kHeaderlessMarker = 120906609480000000ull;

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

// Copies of the real plug-in with their own settings; Wine keeps no creation
// times on Linux file systems, so what the plug-in hands to SetFileTime is
// recorded on its way.
using Gostra = gostra_it::GostraCopy;

// The function-local static is built on first use and shared by all later callers, so the tests
// that use it must not depend on a freshly loaded plug-in. A test that needs other options builds
// its own copy, because the options belong to the copy.
const Gostra& Defaults() {
  static Gostra defaults;
  return defaults;
}
const Gostra& HobetaForm() {
  static Gostra hobeta({"ExtractHobeta=1"});
  return hobeta;
}
const Gostra& ParvelForm() {
  static Gostra parvel({"ParvelCompatible=1"});
  return parvel;
}

// Runs the host's whole open, read, process and close cycle on one image. Without `decide` the
// host library picks the action for each entry; tests that extract pass a callback and
// PK_OM_EXTRACT. Boxes are gathered in `log`, so a log passed to several walks covers them all.
host::WcxWalk Walk(const Gostra& gostra, const std::string& image, host::BoxLog& log,
                   std::function<host::WcxAction(const host::WcxEntry&)> decide = nullptr,
                   int openMode = PK_OM_LIST) {
  host::WalkOptions options;
  options.decide = decide;
  options.openMode = openMode;
  options.maxRepeats = 3;  // a refused DestPath leaves the plug-in on its entry, which comes again
  return host::Walk(gostra.plugin(), image, options, log);
}

std::vector<std::string> Names(const host::WcxWalk& walk) {
  std::vector<std::string> names;
  for (const auto& entry : walk.entries) names.push_back(entry.name);
  return names;
}

// Each box ends in a newline, so an expected text with one box needs a trailing "\n", and an empty
// result proves that nothing was shown.
std::string Boxes(const host::BoxLog& log) {
  std::string text;
  for (const auto& box : log.boxes) text += host::FormatBox(box) + "\n";
  return text;
}

// `destPath` is left as the action's own default; the one test that needs it sets it afterwards.
host::WcxAction Do(int operation, const std::string& target = "") {
  host::WcxAction action;
  action.operation = operation;
  action.destName = target;
  return action;
}

// `low` fills the lower 16 bits and `high` the upper. Stamp(300, 250) takes 250 * 65536 + 300 =
// 16384300 steps, which adds 3276860000000 to the base. In the sample tape, BASIC entries pass
// their length and third header number, the others their second header number and length.
uint64_t Stamp(uint32_t low, uint32_t high) { return kStampBase + 200000ull * (low | (uint64_t{high} << 16)); }

// One of each kind of entry, with what each form lists and extracts.
struct Expected {
  std::string trdos, hobeta, parvel;  // listed names
  Bytes raw, hobetaFile, parvelFile;  // extracted bytes
  uint64_t creation;
  int64_t packed;
};

struct Sample {
  Bytes image;
  std::vector<Expected> entries;
};

// The order of the blocks matters: a data block belongs to the header right before it, and one
// without a header becomes an entry of its own. Entry i of the list must describe the i-th entry
// the plug-in finds.
Sample MixedTape() {
  // The sizes are chosen against the headers: SHORT promises 30 bytes but gets 20, so its
  // extracted content has 20 while its names and stamp still carry 30 (001E).
  Bytes game = Pattern(300, 1), screen = Pattern(6912, 2), small = Pattern(100, 3), lone = Pattern(98, 4),
        shorter = Pattern(20, 5);
  // Ends GAME in the plain and Hobeta forms but not in the Parvel form. The last two bytes are the
  // header's second number, 10, low byte first. SHORT has 40000 in that place and gets no such
  // ending.
  Bytes trailer = {0x80, 0xAA, 10, 0};
  Sample s;
  // The array's header is followed by another header: an entry without data.
  s.image = Join({TapHeader(0, "GAME", 300, 10, 250), TapData(game), TapHeader(3, "SCREEN", 6912, 16384, 0x8000),
                  TapData(screen), TapHeader(3, "SMALL", 100, 0, 0x8000), TapData(small), TapBlock(0x42, lone),
                  TapHeader(1, "ARRAY", 8, 0x8E00, 0x8000), TapHeader(0, "SHORT", 30, 40000, 30), TapData(shorter)});
  // The gap is the same 31 spaces after names of different lengths; it does not pad the name to a
  // column.
  std::string gap(31, ' ');
  // Packed sizes count the tape bytes: 21 for a header block, and the data plus 4 for a data
  // block. For GAME that is 21 + 304, where 304 is 300 + 4 framing bytes; its plain content is
  // also 304 bytes, but through the 4-byte trailer. The lone block has no header and counts 98 + 4
  // = 102, and ARRAY has only its 21.
  s.entries = {
      {"000!   GAME.B", "000!   GAME.$B", "GAME.0" + gap + "012C 000A 00FA 0000 FF 00", Join({game, trailer}),
       HobetaFile("GAME", 'B', 300, 250, Join({game, trailer})), game, Stamp(300, 250), 21 + 304},
      {"001!   SCREEN.C", "001!   SCREEN.$C", "SCREEN.3" + gap + "1B00 4000 8000 0000 FF 00", screen,
       HobetaFile("SCREEN", 'C', 16384, 6912, screen), screen, Stamp(16384, 6912), 21 + 6916},
      {"002!   SMALL.C", "002!   SMALL.$C", "SMALL.3" + gap + "0064 0000 8000 0000 FF 00", small,
       HobetaFile("SMALL", 'C', 0, 100, small), small, Stamp(0, 100), 21 + 104},
      {"003!   data1", "003!   data1.$C", "headerless1", lone, HobetaFile("data1", 'C', 0, 98, lone), lone,
       kHeaderlessMarker, 102},
      {"004!   ARRAY.#01", "004!   ARRAY.$#01", "ARRAY.1" + gap + "0008 8E00 8000 0000 FF 00", {},
       HobetaFile("ARRAY", 1, 0x8E00, 8, {}), {}, Stamp(0x8E00, 8), 21},
      {"005!   SHORT.B", "005!   SHORT.$B", "SHORT.0" + gap + "001E 9C40 001E 0000 FF 00", shorter,
       HobetaFile("SHORT", 'B', 30, 30, shorter), shorter, Stamp(30, 30), 21 + 24},
  };
  return s;
}

TEST(GostraListing, EveryHeaderFieldAndTheRecordsTail) {
  it::ScratchFolder folder;
  Sample sample = MixedTape();
  std::string image = folder.Path("mixed.tap");
  it::WriteFileBytes(image, sample.image);
  // DOS times hold seconds in steps of two, so an even second is needed for the listed time to
  // come back as 58 exactly.
  uint64_t written = it::LocalToFileTime(2024, 2, 29, 13, 45, 58);
  it::SetLastWrite(image, written);

  // `name` and `content` are pointers to members of Expected: they select which name and which
  // bytes of a sample entry this form must show.
  struct Form {
    const Gostra& gostra;
    std::string Expected::*name;
    Bytes Expected::*content;
  } forms[] = {{Defaults(), &Expected::trdos, &Expected::raw},
               {HobetaForm(), &Expected::hobeta, &Expected::hobetaFile},
               {ParvelForm(), &Expected::parvel, &Expected::parvelFile}};
  for (const Form& form : forms) {
    host::BoxLog log;
    host::WcxWalk walk = Walk(form.gostra, image, log);
    ASSERT_EQ(walk.openResult, 0);
    // This has to stop the test on a mismatch, because the loop below indexes the sample by the
    // walk's positions.
    ASSERT_EQ(walk.entries.size(), sample.entries.size());
    for (size_t i = 0; i < walk.entries.size(); ++i) {
      const host::WcxEntry& entry = walk.entries[i];
      const Expected& expected = sample.entries[i];
      SCOPED_TRACE(expected.*form.name);
      EXPECT_EQ(entry.name, expected.*form.name);
      EXPECT_EQ(entry.arcName, image);
      EXPECT_EQ(entry.packSize, expected.packed);
      // The listed size must already include what the form adds on extraction, such as the trailer
      // of GAME or the Hobeta header.
      EXPECT_EQ(entry.unpSize, int64_t((expected.*form.content).size()));
      EXPECT_EQ(host::FormatDosTime(entry.fileTime), "2024-02-29 13:45:58");
      // The fields are joined with OR so that one comparison proves all six are zero.
      EXPECT_EQ(entry.flags | entry.attr | entry.hostOS | entry.fileCRC | entry.unpVer | entry.method, 0);
      // CmtState stays as the host left it, and nothing past the shared size is written.
      EXPECT_EQ(static_cast<uint32_t>(entry.cmtState), 0xA5A5A5A5u);
      EXPECT_EQ(entry.recordOverrun, "");
    }
    EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
    EXPECT_EQ(walk.closeResult, 0);
    EXPECT_EQ(Boxes(log), "");
  }
}

TEST(GostraExtraction, EveryFormWritesWhatWasListedWithStampedTimes) {
  it::ScratchFolder folder;
  Sample sample = MixedTape();
  std::string image = folder.Path("mixed.tap");
  it::WriteFileBytes(image, sample.image);
  uint64_t written = it::LocalToFileTime(2023, 7, 1, 8, 30, 0);
  it::SetLastWrite(image, written);

  struct Form {
    const Gostra& gostra;
    Bytes Expected::*content;
    const char* folder;
  } forms[] = {{Defaults(), &Expected::raw, "raw"},
               {HobetaForm(), &Expected::hobetaFile, "hobeta"},
               {ParvelForm(), &Expected::parvelFile, "parvel"}};
  for (const Form& form : forms) {
    std::string out = folder.Path(form.folder);
    // The folder must exist first: extracting into a missing one ends in E_ECREATE.
    CreateDirectoryW(Wide(out).c_str(), nullptr);
    host::BoxLog log;
    std::vector<std::string> targets;
    // The record of times is shared by the plug-in copies, so it is emptied for each form;
    // otherwise position i would not belong to entry i of this walk.
    gostra_it::TimesGivenLog().clear();
    host::WcxWalk walk = Walk(form.gostra, image, log, [&](const host::WcxEntry&) {
      // The size is read before the push, so the targets are named 0, 1, 2 and so on, in the order
      // of the entries.
      targets.push_back(out + "\\" + std::to_string(targets.size()));
      return Do(PK_EXTRACT, targets.back());
    }, PK_OM_EXTRACT);
    // Exactly one call to set times is expected per extracted file, which the lookups by index
    // below rely on.
    ASSERT_EQ(gostra_it::TimesGivenLog().size(), targets.size());
    ASSERT_EQ(walk.entries.size(), sample.entries.size()) << form.folder;
    EXPECT_EQ(walk.processResults, std::vector<int>(sample.entries.size(), 0));
    EXPECT_EQ(Boxes(log), "");
    for (size_t i = 0; i < targets.size(); ++i) {
      SCOPED_TRACE(std::string(form.folder) + " " + walk.entries[i].name);
      Bytes bytes = it::ReadFileBytes(targets[i]);
      EXPECT_EQ(bytes, sample.entries[i].*form.content);
      EXPECT_EQ(int64_t(bytes.size()), walk.entries[i].unpSize);  // the size listed is the size written
      // The creation time is checked in the recorded call only, while the last write time is also
      // read back from the file on disk.
      EXPECT_EQ(gostra_it::TimesGivenLog()[i].creation, sample.entries[i].creation);
      EXPECT_EQ(gostra_it::TimesGivenLog()[i].lastWrite, written);
      EXPECT_EQ(it::GetTimes(targets[i]).lastWrite, written);
    }
  }
  // The stamp of a headerless entry is 1984-02-21 04:55:48 UTC.
  SYSTEMTIME utc;
  // FILETIME holds its low half first, so the first cast keeps the lower 32 bits and the shift
  // supplies the upper ones.
  FILETIME marker = {static_cast<DWORD>(kHeaderlessMarker), static_cast<DWORD>(kHeaderlessMarker >> 32)};
  ASSERT_TRUE(FileTimeToSystemTime(&marker, &utc));
  // Packs the date into one number: 1984 * 10000 + 2 * 100 + 21 = 19840221. The time below is
  // packed the same way, 04:55:48 giving 45548.
  EXPECT_EQ(utc.wYear * 10000 + utc.wMonth * 100 + utc.wDay, 19840221);
  EXPECT_EQ(utc.wHour * 10000 + utc.wMinute * 100 + utc.wSecond, 45548);
}

// Calls the entry points directly instead of using Walk, because it needs two ReadHeader calls in
// a row without a ProcessFile between them. The codes are gathered in call order and compared at
// the end.
TEST(GostraListing, ReadHeaderDoesNotAdvanceAndAnEmptyImageEndsAtOnce) {
  it::ScratchFolder folder;
  std::string image = folder.Path("two.tap");
  it::WriteFileBytes(image, Join({TapHeader(3, "A", 1, 0, 0), TapData({1}), TapHeader(3, "B", 1, 0, 0)}));
  std::string empty = folder.Path("empty.tap");
  it::WriteFileBytes(empty, {});
  const host::WcxPlugin& gostra = Defaults().plugin();
  std::vector<std::string> names;
  std::vector<int> codes;
  host::BoxLog log;
  host::CallResult call = host::RunOnWorker(
      [&] {
        std::string path = host::AnsiFromUtf8(image);
        tOpenArchiveData data = {};
        // ArcName takes a writable pointer into `path`, so the string must stay alive and
        // unchanged during the call. Assigning the second path may move the buffer, which is why
        // the pointer is set again below.
        data.ArcName = &path[0];
        HANDLE handle = gostra.OpenArchive(&data);
        // A failed ASSERT inside the lambda leaves only the lambda; the checks after the worker
        // still run and then fail on the short lists.
        ASSERT_NE(handle, nullptr);
        tHeaderData header;
        // Both reads must give entry 0; only ProcessFile, even with PK_SKIP, moves on to the next
        // one.
        for (int i = 0; i < 2; ++i) {
          codes.push_back(gostra.ReadHeader(handle, &header));
          names.push_back(header.FileName);
        }
        codes.push_back(gostra.ProcessFile(handle, PK_SKIP, nullptr, nullptr));
        codes.push_back(gostra.ReadHeader(handle, &header));
        names.push_back(header.FileName);
        codes.push_back(gostra.ProcessFile(handle, PK_SKIP, nullptr, nullptr));
        codes.push_back(gostra.ReadHeader(handle, &header));
        codes.push_back(gostra.CloseArchive(handle));

        path = host::AnsiFromUtf8(empty);
        data.ArcName = &path[0];
        handle = gostra.OpenArchive(&data);
        ASSERT_NE(handle, nullptr);
        codes.push_back(gostra.ReadHeader(handle, &header));
        codes.push_back(gostra.CloseArchive(handle));
      },
      log);
  EXPECT_FALSE(call.threadEnded);
  EXPECT_EQ(names, (std::vector<std::string>{"000!   A.C", "000!   A.C", "001!   B.C"}));
  // The first seven codes belong to the image with two entries: two reads, skip, read, skip, the
  // end, close. The last two are the empty image, which opens but ends at its first read.
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, 0, E_END_ARCHIVE, 0, E_END_ARCHIVE, 0}));
  EXPECT_EQ(Boxes(log), "");
}

TEST(GostraListing, RefusedImagesGetTheirCodes) {
  it::ScratchFolder folder;
  Bytes header = TapHeader(0, "PROG", 10, 0, 10);
  Bytes badHeader = header;
  // One bit is flipped behind the length word without updating the checksum, so the block still
  // has its right length and fails only on the sum.
  badHeader[8] ^= 1;
  // The broken structure cases give E_BAD_ARCHIVE and the wrong checksum E_BAD_DATA. 0x13 is the
  // length of a header block, 19, with none of its bytes following. All five must fail at opening,
  // without a box.
  struct Case {
    const char* what;
    Bytes image;
    int code;
  } cases[] = {
      {"one byte", {0x01}, E_BAD_ARCHIVE},
      {"two bytes", {0x13, 0x00}, E_BAD_ARCHIVE},
      {"a length word of 0", Join({TapData({1}), {0x00, 0x00, 0xFF}}), E_BAD_ARCHIVE},
      {"a header past the end", Bytes(header.begin(), header.end() - 1), E_BAD_ARCHIVE},
      {"a wrong header checksum", Join({badHeader, TapData(Pattern(10, 1))}), E_BAD_DATA},
  };
  for (const auto& c : cases) {
    std::string image = folder.Path(std::string(c.what) + ".tap");
    it::WriteFileBytes(image, c.image);
    host::BoxLog log;
    host::WcxWalk walk = Walk(Defaults(), image, log);
    EXPECT_FALSE(walk.opened) << c.what;
    EXPECT_EQ(walk.openResult, c.code) << c.what;
    EXPECT_EQ(Boxes(log), "") << c.what;
  }

  host::BoxLog log;
  EXPECT_EQ(Walk(Defaults(), folder.Path("missing.tap"), log).openResult, E_EOPEN);
  // Last written in 1979 (local time): no DOS time.
  std::string old = folder.Path("old.tap");
  it::WriteFileBytes(old, TapData({1}));
  it::SetLastWrite(old, it::LocalToFileTime(1979, 12, 31, 23, 0, 0));
  EXPECT_EQ(Walk(Defaults(), old, log).openResult, E_EOPEN);
  // 2 GiB and more are refused; one byte less is read (and found broken).
  std::string huge = folder.Path("huge.tap");
  // A sparse file takes hardly any disk space and reads as zeros. Its size alone refuses it here;
  // one byte less gets as far as the first length word, which is 0 and therefore broken.
  it::MakeSparseFile(huge, 0x80000000ull);
  EXPECT_EQ(Walk(Defaults(), huge, log).openResult, E_UNKNOWN_FORMAT);
  it::MakeSparseFile(huge, 0x7FFFFFFFull);
#ifdef _WIN64
  EXPECT_EQ(Walk(Defaults(), huge, log).openResult, E_BAD_ARCHIVE);
#else
  // A 32-bit process has no room to map it whole: refused as any image that
  // cannot be mapped.
  EXPECT_EQ(Walk(Defaults(), huge, log).openResult, E_EOPEN);
#endif
  EXPECT_EQ(Boxes(log), "");
}

// Refusals with a box return 1 from opening, unlike the silent ones with their own E_ codes. Each
// case also checks that exactly one box appeared and that the host's window owns it.
TEST(GostraListing, RefusalsThatAreShown) {
  it::ScratchFolder folder;
  struct Case {
    const char* what;
    const Gostra& gostra;
    Bytes image;
    const char* box;
  };
  // A data block without data is still an entry and takes just 4 bytes, so the image of 100001
  // entries stays near 400 KB.
  Bytes tiny = TapData({});
  Bytes many, numbered;
  for (int i = 0; i < 100001; ++i) many.insert(many.end(), tiny.begin(), tiny.end());
  for (int i = 0; i < 257; ++i) numbered.insert(numbered.end(), tiny.begin(), tiny.end());
  // Numbering must be off for the large image, otherwise the limit for numbered entries would
  // refuse it first.
  static Gostra unnumbered({"FileNameNumbering=0"});
  Case cases[] = {
      {"100001 entries", unnumbered, many, "[Gostra error] Too many files in TAP image."},
      {"257 numbered entries", Defaults(), numbered,
       "[Gostra error] This tape image contains more than 255 files.\\nSuch images are supported only if numbering "
       "mode is off.\\nYou have to switch file numbering mode off in Gostra settings\\nto work with this image. Sorry "
       ":("},
  };
  for (const auto& c : cases) {
    std::string image = folder.Path(std::string(c.what) + ".tap");
    it::WriteFileBytes(image, c.image);
    host::BoxLog log;
    host::WcxWalk walk = Walk(c.gostra, image, log);
    EXPECT_EQ(walk.openResult, 1) << c.what;
    EXPECT_EQ(Boxes(log), std::string(c.box) + "\n");
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
  }
  // 100,000 entries open, as do 257 without numbering.
  many.resize(many.size() - tiny.size());
  it::WriteFileBytes(folder.Path("many.tap"), many);
  host::BoxLog log;
  host::WcxWalk walk = Walk(unnumbered, folder.Path("many.tap"), log);
  EXPECT_EQ(walk.entries.size(), 100000u);
  // Headerless entries are counted from 1, so the last name carries the count itself.
  EXPECT_EQ(walk.entries.back().name, "data100000");
  // Reads the image the loop above left in the folder under its case name; changing that text
  // means changing this path too.
  EXPECT_EQ(Walk(unnumbered, folder.Path("257 numbered entries.tap"), log).entries.size(), 257u);
  EXPECT_EQ(Boxes(log), "");

  // An archive path of 260 bytes or more is refused before anything is opened.
  std::string base = folder.Path("");
  // Pads the path to exactly 259 bytes. The subtraction is unsigned, so the scratch folder's path
  // must be shorter than that.
  std::string at259 = base + std::string(259 - base.size(), 'a');
  std::string at260 = at259 + "a";
  host::BoxLog paths;
  EXPECT_EQ(Walk(Defaults(), at259, paths).openResult, E_EOPEN);  // checked, then not found
  EXPECT_EQ(Boxes(paths), "");
  EXPECT_EQ(Walk(Defaults(), at260, paths).openResult, 1);
  EXPECT_EQ(Boxes(paths), "[Gostra error] Archive path too long\n");
}

TEST(GostraExtraction, BrokenDataBlocksAreRefusedAndWriteNothing) {
  it::ScratchFolder folder;
  Bytes bad = TapData(Pattern(50, 1));
  // The changed bit is in the data behind the length word and flag, so the stored checksum no
  // longer matches.
  bad[20] ^= 0x10;
  Bytes truncated = Join({TapHeader(3, "LAST", 100, 0, 0), TapData(Pattern(100, 2))});
  // Cuts the checksum and the last four data bytes while the length word still promises them. This
  // must be the last block of the image, since any block after it would supply the missing bytes.
  truncated.resize(truncated.size() - 5);
  std::string image = folder.Path("broken.tap");
  it::WriteFileBytes(image, Join({TapHeader(3, "GOOD", 4, 0, 0), TapData({1, 2, 3, 4}), TapHeader(3, "BAD", 50, 0, 0),
                                  bad, truncated}));
  // Testing must find the same damage as extracting, though it writes no file. The operation is
  // part of the target name, so the two rounds cannot share files.
  for (int operation : {PK_TEST, PK_EXTRACT}) {
    host::BoxLog log;
    std::vector<std::string> targets;
    host::WcxWalk walk = Walk(Defaults(), image, log, [&](const host::WcxEntry&) {
      targets.push_back(folder.Path("out" + std::to_string(operation) + "-" + std::to_string(targets.size())));
      return Do(operation, operation == PK_EXTRACT ? targets.back() : "");
    }, PK_OM_EXTRACT);
    EXPECT_EQ(Names(walk), (std::vector<std::string>{"000!   GOOD.C", "001!   BAD.C", "002!   LAST.C"}));
    // The cut entry is listed with its full 100 bytes: opening accepts a data block that runs past
    // the end, and the damage shows only when the entry is processed.
    EXPECT_EQ(walk.entries[2].unpSize, 100);
    // A bad entry does not end the walk; LAST is still reached after BAD fails.
    EXPECT_EQ(walk.processResults, (std::vector<int>{0, E_BAD_DATA, E_BAD_DATA}));
    EXPECT_EQ(Boxes(log), "");
    if (operation == PK_EXTRACT) {
      EXPECT_EQ(it::ReadFileBytes(targets[0]), (Bytes{1, 2, 3, 4}));
      EXPECT_FALSE(it::FileExists(targets[1]));
      EXPECT_FALSE(it::FileExists(targets[2]));
    }
  }
}

TEST(GostraExtraction, TheHobetaLimitAndOtherRefusals) {
  it::ScratchFolder folder;
  std::string image = folder.Path("large.tap");
  // 65280 is 255 * 256. The pair lies on either side of the limit, and the third entry shows that
  // the walk goes on after a refusal.
  it::WriteFileBytes(image, Join({TapHeader(3, "FITS", 65280, 0, 0), TapData(Pattern(65280, 1)),
                                  TapHeader(3, "LARGE", 65281, 0, 0), TapData(Pattern(65281, 2)),
                                  TapData({7})}));
  const char* tooLarge = "[Gostra error] Files larger than 65280 bytes cannot be extracted in hobeta format.\n";
  for (int operation : {PK_TEST, PK_EXTRACT}) {
    host::BoxLog log;
    std::vector<std::string> targets;
    host::WcxWalk walk = Walk(HobetaForm(), image, log, [&](const host::WcxEntry&) {
      targets.push_back(folder.Path("h" + std::to_string(operation) + "-" + std::to_string(targets.size())));
      return Do(operation, targets.back());
    }, PK_OM_EXTRACT);
    // The refusal is 1 with a box for testing as well as extracting, and no file is left for the
    // refused entry.
    EXPECT_EQ(walk.processResults, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Boxes(log), tooLarge);
    if (operation == PK_EXTRACT) {
      // The Hobeta file is its 17-byte header followed by the data.
      EXPECT_EQ(it::FileSize(targets[0]), 17u + 65280u);
      EXPECT_FALSE(it::FileExists(targets[1]));
    }
  }
  // The same entry extracts in the plain form.
  host::BoxLog log;
  std::string plain = folder.Path("plain");
  host::WcxWalk walk = Walk(Defaults(), image, log, [&](const host::WcxEntry& entry) {
    return entry.name == "001!   LARGE.C" ? Do(PK_EXTRACT, plain) : Do(PK_SKIP);
  }, PK_OM_EXTRACT);
  EXPECT_EQ(walk.processResults, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(it::FileSize(plain), 65281u);

  // A destination that cannot be created: 16, nothing shown.
  host::BoxLog missing;
  walk = Walk(Defaults(), image, missing, [&](const host::WcxEntry&) {
    return Do(PK_EXTRACT, folder.Path("no-such-folder\\x"));
  }, PK_OM_EXTRACT);
  // Each of the three entries is tried and fails by itself; the first failure does not stop the
  // rest.
  EXPECT_EQ(walk.processResults, (std::vector<int>{E_ECREATE, E_ECREATE, E_ECREATE}));
  EXPECT_EQ(Boxes(missing), "");

  // A DestPath is refused with a box; the plug-in stays on that entry, so the
  // next call acts on it again.
  host::BoxLog again;
  int calls = 0;
  walk = Walk(Defaults(), image, again, [&](const host::WcxEntry& entry) {
    // Only the first call extracts. The repeat of the same entry then skips it, so the walk can
    // move on instead of meeting the refusal again.
    host::WcxAction action = Do(calls++ == 0 ? PK_EXTRACT : PK_SKIP, entry.name);
    if (action.operation == PK_EXTRACT) action.destPath = folder.path();
    return action;
  }, PK_OM_EXTRACT);
  // FITS comes twice, once for the refused extraction and once for the skip, which gives four
  // results for three entries.
  EXPECT_EQ(Names(walk),
            (std::vector<std::string>{"000!   FITS.C", "000!   FITS.C", "001!   LARGE.C", "002!   data1"}));
  EXPECT_EQ(walk.processResults, (std::vector<int>{E_NOT_SUPPORTED, 0, 0, 0}));
  EXPECT_EQ(Boxes(again), "[Gostra error] DestPath is not null.\\nPlease report this error to plugin author.\n");
  EXPECT_FALSE(it::FileExists(folder.Path("000!   FITS.C")));
}

TEST(GostraEntryPoints, CapabilitiesCallbacksAndAProcessFilePastTheEnd) {
  const host::WcxPlugin& gostra = Defaults().plugin();
  // The value is a set of flag bits, 128 + 16 + 8 + 4 + 2 + 1, so gaining or losing any one
  // capability fails here.
  EXPECT_EQ(gostra.GetPackerCaps(), 159);
  ASSERT_NE(gostra.SetChangeVolProc, nullptr);
  ASSERT_NE(gostra.SetProcessDataProc, nullptr);
  EXPECT_EQ(gostra.OpenArchiveW, nullptr);  // an 8-bit plug-in

  it::ScratchFolder folder;
  std::string image = folder.Path("one.tap");
  it::WriteFileBytes(image, TapData({1}));
  host::BoxLog log;
  // The plug-in ends the calling thread on an internal error. Running on a worker keeps the test
  // program alive and lets it see the exit code.
  host::CallResult call = host::RunOnWorker(
      [&] {
        gostra.SetChangeVolProc(nullptr, nullptr);
        gostra.SetProcessDataProc(nullptr, nullptr);
        std::string path = host::AnsiFromUtf8(image);
        tOpenArchiveData data = {};
        data.ArcName = &path[0];
        HANDLE handle = gostra.OpenArchive(&data);
        tHeaderData header;
        gostra.ReadHeader(handle, &header);
        // Uses up the only entry, so the next call finds the plug-in past the end of its list.
        gostra.ProcessFile(handle, PK_SKIP, nullptr, nullptr);
        gostra.ProcessFile(handle, PK_SKIP, nullptr, nullptr);  // no entry left: ends the thread
      },
      log);
  EXPECT_TRUE(call.threadEnded);
  EXPECT_EQ(call.exitCode, 10u);
  EXPECT_EQ(Boxes(log),
            "[Gostra error] Unrecoverable error occured.\\nPlease report to the author!\\n\\nInternal error:\\n"
            "Index out of list\n");
}

TEST(GostraOptions, TheyShapeNamesAsTheUserChose) {
  it::ScratchFolder folder;
  std::string image = folder.Path("names.tap");
  // The first two names differ only in case, which is what brings out the "[2]" when no number
  // keeps them apart.
  it::WriteFileBytes(image, Join({TapHeader(3, "ABC", 1, 0, 0), TapData({1}), TapHeader(3, "abc", 1, 0, 0),
                                  TapData({2}), TapData({3})}));
  // Separator "~" and hexadecimal numbers; no numbers; the Parvel form in
  // decimal after pattern 2 with the gap of a fixed-width font.
  Bytes tilde = {'~', 0, 0, 0, 0, 0, 0, 0, 0};
  // The check byte of a record is the sum of its bytes modulo 256. Only the first byte is not
  // zero, so the sum is 7E as well, and the text is 18 digits for 9 bytes plus 2 for the check.
  uint8_t sum = '~';
  char record[32];
  snprintf(record, sizeof record, "7E0000000000000000%02X", sum);
  // The first byte, 6, marks a valid naming record, 1 selects decimal and 3 is the gap mode; the
  // rest is zero. The sum is 6 + 1 + 3 = 10, so the record's 416 digits end in 0A. The compiled
  // pattern can stay empty because loading works it out again.
  uint8_t naming[208] = {6, 1, 0, 0, 3};
  std::string namingText;
  uint8_t namingSum = 0;
  for (uint8_t b : naming) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", b);
    namingText += hex;
    namingSum = static_cast<uint8_t>(namingSum + b);
  }
  char namingCheck[3];
  snprintf(namingCheck, sizeof namingCheck, "%02X", namingSum);
  // The three copies are local, as no other test uses these settings.
  Gostra hex({"FileNameNumbering=1", std::string("FileNameNumberingSeparator=") + record});
  Gostra none({"FileNameNumbering=0", "ExtractHobeta=5"});
  Gostra parvel({"ParvelCompatible=1", "ParamsPatternN=2", "FileNamingMode=" + namingText + namingCheck});
  host::BoxLog log;
  EXPECT_EQ(Names(Walk(hex, image, log)), (std::vector<std::string>{"00~ABC.C", "01~abc.C", "02~data1"}));
  // Duplicates are found without regard to case, and the mark goes after the extension.
  // ExtractHobeta=5 counts as on, hence the "$" in the types.
  EXPECT_EQ(Names(Walk(none, image, log)), (std::vector<std::string>{"ABC.$C", "abc.$C[2]", "data1.$C"}));
  std::vector<std::string> names = Names(Walk(parvel, image, log));
  ASSERT_EQ(names.size(), 3u);
  // Gap mode 3 gives 28 spaces where the default form has 31, and decimal lengths and addresses
  // take five digits instead of four hexadecimal ones.
  EXPECT_EQ(names[0], "ABC.3" + std::string(28, ' ') + "LEN=00001 STA=00000 VAR=00000 BOD=00000 FLA=255 ATT=000");
  EXPECT_EQ(names[1], "abc.3" + std::string(28, ' ') + "LEN=00001 STA=00000 VAR=00000 BOD=00000 FLA=255 ATT=000[2]");
  EXPECT_EQ(names[2], "headerless1");
  EXPECT_EQ(Boxes(log), "");
}

// The real tapes in the shared samples folder, read in place.
TEST(GostraSamples, RealTapesListAndExtract) {
  std::string samples = it::EnvironmentPath("SAMPLES_DIR");
  if (samples.empty() || !it::FileExists(samples + "\\tap")) GTEST_SKIP() << "no sample tapes: SAMPLES_DIR is absent";
  // 128 KiB of zeros: length words of 0. The 4-byte "AHOY" reads as one data
  // block whose length runs past the end, like the garbage after the good
  // blocks of vastplus: both list, and that last block cannot be extracted.
  std::map<std::string, int> broken = {{"diso_empty_65536_zero_blocks.tap", E_BAD_ARCHIVE}};
  // The number is the count of entries the image must list; the last of them is the one whose data
  // is cut short.
  std::map<std::string, size_t> truncated = {{"diso_vastplus_trailing_garbage.tap", 3},
                                             {"sjasmplus_sjio_coverage4_NOT_A_TAP.tap", 1}};
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(samples + "\\tap\\*.tap").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  int seen = 0;
  // FindFirstFileW has already delivered the first match, so the body runs before the next one is
  // asked for.
  do {
    std::string name = host::ToUtf8(found.cFileName);
    std::string image = samples + "\\tap\\" + name;
    ++seen;
    // Each sample must pass in every form. A new sample with an entry over 65280 bytes would fail
    // here, because the Hobeta form refuses it with a box.
    for (const Gostra* form : {&Defaults(), &HobetaForm(), &ParvelForm()}) {
      SCOPED_TRACE(name);
      it::ScratchFolder out;
      host::BoxLog log;
      int index = 0;
      host::WcxWalk walk = Walk(*form, image, log, [&](const host::WcxEntry&) {
        // Targets are numbered in entry order, so file i can be compared with the listed size of
        // entry i below.
        return Do(PK_EXTRACT, out.Path(std::to_string(index++)));
      }, PK_OM_EXTRACT);
      EXPECT_EQ(Boxes(log), "");
      if (broken.count(name)) {
        EXPECT_EQ(walk.openResult, broken[name]);
        // Goes on to the next form; an image that does not open has no entries to check.
        continue;
      }
      ASSERT_EQ(walk.openResult, 0);
      EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
      for (size_t i = 0; i < walk.entries.size(); ++i) {
        bool lastOfTruncated = truncated.count(name) && i + 1 == walk.entries.size();
        EXPECT_EQ(walk.processResults[i], lastOfTruncated ? E_BAD_DATA : 0) << walk.entries[i].name;
        if (!lastOfTruncated) {
          EXPECT_EQ(int64_t(it::FileSize(out.Path(std::to_string(i)))), walk.entries[i].unpSize);
        }
      }
      if (truncated.count(name)) {
        EXPECT_EQ(walk.entries.size(), truncated[name]);
      }
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Guards against a nearly empty samples folder, where the loop would pass after checking next to
  // nothing.
  EXPECT_GE(seen, 15);
}

}  // namespace
