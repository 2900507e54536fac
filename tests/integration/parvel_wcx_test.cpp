// The Parvel packer plug-in through its real 64-bit DLL, driven as the file
// manager drives it: listing, testing and extracting .mbd images, settings
// from a Parvel.cfg next to a copy of the DLL, refusals, and the real sample
// images checked against an independent reading of their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <tuple>

#include "common/bytes.h"
#include "parvel_wcx/archive.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/support.h"

using namespace parvel;

namespace {

using fixtures::DosDateTime;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

// The test compares this with the text of the box alone; the caption "Parvel error" is checked
// separately.
const char kDestPathMessage[] = "DestPath is not null.\nPlease report this error to plugin author.";
// A header field that still holds this value after ReadHeader was not written by the plug-in. The
// cast makes it a negative int, the type of the field it is compared with.
const int kA5 = static_cast<int>(0xA5A5A5A5u);  // what the host put in every byte before the call

// Walks that name no other plug-in use this one, so they run under the default settings. A test
// that needs other settings must load a PluginCopy, because the settings file is read only at load
// time.
const host::WcxPlugin& Parvel() { return it::LoadWcx(IT_DLL("Parvel.wcx")); }

// A copy of the real DLL in a folder of its own, with its settings file.
struct PluginCopy : it::PluginCopy {
  PluginCopy(const it::ScratchFolder& folder, const std::vector<std::string>& settings)
      : it::PluginCopy(folder.path(), IT_DLL("Parvel.wcx"), "Parvel", settings) {
    // Reported with EXPECT because the fatal ASSERT macros contain a return statement and cannot
    // be used in a constructor. The check covers loading only; boxes shown during a walk go to
    // that walk's own log.
    EXPECT_TRUE(loadLog().boxes.empty());
  }
};

// One helper serves both kinds of run. Without a decide function the archive is opened for
// listing; with one it is opened for extraction, even when the function asks only for PK_TEST or
// PK_SKIP.
host::WcxWalk Walk(const std::string& image, host::BoxLog& log,
                   std::function<host::WcxAction(const host::WcxEntry&)> decide = nullptr,
                   const host::WcxPlugin& plugin = Parvel()) {
  host::WalkOptions options;
  options.decide = decide;
  // A refused ProcessFile leaves the archive on the same entry, so a walk can meet one entry more
  // than once. The DestPath test relies on such a repeat.
  options.maxRepeats = 3;
  options.openMode = decide ? PK_OM_EXTRACT : PK_OM_LIST;
  return host::Walk(plugin, image, options, log);
}

std::vector<std::string> Names(const host::WcxWalk& walk) {
  std::vector<std::string> names;
  for (const auto& entry : walk.entries) names.push_back(entry.name);
  return names;
}

// Leaves destPath as WcxAction sets it up; the DestPath test, which needs another value, assigns
// it afterwards.
host::WcxAction Action(int operation, const std::string& target = "") {
  host::WcxAction action;
  action.operation = operation;
  action.destName = target;
  return action;
}

// Fills a fixed number of digits from the right, so short values get leading zeros and bits above
// the requested width are dropped: 2500 in four digits gives 09C4, and 0x1234 in two digits would
// give 34.
std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

// The host name of a file under the default naming (pattern 1, hexadecimal,
// gap mode 1): name, type, 31 spaces, the six parameters.
std::string HostName(const std::string& name, const MbdFile& file) {
  // A negative len means the header length is derived from the data, cut to 16 bits: 60000 bytes
  // give EA60, while 70000 would wrap to 1170. For a one-letter name and a one-digit type the
  // whole result is 1 + 1 + 1 + 31 + 25 = 59 characters, the figure HostPathLimit counts with.
  uint32_t len = file.len >= 0 ? static_cast<uint32_t>(file.len) : file.data.size() & 0xFFFF;
  return name + "." + std::to_string(file.type) + std::string(31, ' ') + Hex(len, 4) + " " + Hex(file.start, 4) +
         " " + Hex(file.vars, 4) + " " + Hex(file.body, 4) + " " + Hex(file.flag, 2) + " " + Hex(file.attr, 2);
}

// The i / 1024 term tells sectors apart. Seven times 1024 is 7168, an exact multiple of 256, so
// without that term every 1024-byte sector would hold the same bytes and a chain read in the wrong
// order would still compare equal.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + i / 1024);
  return data;
}

// The first letter of the name seeds the data, so files whose names begin with different letters
// have different contents and a mix-up between them shows. Fields not set here keep the fixture's
// defaults; the type, for instance, then appears as ".3" in listed names.
MbdFile File(const std::string& name, size_t size, uint32_t dateTime = fixtures::kDefaultDateTime) {
  MbdFile file;
  file.name = name;
  file.data = Pattern(size, static_cast<uint8_t>(name[0]));
  file.dateTime = dateTime;
  return file;
}

// The returned path is also what the listing tests expect back in each entry's arcName.
std::string WriteImage(const it::ScratchFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = folder.Path(name);
  it::WriteFileBytes(path, bytes);
  return path;
}

// Directory 0 (entered at the top) with GAMES inside, files in both, a file
// with an over-long last sector, a deleted file and an empty one.
struct SmallDisk {
  // The default tree view lists this disk as five entries in a fixed order: GAMES, game, readme,
  // broken, empty. Many tests address results by these positions, so adding or reordering files
  // here shifts their indices. New files can be appended after construction, as the extraction
  // test does.
  SmallDisk() {
    disk.AddDirectory(0, "TOP", 0, DosDateTime(1997, 3, 14, 9, 30, 0));
    disk.AddDirectory(1, "GAMES", 0, DosDateTime(1998, 1, 20, 20, 0, 4));
    game = File("game", 2500, DosDateTime(2004, 2, 29, 23, 59, 58));
    // Distinct values in start, body and attr make a swapped or dropped parameter visible in the
    // host name, where all of them are printed.
    game.start = 0x6000;
    game.body = 0x1234;
    game.attr = 0x11;
    disk.AddFile(1, game);
    // A packed date of 0 has month 0 and day 0, which is no calendar date. The listing is expected
    // to show 1 January 1980 instead.
    readme = File("readme", 700, 0);
    readme.type = 0;
    readme.flag = 0;
    disk.AddFile(0, readme);
    auto broken = disk.AddFile(0, File("broken", 1100));
    // The entry says "in use, last sector" with a byte count of 0x401 = 1025, one more than a
    // sector holds. The 1100 bytes take two sectors, so only the end of the chain is unsound and
    // the first sector still reads normally.
    disk.SetFatEntry(broken.sectors.back(), 0x8401);
    empty = File("empty", 0, DosDateTime(2010, 10, 10, 10, 10, 10));
    disk.AddFile(0, empty);
    deleted = disk.AddFile(0, File("old", 3000, DosDateTime(1990, 5, 6, 7, 8, 10)));
    disk.Delete(deleted);
  }
  // The builder stays open to further changes until Build is called. The three file records below
  // it are kept so that tests can derive expected names and contents from them.
  MbdBuilder disk;
  MbdFile game, readme, empty;
  fixtures::MbdEntry deleted;
};

