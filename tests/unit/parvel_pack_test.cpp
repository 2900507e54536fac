// Packing into and deleting from images in memory, as PackFiles and
// DeleteFiles do between reading and writing the file: targets, directories
// found and created, the numbered-directory request, refusals; every result
// checked by an independent reading of the image bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/wcx.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/pack_volume.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/fixtures/memory_sources.h"

using namespace parvel;

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;
using fixtures::MbdReading;

constexpr uint32_t kNow = (44u << 25) | (2u << 21) | (3u << 16) | (4u << 11);
constexpr uint32_t kFileTime = (41u << 25) | (12u << 21) | (24u << 16) | (18u << 11) | (30u << 5);

// Source files in memory, with the times the tests expect.
struct FakeSources : fixtures::MemorySources {
  FakeSources() {
    fileTime = kFileTime;
    now = kNow;
  }
};

std::vector<uint8_t> Data(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed ^ (i * 13 + i / 512));
  return data;
}

// Consecutive NUL-terminated names and an empty one.
std::string List(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list + '\0';
}

ParvelConfig Config(uint32_t mode, bool autoEnter = true, bool showDeleted = false) {
  ParvelConfig config = ParvelDefaults();
  config.DirStructViewMode = mode;
  config.AutoEnterDir0 = autoEnter;
  config.ShowDeleted = showDeleted;
  return config;
}

// One packing or deleting call over a copy of `image`; the image as saved.
struct Call {
  Status status;
  std::vector<uint8_t> image;
  MbdReading reading;
};

Call Pack(std::vector<uint8_t> image, const ParvelConfig& config, const char* subPath,
          const std::vector<std::string>& names, int flags, FakeSources& sources) {
  Call call;
  {
    bsdos::Volume volume;
    call.status = bsdos::openVolume(volume, image.data(), image.size(), true);
    std::string list = List(names);
    if (call.status.ok()) call.status = PackIntoVolume(volume, config, subPath, list.data(), flags, sources);
    if (call.status.ok()) bsdos::writeBackFat(volume);
  }
  EXPECT_EQ(sources.open, 0) << "every source closed";
  call.image = image;
  call.reading = fixtures::ReadMbd(image);
  if (call.status.ok()) {
    EXPECT_EQ(call.reading.problems, std::vector<std::string>{});
  }
  return call;
}

Call Remove(std::vector<uint8_t> image, const ParvelConfig& config, const std::vector<std::string>& paths) {
  Call call;
  {
    bsdos::Volume volume;
    call.status = bsdos::openVolume(volume, image.data(), image.size(), true);
    std::string list = List(paths);
    if (call.status.ok()) call.status = DeleteFromVolume(volume, config, list.data());
    if (call.status.ok()) bsdos::writeBackFat(volume);
  }
  call.image = image;
  call.reading = fixtures::ReadMbd(image);
  if (call.status.ok()) {
    EXPECT_EQ(call.reading.problems, std::vector<std::string>{});
  }
  return call;
}

std::string Text(const char* text) { return text == nullptr ? "" : text; }

std::string Trimmed(const std::string& name) { return name.substr(0, name.find_last_not_of(' ') + 1); }

// Directory number -> "name<parent" for every existing directory.
std::map<uint32_t, std::string> Directories(const MbdReading& reading) {
  std::map<uint32_t, std::string> out;
  for (const auto& d : reading.directories) out[d.number] = Trimmed(d.name) + "<" + std::to_string(d.parent);
  return out;
}

// Two top-level directories, so that the root is the start node.
std::vector<uint8_t> TwoTopDirectories(const fixtures::MbdFormat& format = fixtures::kFormatSmall) {
  MbdBuilder disk(format);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "GAMES", 1);
  return disk.Build();
}

TEST(PackTree, SavedPathsMakeTopLevelDirectoriesOnceAndFilesKeepTheirBytesAndDates) {
  FakeSources sources;
  sources.files = {{"A\\B\\one", Data(1500, 1)}, {"A/B/two", Data(10, 2)}, {"A\\three", {}}};
  std::vector<uint8_t> before = TwoTopDirectories();
  Call call = Pack(before, Config(kDirStructTree), nullptr, {"A\\", "A\\B\\", "A\\B\\one", "A/B/two", "A\\three"},
                   PK_PACK_SAVE_PATHS, sources);
  ASSERT_TRUE(call.status.ok()) << Text(call.status.text());
  EXPECT_EQ(Directories(call.reading),
            (std::map<uint32_t, std::string>{{0, "TOP<0"}, {1, "GAMES<1"}, {2, "A<2"}, {3, "B<2"}}));
  const auto& three = call.reading.FilesNamed(2, "three");
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0]->dataLength, 0u);
  for (auto [name, seed, size] : {std::tuple<const char*, int, size_t>{"one", 1, 1500}, {"two", 2, 10}}) {
    auto files = call.reading.FilesNamed(3, name);
    ASSERT_EQ(files.size(), 1u) << name;
    EXPECT_EQ(files[0]->data, Data(size, static_cast<uint8_t>(seed)));
    EXPECT_EQ(files[0]->dateTime, kFileTime);
  }
  EXPECT_EQ(call.reading.Directory(2)->dateTime, kNow);
  EXPECT_EQ(call.reading.freeSectors, fixtures::ReadMbd(before).freeSectors - 5);  // three of data, two directories
}