TEST(ParvelListing, EveryHeaderFieldInTreeOrder) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log);
  EXPECT_EQ(walk.openResult, 0);
  EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
  EXPECT_EQ(walk.closeResult, 0);
  EXPECT_TRUE(log.boxes.empty());
  EXPECT_FALSE(walk.call.threadEnded);

  // The attribute stored in the image does not reach the host's attr field: game has 0x11 on disk,
  // yet 0 is expected, and the stored value appears only inside the name. Directories are marked
  // by 0x10, and a size of -1 marks an unsound chain.
  struct Expected {
    std::string name;
    int64_t size;
    uint32_t time;
    int attr;
  } expected[] = {
      {"GAMES", 0, DosDateTime(1998, 1, 20, 20, 0, 4), 0x10},
      {"GAMES\\" + HostName("game", small.game), 2500, DosDateTime(2004, 2, 29, 23, 59, 58), 0},
      {HostName("readme", small.readme), 700, DosDateTime(1980, 1, 1, 0, 0, 0), 0},
      {HostName("broken", File("broken", 1100)), -1, fixtures::kDefaultDateTime, 0},
      {HostName("empty", small.empty), 0, DosDateTime(2010, 10, 10, 10, 10, 10), 0},
  };
  // Must be fatal, since the loop below uses the entry index on the expected array and a longer
  // listing would read past its end.
  ASSERT_EQ(walk.entries.size(), std::size(expected));
  for (size_t i = 0; i < walk.entries.size(); ++i) {
    const host::WcxEntry& entry = walk.entries[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.arcName, image);
    EXPECT_EQ(entry.packSize, expected[i].size);
    EXPECT_EQ(entry.unpSize, expected[i].size);
    EXPECT_EQ(entry.fileTime, expected[i].time);
    EXPECT_EQ(entry.attr, expected[i].attr);
    // Joining the fields with OR gives zero only when each of them is zero, so one comparison
    // covers all five.
    EXPECT_EQ(entry.flags | entry.hostOS | entry.fileCRC | entry.unpVer | entry.method, 0);
    EXPECT_EQ(entry.cmtState, kA5) << "CmtState is the host's";
    EXPECT_EQ(entry.recordOverrun, "");
  }
  // Even the broken file yields 0 here, because listing does not read its data.
  EXPECT_EQ(walk.processResults, std::vector<int>(5, 0));
}

// ReadHeader on its own does not advance; ProcessFile does. Two reads in a row therefore give
// GAMES twice, and the file inside it appears only after the skip.
TEST(ParvelListing, ReadHeaderTwiceGivesTheSameEntry) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  host::BoxLog log;
  std::vector<std::string> names;
  host::CallResult call = host::RunOnWorker(
      [&] {
        tOpenArchiveData data = {};
        // ArcName is a pointer to non-const char, hence the address of the first character rather
        // than c_str(). The zeroed record also leaves the open mode at PK_OM_LIST, whose value is
        // 0.
        data.ArcName = &image[0];
        HANDLE handle = Parvel().OpenArchive(&data);
        ASSERT_NE(handle, nullptr);
        tHeaderData header;
        for (int i = 0; i < 2; ++i) {
          ASSERT_EQ(Parvel().ReadHeader(handle, &header), 0);
          names.push_back(header.FileName);
        }
        EXPECT_EQ(Parvel().ProcessFile(handle, PK_SKIP, nullptr, nullptr), 0);
        ASSERT_EQ(Parvel().ReadHeader(handle, &header), 0);
        names.push_back(header.FileName);
        EXPECT_EQ(Parvel().CloseArchive(handle), 0);
      },
      log);
  EXPECT_FALSE(call.threadEnded);
  // An ASSERT that fails inside the lambda leaves only the lambda, so the number of collected
  // names is checked again before they are indexed.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "GAMES");
  EXPECT_EQ(names[1], "GAMES");
  EXPECT_EQ(names[2], "GAMES\\" + HostName("game", small.game));
}

// Both operations follow the chain, so both report the broken one, and the walk still reaches the
// end of the archive. They differ in output: testing creates no file, and a failed extraction
// leaves none behind.
TEST(ParvelListing, ABrokenChainFailsOnlyWhenItsDataIsRead) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  for (int operation : {PK_TEST, PK_EXTRACT}) {
    host::BoxLog log;
    std::map<std::string, int> results;
    host::WcxWalk walk = Walk(
        image, log, [&](const host::WcxEntry& entry) { return Action(operation, folder.Path("out-" + entry.name.substr(0, 3))); },
        Parvel());
    // Six characters are enough to keep the results apart: the directory is stored under "GAMES"
    // and the file in it under "GAMES\", with the separator as sixth character.
    for (size_t i = 0; i < walk.entries.size(); ++i) results[walk.entries[i].name.substr(0, 6)] = walk.processResults[i];
    EXPECT_EQ(results["broken"], E_BAD_ARCHIVE);
    EXPECT_EQ(results["readme"], 0);
    EXPECT_EQ(results["GAMES\\"], 0);
    EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_FALSE(it::FileExists(folder.Path("out-bro")));
    EXPECT_EQ(it::FileExists(folder.Path("out-rea")), operation == PK_EXTRACT);
    DeleteFileW(host::FromUtf8(folder.Path("out-rea")).c_str());
    DeleteFileW(host::FromUtf8(folder.Path("out-emp")).c_str());
  }
}

// With its terminating zero, a path of 259 characters fills the 260 bytes of the header's name
// field exactly, and one more character does not fit.
TEST(ParvelListing, ArchivePathLimit) {
  it::ScratchFolder scratch;
  std::string folder = it::FolderOfLength(scratch, 200);
  std::vector<uint8_t> bytes = SmallDisk().disk.Build();
  for (size_t length : {259u, 260u}) {
    // The 5 stands for the backslash and ".mbd". With a folder of 200 characters, a target length
    // of 259 leaves 54 letters x.
    std::string image = folder + "\\" + std::string(length - folder.size() - 5, 'x') + ".mbd";
    ASSERT_EQ(image.size(), length);
    // The longer path is left without a file. The refusal must come from the length alone: a
    // missing file with a path of legal length gives E_EOPEN and no message.
    if (length == 259) it::WriteFileBytes(image, bytes);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    if (length == 259) {
      EXPECT_EQ(walk.openResult, 0);
      ASSERT_EQ(walk.entries.size(), 5u);
      EXPECT_EQ(walk.entries[0].arcName, image);
      EXPECT_TRUE(log.boxes.empty());
    } else {
      EXPECT_FALSE(walk.opened);
      // Code 1 goes together with a message box. Damaged or foreign images return an E_ code
      // instead and show nothing.
      EXPECT_EQ(walk.openResult, 1);
      ASSERT_EQ(log.boxes.size(), 1u);
      EXPECT_EQ(host::FormatBox(log.boxes[0]), "[Parvel error] Archive path too long");
      EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
    }
  }
}

TEST(ParvelListing, HostPathLimit) {
  // TOP is entered; the file's path is 78 + 1 + 78 + 1 + n + 1 + 59 characters,
  // so 41 characters of the third directory's name make it 259, 42 make it 260.
  it::ScratchFolder folder;
  // Each 0x7F byte is shown as the three characters #7F, so 26 bytes on disk become 78 in the host
  // path. This reaches the limit with short stored names.
  const std::string escaped(26, '\x7F');  // #7F each
  for (int extra : {2, 3}) {
    MbdBuilder disk(fixtures::kFormatSmall);
    disk.AddDirectory(0, "TOP", 0);
    disk.AddDirectory(1, escaped, 0);
    disk.AddDirectory(2, escaped, 1);
    // Thirteen escaped bytes give 39 characters and the plain letters add 2 or 3, making the 41 or
    // 42 that decide the case: 78 + 1 + 78 + 1 + 41 + 1 + 59 = 259.
    disk.AddDirectory(3, std::string(13, '\x7F') + std::string(extra, 'n'), 2);
    MbdFile f = File("F", 10);
    disk.AddFile(3, f);
    std::string image = WriteImage(folder, "deep" + std::to_string(extra) + ".mbd", disk.Build());
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    if (extra == 2) {
      EXPECT_EQ(walk.openResult, 0);
      ASSERT_EQ(walk.entries.size(), 4u);
      EXPECT_EQ(walk.entries[3].name.size(), 259u);
      std::string e78;
      for (int i = 0; i < 26; ++i) e78 += "#7F";
      EXPECT_EQ(walk.entries[3].name,
                e78 + "\\" + e78 + "\\" + e78.substr(0, 39) + "nn\\" + HostName("F", f));
      EXPECT_TRUE(log.boxes.empty());
    } else {
      // A single path that is too long refuses the whole archive at opening, although the
      // directories above the file would fit.
      EXPECT_FALSE(walk.opened);
      EXPECT_EQ(walk.openResult, 1);
      ASSERT_EQ(log.boxes.size(), 1u);
      EXPECT_EQ(host::FormatBox(log.boxes[0]), "[Parvel error] Path too long");
    }
  }
}

TEST(ParvelListing, RefusedImagesGetTheirCodeAndShowNothing) {
  it::ScratchFolder folder;
  MbdBuilder good(fixtures::kFormatSmall);
  good.AddDirectory(0, "TOP", 0);
  std::vector<uint8_t> bytes = good.Build();

  std::vector<uint8_t> badChecksum = bytes;
  // The checksum is a sum modulo 256, so changing one byte by a single bit is enough to make the
  // stored and computed values differ.
  badChecksum[2 * 1024 + 1] ^= 1;
  std::vector<uint8_t> disagreeing = bytes;
  disagreeing[good.DescriptorOffset(7)] = 0x80;  // byte 0 says it exists, the word does not
  std::vector<uint8_t> brokenDirectory = bytes;
  // The 0x8000 bit stays set so that the word still agrees with byte 0 of the descriptor. The
  // image thus passes the agreement check and is refused only when the directory's chain is
  // followed.
  PutU16(&brokenDirectory[good.DescriptorOffset(0) + 2], 0x8000 | 30);  // a free sector
  std::vector<uint8_t> fatOutside = bytes;
  // This byte gives the place of the third sector of FAT copy 1, and sector 40 lies outside this
  // small image.
  fatOutside[0x1C] = 40;

  // Each image has one defect, so its code shows which stage refused it: the size (1536 bytes is
  // one and a half sectors), the FAT checksum, the descriptor table, a directory's chain, or the
  // FAT's place.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"empty.mbd", {}, E_UNKNOWN_FORMAT},
      {"odd.mbd", std::vector<uint8_t>(1536, 0), E_UNKNOWN_FORMAT},
      {"checksum.mbd", badChecksum, E_BAD_DATA},
      {"table.mbd", disagreeing, E_BAD_ARCHIVE},
      {"directory.mbd", brokenDirectory, E_BAD_ARCHIVE},
      {"fat.mbd", fatOutside, E_BAD_ARCHIVE},
  };
  for (const Case& c : cases) {
    std::string image = WriteImage(folder, c.name, c.bytes);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    EXPECT_FALSE(walk.opened) << c.name;
    EXPECT_EQ(walk.openResult, c.code) << c.name;
    EXPECT_TRUE(log.boxes.empty()) << c.name;
    // Closed again: the file can be opened without sharing and deleted.
    EXPECT_TRUE(DeleteFileW(host::FromUtf8(image).c_str())) << c.name;
  }
  std::string huge = folder.Path("huge.mbd");
  // One byte more than 64 MiB. A sparse file has that length without filling the disk.
  it::MakeSparseFile(huge, 67108865);
  host::BoxLog log;
  EXPECT_EQ(Walk(huge, log).openResult, E_UNKNOWN_FORMAT);
  EXPECT_EQ(Walk(folder.Path("missing.mbd"), log).openResult, E_EOPEN);
  EXPECT_TRUE(log.boxes.empty());
}

// ---- Every disk geometry