TEST(PackTree, WithoutSavedPathsFilesLandInTheTarget) {
  FakeSources sources;
  sources.files = {{"A\\B\\file", Data(100, 3)}, {"C\\file", Data(200, 4)}};
  Call call = Pack(TwoTopDirectories(), Config(kDirStructTree), "GAMES", {"A\\B\\file", "C\\file"}, 0, sources);
  ASSERT_TRUE(call.status.ok());
  EXPECT_EQ(call.reading.directories.size(), 2u);
  // Two files of one host name: two entries of that name.
  auto files = call.reading.FilesNamed(1, "file");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]->data, Data(100, 3));
  EXPECT_EQ(files[1]->data, Data(200, 4));
}

// Files for the top of an image without directory 0 go into "..noname..":
// made as the lowest free number, then found again by the name it was made
// under; one made earlier under another number is found by its stored name.
TEST(PackTree, FilesAtTheTopGoToNonameWhenThereIsNoDirectory0) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(1, "X", 1);
  FakeSources sources;
  sources.files = {{"f1", Data(5, 1)}, {"f2", Data(6, 2)}};
  Call first = Pack(disk.Build(), Config(kDirStructTree), nullptr, {"f1", "f2"}, 0, sources);
  ASSERT_TRUE(first.status.ok());
  EXPECT_EQ(Directories(first.reading), (std::map<uint32_t, std::string>{{0, "..noname..<0"}, {1, "X<1"}}));
  EXPECT_EQ(first.reading.FilesNamed(0, "f1").size() + first.reading.FilesNamed(0, "f2").size(), 2u);
  Call second = Pack(first.image, Config(kDirStructTree), nullptr, {"f1"}, 0, sources);
  ASSERT_TRUE(second.status.ok());
  EXPECT_EQ(second.reading.directories.size(), 2u);
  EXPECT_EQ(second.reading.FilesNamed(0, "f1").size(), 2u) << "two entries of one name";

  MbdBuilder earlier(fixtures::kFormatSmall);
  earlier.AddDirectory(1, "X", 1);
  earlier.AddDirectory(3, "..noname..", 3);
  Call found = Pack(earlier.Build(), Config(kDirStructTree), nullptr, {"f1"}, 0, sources);
  ASSERT_TRUE(found.status.ok());
  EXPECT_EQ(found.reading.directories.size(), 2u);
  EXPECT_EQ(found.reading.FilesNamed(3, "f1").size(), 1u);
}

TEST(PackTree, AMissingSubPathDirectoryIsRefusedInTreeViewAndMadeInPlainView) {
  FakeSources sources;
  sources.files = {{"f", Data(5, 1)}};
  Call tree = Pack(TwoTopDirectories(), Config(kDirStructTree), "GAMES\\NEW", {"f"}, 0, sources);
  EXPECT_STREQ(tree.status.text(), "Destination directory not found");
  Call plain = Pack(TwoTopDirectories(), Config(kDirStructPlain), "NEW\\", {"f"}, 0, sources);
  ASSERT_TRUE(plain.status.ok()) << Text(plain.status.text());
  EXPECT_EQ(Directories(plain.reading).at(2), "NEW<2");
  EXPECT_EQ(plain.reading.FilesNamed(2, "f").size(), 1u);
  // Plain view names directories " NNN NAME", and a missing slot "NNN", which
  // is made there as "..noname..".
  Call shown = Pack(TwoTopDirectories(), Config(kDirStructPlain), " 001 GAMES", {"f"}, 0, sources);
  ASSERT_TRUE(shown.status.ok());
  EXPECT_EQ(shown.reading.FilesNamed(1, "f").size(), 1u);
  Call slot = Pack(TwoTopDirectories(), Config(kDirStructPlain), "007", {"f"}, 0, sources);
  ASSERT_TRUE(slot.status.ok());
  EXPECT_EQ(Directories(slot.reading).at(7), "..noname..<7");
  EXPECT_EQ(slot.reading.FilesNamed(7, "f").size(), 1u);
}