// A tree on a disk of every geometry lists in both views and every file comes
// out with its bytes; on an image longer than its FAT, a file linked into the
// sectors beyond the FAT is listed with size -1 and fails with 13.
TEST(ParvelGeometries, TreesListInBothViewsAndExtractWhole) {
  it::ScratchFolder folder;
  // Loaded once for all geometries, because its settings hold for as long as the copy is loaded.
  PluginCopy plain(folder, {"DirStructViewMode=1"});
  for (const fixtures::MbdGeometry& geometry : fixtures::kGeometries) {
    SCOPED_TRACE(geometry.name);
    MbdBuilder disk(geometry.format);
    disk.AddDirectory(0, "TOP", 0);
    disk.AddDirectory(1, "GAMES", 0);
    MbdFile game = File("game", 2500), readme = File("readme", 700);
    disk.AddFile(1, game);
    disk.AddFile(0, readme);
    // A FAT sector has 512 two-byte entries, so an image can own sectors that no entry describes.
    bool beyond = geometry.format.imageSectors > geometry.format.FatEntries();
    if (beyond) {
      auto linked = disk.AddFile(0, File("far", 1500));
      // The word marks the sector as in use with more to follow, and its low 14 bits name the next
      // one. With 512 FAT entries it is 0xC200, which leads to sector 512, the first without an
      // entry.
      disk.SetFatEntry(linked.sectors[0], static_cast<uint16_t>(0xC000 | geometry.format.FatEntries()));
    }
    std::string image = WriteImage(folder, "geometry.mbd", disk.Build());

    std::map<std::string, std::string> targets;
    host::BoxLog log;
    host::WcxWalk tree = Walk(image, log, [&](const host::WcxEntry& entry) {
      if (entry.attr & 0x10) return Action(PK_SKIP);
      // The right side of the assignment is evaluated before the map gains the new key, so the
      // first file goes to out0, the second to out1. Directories are skipped and get no target.
      return Action(PK_EXTRACT, targets[entry.name] = folder.Path("out" + std::to_string(targets.size())));
    });
    ASSERT_EQ(tree.openResult, 0);
    std::vector<std::string> expected = {"GAMES", "GAMES\\" + HostName("game", game), HostName("readme", readme)};
    if (beyond) expected.push_back(HostName("far", File("far", 1500)));
    EXPECT_EQ(Names(tree), expected);
    EXPECT_EQ(it::ReadFileBytes(targets[expected[1]]), game.data);
    EXPECT_EQ(it::ReadFileBytes(targets[expected[2]]), readme.data);
    if (beyond) {
      EXPECT_EQ(tree.entries[3].unpSize, -1);
      EXPECT_EQ(tree.processResults[3], E_BAD_ARCHIVE);
      EXPECT_FALSE(it::FileExists(targets[expected[3]]));
    }
    EXPECT_TRUE(log.boxes.empty());

    host::WcxWalk flat = Walk(image, log, nullptr, plain.plugin());
    ASSERT_EQ(flat.openResult, 0);
    std::vector<std::string> names = Names(flat);
    // The plain view lists all 256 directory numbers, whether or not the directory exists, with
    // each one's files directly behind it.
    ASSERT_EQ(names.size(), 256u + (beyond ? 3u : 2u));
    EXPECT_EQ(names[0], " 000 TOP");
    EXPECT_EQ(names[1], " 000 TOP\\" + HostName("readme", readme));
    // Searched for rather than indexed, since the extra file in TOP moves this entry by one place
    // on images longer than their FAT.
    EXPECT_NE(std::find(names.begin(), names.end(), " 001 GAMES\\" + HostName("game", game)), names.end());
    // The next geometry uses the same target names, and extraction onto an existing file is
    // refused with E_ECREATE.
    for (auto& [name, target] : targets) DeleteFileW(host::FromUtf8(target).c_str());
  }
}

TEST(ParvelGeometries, GeometriesThatContradictThemselvesAreRefused) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::MbdFormat{80, 5, 1, 600, 1});
  disk.AddDirectory(0, "TOP", 0);
  const std::vector<uint8_t> good = disk.Build();
  // Works on a fresh copy of the good image, so each case carries only its own changed words.
  auto patched = [&](std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
    std::vector<uint8_t> bytes = good;
    for (auto [offset, value] : words) PutU16(&bytes[offset], value);
    return bytes;
  };
  std::vector<uint8_t> tableBeyondFat = patched({{0x0C, 530}});
  // Copying the table to sector 530 makes its contents valid there, so only its position can cause
  // the refusal: the sector is inside the image but past the 512 entries of a one-sector FAT.
  std::copy(good.begin() + 2 * 1024, good.begin() + 3 * 1024, tableBeyondFat.begin() + 530 * 1024);
  // The FAT length is stored twice, at 0x0E in sectors and at 0x10 in bytes. The first case breaks
  // their agreement; the next two keep it (5 and 5120, 0 and 0) but leave the permitted range of
  // one to four sectors.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"two FAT lengths that disagree", patched({{0x0E, 2}}), E_UNKNOWN_FORMAT},
      {"a FAT of five sectors", patched({{0x0E, 5}, {0x10, 5120}}), E_UNKNOWN_FORMAT},
      {"a FAT of no sectors", patched({{0x0E, 0}, {0x10, 0}}), E_UNKNOWN_FORMAT},
      {"FAT copy 2 beyond the image", patched({{0x14, 600}}), E_BAD_ARCHIVE},
      {"the directory table beyond the FAT", tableBeyondFat, E_BAD_ARCHIVE},
  };
  for (const Case& c : cases) {
    std::string image = WriteImage(folder, "contradicting.mbd", c.bytes);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    EXPECT_EQ(walk.openResult, c.code) << c.what;
    EXPECT_TRUE(log.boxes.empty()) << c.what;
  }
}

TEST(ParvelSettings, ViewModeDeletedEntriesAndNamingComeFromTheSettingsFile) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  PluginCopy plain(folder, {"DirStructViewMode=1", "ShowDeleted=1", "ParamsPatternN=2"});
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, nullptr, plain.plugin());
  ASSERT_EQ(walk.openResult, 0);
  // Five files because the deleted one is shown too. TOP and its four files take positions 0 to 4,
  // GAMES and its file 5 and 6, so position 7 is directory 2, which does not exist and is listed
  // by its bare number.
  ASSERT_EQ(walk.entries.size(), 256u + 5u);
  EXPECT_EQ(walk.entries[0].name, " 000 TOP");
  EXPECT_EQ(walk.entries[0].attr, 0x10);
  EXPECT_EQ(walk.entries[0].fileTime, DosDateTime(1997, 3, 14, 9, 30, 0));
  // The 52 characters are 9 for the directory and separator, 8 for "readme.0", 31 spaces and 4 for
  // "LEN=", the label that pattern 2 puts before the first parameter.
  EXPECT_EQ(walk.entries[1].name.substr(0, 52), " 000 TOP\\readme.0" + std::string(31, ' ') + "LEN=");
  EXPECT_EQ(walk.entries[4].name.substr(0, 28), " 000 TOP\\old [deleted].3    ");
  EXPECT_EQ(walk.entries[4].unpSize, 3000);  // followed leniently
  EXPECT_EQ(walk.entries[5].name, " 001 GAMES");
  EXPECT_EQ(walk.entries[7].name, "002");
  EXPECT_EQ(walk.entries[7].fileTime, DosDateTime(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(walk.entries.back().name, "255");
  EXPECT_TRUE(log.boxes.empty());

  // The settings file is read when the plug-in loads, and only then.
  it::ScratchFolder other;
  // With automatic entering turned off, TOP itself is the first entry. That makes the setting's
  // effect visible in one name, both before and after the file is emptied.
  PluginCopy tree(other, {"AutoEnterDir0=0"});
  EXPECT_EQ(Names(Walk(image, log, nullptr, tree.plugin())).front(), "TOP");
  it::WriteFileBytes(other.Path("Parvel.cfg"), {});
  EXPECT_EQ(Names(Walk(image, log, nullptr, tree.plugin())).front(), "TOP");
  EXPECT_EQ(Names(Walk(image, log)).front(), "GAMES");  // the defaults of the plug-in in bin
}

// The archive code compiled into this program, with this program's own
// configuration record: an open archive keeps the snapshot taken at open.
TEST(ParvelSettings, AnOpenArchiveKeepsTheSettingsOfItsOpening) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  ParvelConfig tree = ParvelDefaults();
  ParvelConfig plain = ParvelDefaults();
  plain.DirStructViewMode = kDirStructPlain;
  // The order of the steps is the test: set tree view, open, set plain view, open again. If the
  // first handle looked at the shared configuration instead of its own copy, it would now report
  // the plain view.
  ASSERT_TRUE(SetConfig(tree, false).ok());

  OpenRequest<char> request;
  request.path = image.c_str();
  auto* opened = new ArchiveHandle();
  ASSERT_TRUE(opened->Open(request).ok());
  ASSERT_TRUE(SetConfig(plain, false).ok());
  auto* later = new ArchiveHandle();
  ASSERT_TRUE(later->Open(request).ok());

  EXPECT_EQ(opened->config.DirStructViewMode, kDirStructTree);
  ASSERT_EQ(opened->headers.Count(), 5u);
  EXPECT_STREQ(opened->headers.At(0)->path, "GAMES");
  // Four files instead of five, since the default settings leave the deleted entry out.
  EXPECT_EQ(later->headers.Count(), 256u + 4u);
  EXPECT_STREQ(later->headers.At(0)->path, " 000 TOP");
  EXPECT_TRUE(opened->imageFile.Close(true).ok());
  EXPECT_TRUE(later->imageFile.Close(true).ok());
  delete opened;
  delete later;
  // The configuration belongs to the whole test program, so the defaults are put back for whatever
  // runs next.
  ASSERT_TRUE(SetConfig(ParvelDefaults(), false).ok());
}