TEST(PackPlain, TheNumberedDirectoryRequestNeedsThreeDigits) {
  FakeSources sources;
  Call made = Pack(TwoTopDirectories(), Config(kDirStructPlain), nullptr, {"017\\GAMES\\"}, PK_PACK_SAVE_PATHS, sources);
  ASSERT_TRUE(made.status.ok());
  EXPECT_EQ(Directories(made.reading).at(17), "GAMES<17");
  EXPECT_EQ(made.reading.directories.size(), 3u);
  Call high = Pack(TwoTopDirectories(), Config(kDirStructPlain), nullptr, {"300\\GAMES\\"}, PK_PACK_SAVE_PATHS, sources);
  EXPECT_STREQ(high.status.text(), "Destination directory not found");
  // Not three digits: an ordinary path, not directory 40 (2 * 100 + (' ' - 48) * 10 + 0).
  Call spaced = Pack(TwoTopDirectories(), Config(kDirStructPlain), nullptr, {"2 0\\X\\"}, PK_PACK_SAVE_PATHS, sources);
  ASSERT_TRUE(spaced.status.ok());
  EXPECT_EQ(Directories(spaced.reading),
            (std::map<uint32_t, std::string>{{0, "TOP<0"}, {1, "GAMES<1"}, {2, "2 0<2"}, {3, "X<2"}}));
  // In Tree view the same request is an ordinary path too.
  Call tree = Pack(TwoTopDirectories(), Config(kDirStructTree), nullptr, {"017\\GAMES\\"}, PK_PACK_SAVE_PATHS, sources);
  ASSERT_TRUE(tree.status.ok());
  EXPECT_EQ(Directories(tree.reading).at(2), "017<2");
}

TEST(PackRefusals, EachWithItsMessageOrCode) {
  FakeSources sources;
  sources.files = {{"big", Data(40 * 1024, 1)}, {"f", Data(5, 1)}, {"old", Data(5, 1)}};
  sources.undated = {"old"};
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int flags;
    const char* message;  // null: code 15
  } cases[] = {
      {"a full image", {"big"}, 0, "Not enough space in image"},
      {"a source that cannot be opened", {"missing"}, 0, "Error opening file or file is too large"},
      {"a source without an MS-DOS time", {"old"}, 0, nullptr},
      {"a CYCLE group as the target", {"CYCLE1\\f"}, PK_PACK_SAVE_PATHS, "Invalid target directory"},
  };
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "A", 2);
  disk.AddDirectory(2, "B", 1);
  for (const Case& c : cases) {
    Call call = Pack(disk.Build(), Config(kDirStructTree), nullptr, c.names, c.flags, sources);
    ASSERT_TRUE(call.status.failed()) << c.what;
    if (c.message)
      EXPECT_STREQ(call.status.text(), c.message) << c.what;
    else
      EXPECT_EQ(ToHostCode(call.status), E_EOPEN) << c.what;
  }

  MbdBuilder full(fixtures::kFormat82x11x2);
  for (int d = 0; d < 256; ++d) full.AddDirectory(d, "D", d);
  Call many = Pack(full.Build(), Config(kDirStructPlain), "NEW", {"f"}, 0, sources);
  EXPECT_STREQ(many.status.text(), "Too many directories");
}

// One directory of 32 sectors' worth of entries: it grows sector by sector,
// and when no sector is left the packing stops with a message.
TEST(PackTree, AFullDirectoryGrowsUntilTheImageIsFull) {
  FakeSources sources;
  std::vector<std::string> names;
  for (int i = 0; i < 31 + 32 * 20; ++i) {
    names.push_back("f" + std::to_string(i));
    sources.files[names.back()] = {};
  }
  MbdBuilder disk(fixtures::kFormatSmall);  // sectors 11..31 for directory 0 and its growth
  disk.AddDirectory(0, "TOP", 0);
  Call fits = Pack(disk.Build(), Config(kDirStructTree), nullptr, names, 0, sources);
  ASSERT_TRUE(fits.status.ok());
  EXPECT_EQ(fits.reading.Directory(0)->sectors.size(), 21u);
  EXPECT_EQ(fits.reading.Directory(0)->freeSlots, 0u);
  EXPECT_EQ(fits.reading.files.size(), names.size());
  names.push_back("one more");
  sources.files[names.back()] = {};
  Call full = Pack(disk.Build(), Config(kDirStructTree), nullptr, names, 0, sources);
  EXPECT_STREQ(full.status.text(), "Not enough space in image");
}