TEST(ParvelExtract, BytesAndLocalTimesOfEveryKindOfFile) {
  it::ScratchFolder folder;
  SmallDisk small;
  MbdBuilder& disk = small.disk;
  // The latest date the packed format can hold, as seven bits of year counted from 1980 end at
  // 2107. The 60000 bytes span 59 sectors, the last one holding 608.
  MbdFile big = File("big", 60000, DosDateTime(2107, 12, 31, 23, 59, 58));
  disk.AddFile(0, big);
  // Exactly three sectors, so the last one is full: 1024 is the largest byte count a final FAT
  // entry may carry.
  MbdFile whole = File("whole", 3072, DosDateTime(1980, 1, 1, 0, 0, 0));
  disk.AddFile(0, whole);
  MbdFile odd = File("odd", 10, (12u << 25) | (13u << 21) | (0u << 16) | (25u << 11) | (61u << 5) | 31u);
  disk.AddFile(0, odd);
  std::string image = WriteImage(folder, "disk.mbd", disk.Build());

  host::BoxLog log;
  std::map<std::string, int> results;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    // Builds a flat file name from the entry: "GAMES\game.3 ..." is cut at the first dot and
    // becomes GAMES-game. A directory has no dot and gets a fixed stem, so that a file created for
    // it by mistake would be noticed.
    std::string stem = entry.name.substr(0, entry.name.find('.'));
    if (entry.attr & 0x10) stem = "directory";
    std::replace(stem.begin(), stem.end(), '\\', '-');
    return Action(PK_EXTRACT, folder.Path(stem));
  });
  ASSERT_EQ(walk.entries.size(), 8u);
  // Position 3 is the broken file. The three files added by this test follow at 5, 6 and 7, and
  // the failure must not affect them.
  for (size_t i = 0; i < walk.entries.size(); ++i) EXPECT_EQ(walk.processResults[i], i == 3 ? E_BAD_ARCHIVE : 0) << i;
  EXPECT_TRUE(log.boxes.empty());
  EXPECT_FALSE(it::FileExists(folder.Path("directory")));  // directories touch nothing

  struct Expected {
    const char* file;
    const MbdFile* source;
    uint64_t time;
  } expected[] = {
      {"GAMES-game", &small.game, it::LocalToFileTime(2004, 2, 29, 23, 59, 58)},
      {"readme", &small.readme, it::LocalToFileTime(1980, 1, 1, 0, 0, 0)},
      {"empty", &small.empty, it::LocalToFileTime(2010, 10, 10, 10, 10, 10)},
      {"big", &big, it::LocalToFileTime(2107, 12, 31, 23, 59, 58)},
      {"whole", &whole, it::LocalToFileTime(1980, 1, 1, 0, 0, 0)},
      // Month 13, day 0, hour 25, minute 61, 62 seconds: brought into range.
      {"odd", &odd, it::LocalToFileTime(1992, 12, 1, 23, 59, 58)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    EXPECT_EQ(it::ReadFileBytes(folder.Path(e.file)), e.source->data);
    EXPECT_EQ(it::GetTimes(folder.Path(e.file)).lastWrite, e.time);
  }
  EXPECT_EQ(it::FileSize(folder.Path("empty")), 0u);
  EXPECT_FALSE(it::FileExists(folder.Path("broken")));
  EXPECT_EQ(it::ReadFileBytes(image), disk.Build());  // the image is only read
}

TEST(ParvelExtract, DeletedFilesAreFollowedLeniently) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  MbdFile whole = File("whole", 2100);
  disk.Delete(disk.AddFile(0, whole));
  MbdFile looped = File("looped", 3000);
  auto loop = disk.AddFile(0, looped);
  disk.Delete(loop);
  // The looped file has three sectors. Its second now points back to its first, and the link lacks
  // the 0x8000 "in use" bit. The lenient walk takes sectors one and two, meets the first again and
  // stops with 2 * 1024 = 2048 bytes.
  disk.SetFatEntry(loop.sectors[1], 0x4000 | loop.sectors[0]);  // its second sector was reused
  // Data recorded but no first sector: nothing to copy for a deleted entry,
  // an unsound chain for a live one.
  MbdFile lost = File("lost", 0);
  lost.dataLength = 500;
  // The two entries differ in the 0x80 bit of the status, which marks a live file: 0x30 is
  // deleted, 0xB0 is live. The same record is reused so that everything but the name is otherwise
  // equal.
  lost.status = 0x30;
  disk.AddFile(0, lost);
  lost.name = "lostlive";
  lost.status = 0xB0;
  disk.AddFile(0, lost);
  std::string image = WriteImage(folder, "deleted.mbd", disk.Build());

  it::ScratchFolder settings;
  PluginCopy shown(settings, {"ShowDeleted=1"});
  host::BoxLog log;
  int n = 0;
  host::WcxWalk walk = Walk(
      image, log, [&](const host::WcxEntry&) { return Action(PK_EXTRACT, folder.Path("out" + std::to_string(n++))); },
      shown.plugin());
  ASSERT_EQ(walk.entries.size(), 4u);
  EXPECT_EQ(walk.entries[0].name.substr(0, 19), "whole [deleted].3  ");
  EXPECT_EQ(walk.entries[0].unpSize, 2100);
  EXPECT_EQ(walk.entries[1].unpSize, 2048);  // the walk stops at the sector it saw
  EXPECT_EQ(walk.entries[2].unpSize, 0);
  EXPECT_EQ(walk.entries[3].unpSize, -1);
  EXPECT_EQ(walk.processResults, (std::vector<int>{0, 0, 0, E_BAD_ARCHIVE}));
  EXPECT_EQ(it::ReadFileBytes(folder.Path("out0")), whole.data);
  std::vector<uint8_t> firstTwo(looped.data.begin(), looped.data.begin() + 2048);
  EXPECT_EQ(it::ReadFileBytes(folder.Path("out1")), firstTwo);
  // A deleted entry with nothing to copy still counts as a success and produces an empty file,
  // unlike the live one, which fails and leaves none.
  EXPECT_TRUE(it::FileExists(folder.Path("out2")));
  EXPECT_EQ(it::FileSize(folder.Path("out2")), 0u);
  EXPECT_FALSE(it::FileExists(folder.Path("out3")));
  EXPECT_TRUE(log.boxes.empty());
}

TEST(ParvelExtract, AnExistingTargetGives16AndStaysUnchanged) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  std::string existing = folder.Path("existing");
  it::WriteFileBytes(existing, {1, 2, 3});
  uint64_t time = it::LocalToFileTime(2011, 1, 2, 3, 4, 6);
  it::SetLastWrite(existing, time);
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    // Only readme is aimed at the existing file. The remaining entries share one other name and
    // may collide there, so just the result at position 2 is examined.
    return entry.name.substr(0, 6) == "readme" ? Action(PK_EXTRACT, existing)
                                                : Action(PK_EXTRACT, folder.Path("other"));
  });
  ASSERT_EQ(walk.entries.size(), 5u);
  EXPECT_EQ(walk.processResults[2], E_ECREATE);
  EXPECT_EQ(walk.entries[3].name.substr(0, 6), "broken");  // the walk went on
  EXPECT_EQ(it::ReadFileBytes(existing), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(it::GetTimes(existing).lastWrite, time);
  EXPECT_TRUE(log.boxes.empty());

  // A target in a folder that does not exist cannot be created either.
  host::WcxWalk nowhere = Walk(image, log, [&](const host::WcxEntry&) {
    return Action(PK_EXTRACT, folder.Path("no-such-folder\\file"));
  });
  // The broken file reports its chain, not the impossible target, which shows that the chain is
  // checked before the output file is created. The directory succeeds because it creates nothing.
  EXPECT_EQ(nowhere.processResults, (std::vector<int>{0, E_ECREATE, E_ECREATE, E_BAD_ARCHIVE, E_ECREATE}));
}

TEST(ParvelExtract, ANonNullDestPathIsRefusedWithoutAdvancing) {
  it::ScratchFolder folder;
  SmallDisk small;
  std::string image = WriteImage(folder, "small.mbd", small.disk.Build());
  host::BoxLog log;
  int calls = 0;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    if (entry.attr & 0x10) {  // a directory: DestPath is never looked at
      host::WcxAction action = Action(PK_EXTRACT, "dir");
      action.destPath = folder.path();
      return action;
    }
    host::WcxAction action = Action(PK_EXTRACT, folder.Path(calls == 0 ? "refused" : "taken" + std::to_string(calls)));
    // Only the first request for a file carries a DestPath. The entry then comes back, calls is 1,
    // and it is extracted to taken1 without one.
    if (calls++ == 0) action.destPath = folder.path();
    return action;
  });
  ASSERT_GE(walk.entries.size(), 3u);
  EXPECT_EQ(walk.processResults[0], 0);
  EXPECT_EQ(walk.processResults[1], E_NOT_SUPPORTED);
  EXPECT_EQ(walk.entries[1].name, walk.entries[2].name);  // the same entry again
  EXPECT_EQ(walk.processResults[2], 0);
  EXPECT_FALSE(it::FileExists(folder.Path("refused")));
  EXPECT_EQ(it::ReadFileBytes(folder.Path("taken1")), small.game.data);
  // One box in total, although the directory was also given a DestPath; that one was ignored
  // without a message.
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].caption, "Parvel error");
  EXPECT_EQ(log.boxes[0].text, kDestPathMessage);
  EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
}

// 31 February passes the range checks of the date but has no file time: the
// copy gets the last day of the month rather than failing. (A copy whose
// writing fails is removed: tests/scripts/write_failure.sh.)
TEST(ParvelExtract, ADayItsMonthLacksGivesTheMonthsLastDay) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddFile(0, File("feb31", 1500, DosDateTime(1999, 2, 31, 12, 0, 0)));
  std::string image = WriteImage(folder, "feb.mbd", disk.Build());
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry&) { return Action(PK_EXTRACT, folder.Path("out")); });
  EXPECT_EQ(walk.processResults, (std::vector<int>{0}));
  ASSERT_EQ(walk.entries.size(), 1u);
  EXPECT_EQ(walk.entries[0].fileTime, DosDateTime(1999, 2, 31, 12, 0, 0));  // listed as stored
  EXPECT_EQ(it::ReadFileBytes(folder.Path("out")).size(), 1500u);
  EXPECT_EQ(it::GetTimes(folder.Path("out")).lastWrite, it::LocalToFileTime(1999, 2, 28, 12, 0, 0));
  EXPECT_TRUE(log.boxes.empty());
}

TEST(ParvelEntryPoints, CapabilitiesAndCallbacks) {
  EXPECT_EQ(Parvel().GetPackerCaps(), 159);
  ASSERT_NE(Parvel().SetChangeVolProc, nullptr);
  ASSERT_NE(Parvel().SetProcessDataProc, nullptr);
  EXPECT_FALSE(Parvel().HasUnicode());
  // These calls have no expected result. Accepting a null callback, with a null or an arbitrary
  // handle, and returning is what is tested.
  Parvel().SetChangeVolProc(nullptr, nullptr);
  Parvel().SetProcessDataProc(reinterpret_cast<HANDLE>(1), nullptr);
}