// A file as large as the free space of a disk of every geometry fills it: the
// sectors beyond the FAT and the FAT's last entry (left to the end mark) are
// never handed out, so one byte more no longer fits; deleting gives all back.
TEST(PackGeometries, AFileFillsEverySectorTheFatLetsOutAndNoMore) {
  for (const fixtures::MbdGeometry& geometry : fixtures::kGeometries) {
    SCOPED_TRACE(geometry.name);
    MbdBuilder disk(geometry.format);
    disk.AddDirectory(0, "TOP", 0);
    const std::vector<uint8_t> empty = disk.Build();
    const MbdReading was = fixtures::ReadMbd(empty);
    ASSERT_EQ(was.problems, std::vector<std::string>{});
    const uint32_t usable = fixtures::UsableSectors(geometry.format) - 1;  // directory 0 took one
    FakeSources sources;
    sources.files["full"] = Data(size_t{usable} * 1024, 7);
    sources.files["one more"] = Data(1, 8);

    Call full = Pack(empty, Config(kDirStructTree, false), "TOP", {"full"}, 0, sources);
    ASSERT_TRUE(full.status.ok()) << Text(full.status.text());
    ASSERT_EQ(full.reading.FilesNamed(0, "full").size(), 1u);
    EXPECT_EQ(full.reading.FilesNamed(0, "full")[0]->data, sources.files["full"]);
    EXPECT_EQ(full.reading.freeSectors, was.freeSectors - usable);
    // Nothing at or beyond the FAT's last entry changed.
    uint32_t limit = std::min(geometry.format.imageSectors, geometry.format.FatEntries() - 1);
    for (uint32_t s = limit; s < geometry.format.FatEntries(); ++s) ASSERT_EQ(full.reading.fat[s], was.fat[s]) << s;

    Call more = Pack(full.image, Config(kDirStructTree, false), "TOP", {"one more"}, 0, sources);
    EXPECT_EQ(Text(more.status.text()), "Not enough space in image");

    Call emptied = Remove(full.image, Config(kDirStructTree, false), {"TOP\\*.*"});
    ASSERT_TRUE(emptied.status.ok()) << Text(emptied.status.text());
    EXPECT_EQ(emptied.reading.freeSectors, was.freeSectors + 1) << "the file's sectors and directory 0's";
  }
}

// ---- Deleting

struct DeleteDisk {
  DeleteDisk() {
    disk.AddDirectory(0, "TOP", 0);
    disk.AddDirectory(1, "GAMES", 0);
    disk.AddDirectory(2, "OLD", 1);
    disk.AddDirectory(3, "EMPTY", 0);
    disk.AddDirectory(4, "LOOPA", 5);
    disk.AddDirectory(5, "LOOPB", 4);
    disk.AddDirectory(6, "INLOOP", 4);
    keep = disk.AddFile(0, File("keep", 2000));
    disk.AddFile(0, File("gone", 1500));
    disk.AddFile(1, File("game", 3000));
    disk.AddFile(2, File("older", 100));
    disk.AddFile(4, File("looped", 100));
    auto deleted = disk.AddFile(0, File("ghost", 500));
    disk.Delete(deleted);
  }
  static MbdFile File(const std::string& name, size_t size) {
    MbdFile file;
    file.name = name;
    file.data = Data(size, static_cast<uint8_t>(name[0]));
    return file;
  }
  std::string HostName(const std::string& name, size_t size) const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string len(4, '0');
    for (int i = 3, v = static_cast<int>(size); i >= 0; --i, v >>= 4) len[i] = kHex[v & 15];
    return name + ".3" + std::string(31, ' ') + len + " 8000 8000 0000 FF 00";
  }
  MbdBuilder disk{fixtures::kFormat82x11x2};
  fixtures::MbdEntry keep;
};