// Any file at all may be handed to OpenArchive: a code, never a crash, and the
// file left closed and unchanged.
TEST(ParvelBadInput, AnyBytesGetACodeAndStayUnchanged) {
  it::ScratchFolder folder;
  // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(20261215);
  SmallDisk small;
  std::vector<uint8_t> good = small.disk.Build();
  for (int round = 0; round < 24; ++round) {
    std::vector<uint8_t> bytes;
    if (round < 8) {
      // Whole sectors, 1 to 40 of them, so that random images pass the size check and reach the
      // header checks.
      bytes.resize(1024u * (1 + random() % 40));
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    } else {
      bytes = good;  // damaged in a few places, the FAT checksum made right again
      // Rounds 8 to 23 change 9 to 24 bytes. With the checksum recomputed afterwards, the damage
      // is carried on to the table and the chains instead of being stopped at the checksum.
      for (int k = 0; k < 1 + round; ++k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
      fixtures::FixFatChecksum(bytes);
    }
    std::string path = WriteImage(folder, "any" + std::to_string(round) + ".mbd", bytes);
    host::BoxLog log;
    int n = 0;
    host::WcxWalk walk = Walk(path, log, [&](const host::WcxEntry&) {
      int k = n++;
      return Action(k % 2 ? PK_TEST : PK_EXTRACT, folder.Path("x" + std::to_string(round) + "-" + std::to_string(k)));
    });
    EXPECT_FALSE(walk.call.threadEnded) << round;
    // Either outcome is allowed. An image that does open must still be walked to its regular end,
    // whatever its single entries return.
    if (walk.opened) {
      EXPECT_EQ(walk.endCode, E_END_ARCHIVE) << round;
    }
    for (const auto& box : log.boxes) EXPECT_EQ(host::FormatBox(box), "[Parvel error] Path too long") << round;
    EXPECT_EQ(it::ReadFileBytes(path), bytes) << round;
    EXPECT_TRUE(DeleteFileW(host::FromUtf8(path).c_str())) << round;
  }
}

// ---- The real sample images, against an independent reading of their bytes.

struct SampleFile {
  std::string name;  // escaped name and type, as the host name starts
  int64_t size;      // -1: the chain is not sound
  std::vector<uint8_t> data;
  uint32_t dateTime;
  // Ordering by all fields lets files that share a name but differ in size, content or date line
  // up in both sorted lists.
  bool operator<(const SampleFile& o) const {
    return std::tie(name, size, data, dateTime) < std::tie(o.name, o.size, o.data, o.dateTime);
  }
  bool operator==(const SampleFile& o) const {
    return std::tie(name, size, data, dateTime) == std::tie(o.name, o.size, o.data, o.dateTime);
  }
};

// When openCode is not 0 the reading stopped at that point, and the other two members are
// incomplete.
struct SampleReading {
  int openCode = 0;
  int directories = 0;
  std::vector<SampleFile> files;
};

// The format read straight from the bytes, written apart from the plug-in:
// geometry, FAT copy 1 and its checksum, the directory table, each existing
// directory's chain of whole sectors, and each live entry's data chain.
SampleReading ReadSample(const std::vector<uint8_t>& b) {
  SampleReading reading;
  // Words are stored low byte first. Nothing here checks the index, so callers must stay inside
  // the image.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The upper limit is 2048 sectors, as many as four FAT sectors of 512 entries can describe. The
  // comma stores the code before the reading is returned.
  if (b.empty() || b.size() % 1024 || b.size() > 2097152) return reading.openCode = E_UNKNOWN_FORMAT, reading;
  uint32_t sectors = static_cast<uint32_t>(b.size() / 1024);
  // A FAT of one to four sectors; the parts it names beyond its length mean nothing.
  uint32_t parts = u16(0x0E);
  bool lengthValid = parts >= 1 && parts <= 4 && u16(0x10) == parts * 1024;
  // With an invalid length all four places are still examined, and the length itself is reported
  // only afterwards. An image with both defects therefore gives E_BAD_ARCHIVE, not
  // E_UNKNOWN_FORMAT, so the order of these checks matters.
  if (!lengthValid) parts = 4;
  uint32_t fatSectors[4] = {u16(0x12), b[0x1A], b[0x1C], b[0x1E]};
  uint32_t copy2[4] = {u16(0x14), b[0x1B], b[0x1D], b[0x1F]};
  std::vector<uint8_t> fat;
  for (uint32_t k = 0; k < parts; ++k) {
    // Copy 2 only has to lie inside the image; its contents are not compared with copy 1.
    if (fatSectors[k] >= sectors || copy2[k] >= sectors) return reading.openCode = E_BAD_ARCHIVE, reading;
    fat.insert(fat.end(), b.begin() + fatSectors[k] * 1024, b.begin() + fatSectors[k] * 1024 + 1024);
  }
  if (!lengthValid || !u16(4) || !u16(6) || !u16(8)) return reading.openCode = E_UNKNOWN_FORMAT, reading;
  unsigned sum = 0;
  // The sum starts at byte 2, since byte 1 holds the expected result, and only its low eight bits
  // count.
  for (size_t i = 2; i < fat.size(); ++i) sum += fat[i];
  if ((sum & 0xFF) != fat[1]) return reading.openCode = E_BAD_DATA, reading;
  // Chains stay in the sectors that both the image and the FAT have.
  sectors = std::min(sectors, parts * 512);
  uint32_t table = u16(0x0C);
  if (table >= sectors) return reading.openCode = E_BAD_ARCHIVE, reading;
  auto entry = [&](uint32_t s) { return static_cast<uint32_t>(fat[2 * s] | fat[2 * s + 1] << 8); };
  // The sectors of a strict chain and the bytes of its last one; empty when unsound.
  auto chain = [&](uint32_t s, bool whole, uint32_t* last) {
    std::vector<uint32_t> list;
    for (;;) {
      // Sector 0 cannot belong to a chain, so a start of 0 counts as unsound and not as an empty
      // file.
      if (s == 0 || s >= sectors) return std::vector<uint32_t>();
      uint32_t e = entry(s);
      // Bit 0x8000 must be set for a sector in use, but values from 0xFFF0 up are not links. Bit
      // 0x4000 means another sector follows. Without it the low 14 bits count the bytes of the
      // last sector: for 2500 bytes the third entry is 0x8000 + 452 = 0x81C4.
      if (e >= 0xFFF0 || !(e & 0x8000)) return std::vector<uint32_t>();
      list.push_back(s);
      if (!(e & 0x4000)) {
        *last = whole ? 1024 : e & 0x3FFF;
        if (*last > 1024) return std::vector<uint32_t>();
        return list;
      }
      // The sector just added is left out of the search, so a hit means it was visited before and
      // the chain runs in a circle. Without this the loop would not end.
      if (std::count(list.begin(), list.end() - 1, s)) return std::vector<uint32_t>();
      s = e & 0x3FFF;
    }
  };
  // All 256 descriptors are compared before any directory is read, so a contradiction in the last
  // one outranks a broken chain in the first.
  for (uint32_t d = 0; d < 256; ++d) {
    size_t at = table * 1024 + d * 4;
    if (((b[at] & 0x80) != 0) != ((u16(at + 2) & 0x8000) != 0)) return reading.openCode = E_BAD_ARCHIVE, reading;
  }
  for (uint32_t d = 0; d < 256; ++d) {
    size_t at = table * 1024 + d * 4;
    if (!(b[at] == 0x80 && (u16(at + 2) & 0x8000))) continue;
    uint32_t last = 0;
    std::vector<uint32_t> dir = chain(u16(at + 2) & 0x3FFF, true, &last);
    if (dir.empty()) return reading.openCode = E_BAD_ARCHIVE, reading;
    ++reading.directories;
    // Entries are 32 bytes, 32 to a sector, and slot 0 is not read as a file. Slot 33, for
    // example, is the second entry of the directory's second sector.
    for (size_t slot = 1; slot < dir.size() * 32; ++slot) {
      size_t e = dir[slot / 32] * 1024 + (slot % 32) * 32;
      // The mask ignores bits 0x30, so 0x80 and 0xB0 both count as live while 0x30 alone does not.
      if ((b[e] & 0xCF) != 0x80) continue;
      SampleFile file;
      size_t length = 10;
      while (length > 0 && b[e + 6 + length - 1] == ' ') --length;
      static const char kSpecial[] = "\"<>|\\/?*:#";
      for (size_t i = 0; i < length; ++i) {
        uint8_t c = b[e + 6 + i];
        // The range test has to come first: strchr would also match a zero byte, at the end of the
        // string. The sign # is itself escaped, as #23, so an escape cannot be confused with a
        // literal name.
        if (c < 0x20 || c >= 0x7F || strchr(kSpecial, c)) {
          file.name += "#" + Hex(c, 2);
        } else {
          file.name += static_cast<char>(c);
        }
      }
      file.name += "." + std::to_string(b[e + 5]);
      file.dateTime = u32(e + 1);
      file.size = 0;
      // The stored length only decides whether there is data at all. The size comes from the
      // chain, so 2500 bytes are found as 2 * 1024 + 452.
      if (u32(e + 0x18) != 0) {
        std::vector<uint32_t> data = chain(u16(e + 0x1E) & 0x3FFF, false, &last);
        file.size = data.empty() ? -1 : int64_t(data.size() - 1) * 1024 + last;
        for (size_t i = 0; i < data.size(); ++i) {
          uint32_t bytes = i + 1 < data.size() ? 1024 : last;
          file.data.insert(file.data.end(), b.begin() + data[i] * 1024, b.begin() + data[i] * 1024 + bytes);
        }
      }
      reading.files.push_back(file);
    }
  }
  return reading;
}

// What the plug-in gave for one file, in the same form; its time is the local
// DOS form of the extracted file's last-write time.
SampleFile FromListing(const host::WcxEntry& entry, int result, const std::string& target) {
  SampleFile file;
  // Without a backslash rfind gives npos, and adding 1 wraps to 0, so top-level names are taken
  // whole. Backslashes inside a stored name are escaped as #5C and cannot be mistaken for the
  // separator.
  std::string last = entry.name.substr(entry.name.rfind('\\') + 1);
  file.name = last.substr(0, last.find(std::string(31, ' ')));
  file.size = entry.unpSize;
  file.dateTime = entry.fileTime;
  if (result == 0) file.data = it::ReadFileBytes(target);
  // A size of -1 in the listing and a failed extraction must go together, in both directions.
  EXPECT_EQ(result == 0, entry.unpSize >= 0) << entry.name << ": result " << result;
  if (result == 0) {
    EXPECT_EQ(it::FileTimeToLocalDos(it::GetTimes(target).lastWrite), entry.fileTime) << entry.name;
  }
  return file;
}

// Limits each field on its own and leaves the year bits alone: month 13 becomes 12, day 0 becomes
// 1, hour 25 becomes 23, minute 61 becomes 59 and the two-second count 31 becomes 29. A day its
// month lacks, such as 31 February, is kept.
uint32_t Sanitised(uint32_t t) {
  uint32_t sec = std::min(t & 31, 29u), min = std::min((t >> 5) & 63, 59u), hour = std::min((t >> 11) & 31, 23u);
  uint32_t day = std::max((t >> 16) & 31, 1u), month = std::min(std::max((t >> 21) & 15, 1u), 12u);
  return (t & 0xFE000000u) | month << 21 | day << 16 | hour << 11 | min << 5 | sec;
}

TEST(ParvelSamples, RealImagesListAndExtractAsTheirBytesSay) {
  std::string samples = it::EnvironmentPath("SAMPLES_DIR");
  if (samples.empty() || !it::FileExists(samples + "\\mbd"))
    GTEST_SKIP() << "NOTE: SAMPLES_DIR (" << samples << ") is absent; real images not checked";
  struct Sample {
    const char* path;
    int openCode;
    int unsound;  // live files whose chains are not sound
  } list[] = {
      {"mbd\\mb02plus_boot-dma-fix_2018-09-18.mbd", 0, 0},
      {"mbd\\mb02plus_boot-dma-fix_2018-09-20.mbd", 0, 0},
      {"mbd\\mb02plus_MB02-Boot-DMA-fix_2020-01-28.mbd", 0, 0},
      {"generated\\gen_tap2mbd_stopgenocide.mbd", 0, 0},
      // Its entries are misplaced: two slots happen to look live, with chains
      // that are not sound; they list with size -1 and fail when extracted.
      {"generated\\gen_tap2mbd_LP64bug_corrupt_dir.mbd", 0, 2},
      // Double density: FATs of two sectors and of one.
      {"generated\\gen_bin2mbd_dd_80x5.mbd", 0, 0},
      {"generated\\gen_bin2mbd_dd_80x5_1side.mbd", 0, 0},
  };
  for (const Sample& sample : list) {
    SCOPED_TRACE(sample.path);
    std::string path = samples + "\\" + sample.path;
    std::vector<uint8_t> bytes = it::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    SampleReading reading = ReadSample(bytes);
    // The independent reading has to match the table first; otherwise the comparison with the
    // plug-in would have no firm ground.
    ASSERT_EQ(reading.openCode, sample.openCode);

    it::ScratchFolder folder;
    host::BoxLog log;
    int n = 0;
    std::vector<std::string> targets;
    host::WcxWalk walk = Walk(path, log, [&](const host::WcxEntry& entry) {
      // A target is recorded for directories as well, though unused, so that targets and walk
      // entries share the same index.
      targets.push_back(folder.Path("f" + std::to_string(n++)));
      return Action(entry.attr & 0x10 ? PK_SKIP : PK_EXTRACT, targets.back());
    });
    EXPECT_EQ(walk.openResult, sample.openCode);
    EXPECT_TRUE(log.boxes.empty());
    if (sample.openCode != 0) continue;
    EXPECT_EQ(walk.endCode, E_END_ARCHIVE);

    std::vector<SampleFile> listed;
    int directories = 0, unsound = 0;
    for (size_t i = 0; i < walk.entries.size(); ++i) {
      if (walk.entries[i].attr & 0x10) {
        ++directories;
        continue;
      }
      listed.push_back(FromListing(walk.entries[i], walk.processResults[i], targets[i]));
      if (walk.processResults[i] != 0) {
        EXPECT_EQ(walk.processResults[i], E_BAD_ARCHIVE);
        EXPECT_FALSE(it::FileExists(targets[i]));
        ++unsound;
      }
    }
    // The reading holds dates as stored, while the plug-in lists them brought into range.
    for (SampleFile& file : reading.files) file.dateTime = Sanitised(file.dateTime);
    for (SampleFile& file : reading.files)
      if (file.size < 0) file.data.clear();
    // The plug-in lists in tree order and the reading goes by directory number, so both are sorted
    // before they are compared.
    std::sort(listed.begin(), listed.end());
    std::sort(reading.files.begin(), reading.files.end());
    EXPECT_EQ(listed, reading.files);
    EXPECT_EQ(unsound, sample.unsound);
    // Directory 0 alone at the top is entered, so it is not listed itself.
    EXPECT_EQ(directories, reading.directories - 1);
    // Two empty lists would compare equal, so each sample must contribute at least one file.
    EXPECT_FALSE(listed.empty());
  }
}

}  // namespace