TEST(Delete, FilesEmptyDirectoriesAndTreesAndTheRestStaysByteIdentical) {
  DeleteDisk d;
  std::vector<uint8_t> before = d.disk.Build();
  MbdReading was = fixtures::ReadMbd(before);
  Call call = Remove(before, Config(kDirStructTree), {"TOP\\" + d.HostName("gone", 1500), "TOP\\EMPTY\\", "TOP\\GAMES\\*.*"});
  ASSERT_TRUE(call.status.ok()) << Text(call.status.text());
  EXPECT_EQ(Directories(call.reading),
            (std::map<uint32_t, std::string>{{0, "TOP<0"}, {4, "LOOPA<5"}, {5, "LOOPB<4"}, {6, "INLOOP<4"}}));
  EXPECT_EQ(call.reading.FilesNamed(0, "gone").size(), 0u);
  // gone (2 sectors), game (3), older (1), and the sectors of GAMES, OLD, EMPTY.
  EXPECT_EQ(call.reading.freeSectors, was.freeSectors + 9);
  EXPECT_EQ(std::vector<uint8_t>(call.image.begin() + d.keep.offset, call.image.begin() + d.keep.offset + 32),
            std::vector<uint8_t>(before.begin() + d.keep.offset, before.begin() + d.keep.offset + 32));
  EXPECT_EQ(call.reading.FilesNamed(0, "keep")[0]->data, DeleteDisk::File("keep", 2000).data);
  // Every sector outside the FAT, the directory table and what was deleted is as it was.
  std::set<uint32_t> changed = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (const auto& dir : was.directories) changed.insert(dir.sectors.begin(), dir.sectors.end());
  for (uint32_t s = 0; s < was.sectorCount; ++s) {
    if (changed.count(s)) continue;
    ASSERT_TRUE(std::equal(before.begin() + s * 1024, before.begin() + s * 1024 + 1024, call.image.begin() + s * 1024))
        << "sector " << s;
  }
}

TEST(Delete, RefusalsLeaveTheCallFailed) {
  DeleteDisk d;
  struct Case {
    std::vector<std::string> paths;
    const char* message;
  } cases[] = {
      {{"TOP\\GAMES\\"}, "Cannot delete nonempty dir"},
      {{"TOP\\EMPTY\\", "TOP\\GAMES\\"}, "Cannot delete nonempty dir"},
      {{"NOSUCH"}, "File or directory not found"},
      {{"TOP\\GAMES"}, "File or directory not found"},  // a directory named as a file
      {{"TOP\\GAMES\\*.*\\OLD"}, "Invalid path"},
      {{"TOP\\" + d.HostName("ghost", 500)}, "File or directory not found"},
  };
  for (const Case& c : cases) {
    Call call = Remove(d.disk.Build(), Config(kDirStructTree), c.paths);
    EXPECT_STREQ(call.status.text(), c.message) << c.paths.back();
  }
  // Listed only because deleted entries are shown: still not deletable.
  std::string ghost = "ghost [deleted].3" + std::string(31, ' ') + "01F4 8000 8000 0000 FF 00";
  Call shown = Remove(d.disk.Build(), Config(kDirStructTree, true, true), {"TOP\\" + ghost});
  EXPECT_STREQ(shown.status.text(), "File or directory not found");
}

// Deleting a loop member, or a whole "CYCLE" group: what is left of the loop
// becomes top-level, and the group's members go with everything in them.
TEST(Delete, CycleGroupsAndTheirMembers) {
  DeleteDisk d;
  Call member = Remove(d.disk.Build(), Config(kDirStructTree), {"CYCLE1\\LOOPB\\"});
  ASSERT_TRUE(member.status.ok()) << Text(member.status.text());
  EXPECT_EQ(Directories(member.reading).at(4), "LOOPA<4");
  Call group = Remove(d.disk.Build(), Config(kDirStructTree), {"CYCLE1\\*.*"});
  ASSERT_TRUE(group.status.ok()) << Text(group.status.text());
  EXPECT_EQ(Directories(group.reading),
            (std::map<uint32_t, std::string>{{0, "TOP<0"}, {1, "GAMES<0"}, {2, "OLD<1"}, {3, "EMPTY<0"}}));
  // "*.*" at the root deletes nothing; the image is still written.
  Call root = Remove(d.disk.Build(), Config(kDirStructTree, false), {"*.*"});
  ASSERT_TRUE(root.status.ok());
  EXPECT_EQ(root.reading.directories.size(), 7u);
  EXPECT_EQ(root.reading.fatWriteCounter, 1);
}

// Plain view shows no directory inside another: a directory deleted with
// everything in it leaves its subdirectories, which now name its parent.
TEST(Delete, PlainViewKeepsSubdirectoriesAndReattachesThem) {
  DeleteDisk d;
  Call call = Remove(d.disk.Build(), Config(kDirStructPlain), {" 001 GAMES\\*.*"});
  ASSERT_TRUE(call.status.ok()) << Text(call.status.text());
  auto dirs = Directories(call.reading);
  EXPECT_EQ(dirs.count(1), 0u);
  EXPECT_EQ(dirs.at(2), "OLD<0");
  EXPECT_EQ(call.reading.FilesNamed(2, "older").size(), 1u);
}

}  // namespace
