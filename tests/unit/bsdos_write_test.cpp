// Writing into an in-memory volume: where data and directories land, entries
// made from host names, directories that grow, deleting entries and trees, the
// guards for damaged chains and FATs; every image checked by an independent
// reading of its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bsdos/volume_write.h"
#include "common/bytes.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/unit/bsdos_options.h"

namespace {

using bsdos::DirNode;
using bsdos::kDirStructPlain;
using bsdos::kDirStructTree;
using fixtures::MbdBuilder;
using fixtures::MbdFile;
using Sectors = std::vector<uint32_t>;

constexpr uint32_t kNow = (45u << 25) | (3u << 21) | (7u << 16) | (8u << 11) | (9u << 5) | 5u;

// An image in a buffer with its volume and view, changed by the test and then
// saved as the plug-in saves it (the FAT written back).
struct Disk {
  explicit Disk(std::vector<uint8_t> bytes, uint32_t mode = kDirStructTree)
      : image(std::move(bytes)), options(TestViewOptions(mode, false, false)) {
    EXPECT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
    EXPECT_TRUE(bsdos::buildView(volume, mode, false).ok());
    EXPECT_TRUE(bsdos::numberDuplicates(*volume.root, options).ok());
    EXPECT_TRUE(bsdos::CheckWritable(volume).ok());
  }
  DirNode& Dir(int number) { return *volume.dirNodes[number]; }
  Status File(int dir, const std::string& hostName, const std::vector<uint8_t>& data) {
    return bsdos::createFile(Dir(dir), hostName.data(), hostName.size(), data.data(),
                             static_cast<uint32_t>(data.size()), kNow, options.naming);
  }
  fixtures::MbdReading Saved() {
    bsdos::writeBackFat(volume);
    return fixtures::ReadMbd(image);
  }
  uint16_t Fat(uint32_t sector) const { return bsdos::FatEntryOf(volume, sector); }

  std::vector<uint8_t> image;
  bsdos::ViewOptions options;
  bsdos::Volume volume;
};

std::vector<uint8_t> Data(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 31 + i / 1024);
  return data;
}

// A disk with directory 0 in sector 11 and nothing else.
std::vector<uint8_t> EmptyDisk(const fixtures::MbdFormat& format = fixtures::kFormat82x11x2) {
  MbdBuilder disk(format);
  disk.AddDirectory(0, "TOP", 0);
  return disk.Build();
}

Sectors Chain(const fixtures::MbdReading& reading, const std::string& name) {
  auto files = reading.FilesNamed(0, name);
  return files.size() == 1 ? files[0]->sectors : Sectors{};
}

TEST(WriteData, NewFilesOfAnEmptyDiskStartAtSector128) {
  Disk disk(EmptyDisk());
  ASSERT_TRUE(disk.File(0, "three", Data(3000)).ok());
  EXPECT_EQ(disk.Fat(128), 0xC081);
  EXPECT_EQ(disk.Fat(129), 0xC082);
  EXPECT_EQ(disk.Fat(130), 0x83B8);
  ASSERT_TRUE(disk.File(0, "whole", Data(1024, 7)).ok());
  EXPECT_EQ(disk.Fat(131), 0x8400);
  ASSERT_TRUE(disk.File(0, "empty", {}).ok());

  fixtures::MbdReading saved = disk.Saved();
  EXPECT_EQ(saved.problems, std::vector<std::string>{});
  EXPECT_EQ(Chain(saved, "three"), (Sectors{128, 129, 130}));
  EXPECT_EQ(Chain(saved, "whole"), (Sectors{131}));
  EXPECT_EQ(saved.FilesNamed(0, "three")[0]->data, Data(3000));
  EXPECT_EQ(saved.FilesNamed(0, "whole")[0]->data, Data(1024, 7));
  const fixtures::MbdFileReading& empty = *saved.FilesNamed(0, "empty")[0];
  EXPECT_EQ(empty.dataLength, 0u);
  EXPECT_EQ(GetU16(disk.image.data() + empty.offset + 0x1E), 0) << "no first sector";
  // A new file's fields, none given by its name.
  const fixtures::MbdFileReading& three = *saved.FilesNamed(0, "three")[0];
  EXPECT_EQ(three.status, 0xB0);
  EXPECT_EQ(three.dateTime, kNow);
  EXPECT_EQ(three.type, 3);
  EXPECT_EQ(three.len, 3000);
  EXPECT_EQ(three.start, 0x8000);
  EXPECT_EQ(three.vars, 0x8000);
  EXPECT_EQ(three.body, 0);
  EXPECT_EQ(three.dataLength, 3000u);
  EXPECT_EQ(three.flag, 0xFF);
  EXPECT_EQ(three.attr, 0);
}

// Sectors 128 and up are full, and below them only some runs are free: the
// shortest run that holds the file, else the longest first. System sectors
// are never taken, even where the FAT says they are free.
TEST(WriteData, BestFitBelowSector128AndNeverASystemSector) {
  struct Case {
    size_t sectors;
    Sectors expected;  // empty: "Not enough space in image"
  } cases[] = {
      {3, {40, 41, 42}},
      {2, {60, 61}},
      {5, {20, 21, 22, 23, 24}},
      {4, {20, 21, 22, 23}},
      {7, {20, 21, 22, 23, 24, 60, 61}},
      {11, {1, 20, 21, 22, 23, 24, 40, 41, 42, 60, 61}},
      {12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    MbdBuilder built;
    built.AddDirectory(0, "TOP", 0);
    for (uint32_t s = 12; s < 1804; ++s) built.SetFatEntry(s, 0xFFFF);
    for (uint32_t s : {20, 21, 22, 23, 24, 40, 41, 42, 60, 61}) built.SetFatEntry(s, 0);
    for (uint32_t s : {1, 5, 9, 10}) built.SetFatEntry(s, 0);  // sector 1 is usable; FAT and table sectors are not
    Disk disk(built.Build());
    std::vector<uint8_t> before = disk.image;
    Status written = disk.File(0, "f", Data(c.sectors * 1024 - 100));
    if (c.expected.empty()) {
      ASSERT_TRUE(written.failed());
      EXPECT_STREQ(written.text(), "Not enough space in image");
      continue;
    }
    ASSERT_TRUE(written.ok());
    fixtures::MbdReading saved = disk.Saved();
    Sectors chain = Chain(saved, "f");
    EXPECT_EQ(chain, c.expected);
    EXPECT_EQ(saved.FilesNamed(0, "f")[0]->data, Data(c.sectors * 1024 - 100));
  }
}

// A caller that writes file data itself gets it one run of consecutive
// sectors at a time, at the runs' offsets in the image.
TEST(WriteData, ACallersWriterGetsEachRunOfConsecutiveSectors) {
  MbdBuilder built;
  built.AddDirectory(0, "TOP", 0);
  for (uint32_t s = 12; s < 1804; ++s) built.SetFatEntry(s, 0xFFFF);
  for (uint32_t s : {20, 21, 22, 23, 24, 40, 60, 61}) built.SetFatEntry(s, 0);
  Disk disk(built.Build());
  struct Call {
    uint32_t offset;
    std::vector<uint8_t> bytes;
  };
  std::vector<Call> calls;
  disk.volume.dataWriterContext = &calls;
  disk.volume.dataWriter = [](void* context, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    static_cast<std::vector<Call>*>(context)->push_back(Call{offset, std::vector<uint8_t>(bytes, bytes + count)});
    return Status::Success();
  };
  std::vector<uint8_t> data = Data(6500, 5);
  ASSERT_TRUE(disk.File(0, "f", data).ok());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].offset, 20u * 1024);
  EXPECT_EQ(calls[0].bytes, std::vector<uint8_t>(data.begin(), data.begin() + 5120));
  EXPECT_EQ(calls[1].offset, 60u * 1024);
  EXPECT_EQ(calls[1].bytes, std::vector<uint8_t>(data.begin() + 5120, data.end()));
  EXPECT_EQ(disk.Fat(24), 0xC03C);
  EXPECT_EQ(disk.Fat(61), 0x8000 | (6500 - 6144));
  // A writer's failure is the packing's.
  disk.volume.dataWriter = [](void*, uint32_t, const uint8_t*, uint32_t) { return Status::Code(E_EWRITE); };
  EXPECT_EQ(ToHostCode(disk.File(0, "g", Data(10, 1))), E_EWRITE);
}

TEST(CreateDirectory, LowestFreeNumberAndSectorWithItsHeaderAndDescriptor) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(0, "TOP", 0);   // sector 11
  built.AddDirectory(2, "TWO", 0);   // sector 12
  built.SetFatEntry(13, 0xFFF0);  // reserved (0xFFFF would end the disk here)
  Disk disk(built.Build());
  DirNode* made = nullptr;
  const char name[] = " 017 A#2AB";
  ASSERT_TRUE(bsdos::createDirectory(disk.Dir(0), name, strlen(name), "made", 4, true, kNow, &made).ok());
  ASSERT_EQ(made, disk.volume.dirNodes[1]);
  EXPECT_EQ(std::string(made->createdName.CStr()), "made");
  DirNode* top = nullptr;
  ASSERT_TRUE(bsdos::createDirectory(*disk.volume.root, "TOPLEVEL", 8, "t", 1, false, kNow, &top).ok());
  EXPECT_EQ(top->dirNumber, 3);

  fixtures::MbdReading saved = disk.Saved();
  EXPECT_EQ(saved.problems, std::vector<std::string>{});
  const fixtures::MbdDirectoryReading* one = saved.Directory(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->sectors, Sectors{14});
  EXPECT_EQ(one->parent, 0u);
  EXPECT_EQ(one->name, "A*B" + std::string(23, ' '));
  EXPECT_EQ(one->dateTime, kNow);
  EXPECT_EQ(disk.image[14 * 1024], 0x80);
  EXPECT_EQ(disk.Fat(14), 0x8400);
  const fixtures::MbdDirectoryReading* three = saved.Directory(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->sectors, Sectors{15});
  EXPECT_EQ(three->parent, 3u) << "made at the root: top-level";
}

TEST(CreateDirectory, RefusalsInAGroupAndWhenAllNumbersAreTaken) {
  MbdBuilder loop(fixtures::kFormatSmall);
  loop.AddDirectory(1, "A", 2);
  loop.AddDirectory(2, "B", 1);
  Disk cycle(loop.Build());
  DirNode& group = *cycle.volume.root->children.At(0);
  ASSERT_TRUE(group.isGroup);
  DirNode* made = nullptr;
  Status refused = bsdos::createDirectory(group, "X", 1, "X", 1, true, kNow, &made);
  EXPECT_STREQ(refused.text(), "Invalid target directory");
  Status file = bsdos::createFile(group, "X", 1, nullptr, 0, kNow, cycle.options.naming);
  EXPECT_STREQ(file.text(), "Cannot create file in specified dir");

  MbdBuilder full(fixtures::kFormat82x11x2);
  for (int d = 0; d < 256; ++d) full.AddDirectory(d, "D", d);
  Disk all(full.Build());
  refused = bsdos::createDirectory(*all.volume.root, "X", 1, "X", 1, true, kNow, &made);
  EXPECT_STREQ(refused.text(), "Too many directories");
}

TEST(CreateDirectoryAt, MakesAPlainViewSlotTopLevel) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(0, "TOP", 0);
  Disk disk(built.Build(), kDirStructPlain);
  DirNode& slot = disk.Dir(17);
  ASSERT_TRUE(bsdos::createDirectoryAt(slot, "GAMES", 5, "GAMES", 5, kNow).ok());
  EXPECT_NE(slot.dirHeader, nullptr);
  EXPECT_STREQ(bsdos::createDirectoryAt(slot, "X", 1, "X", 1, kNow).text(), "Error 313");
  fixtures::MbdReading saved = disk.Saved();
  ASSERT_NE(saved.Directory(17), nullptr);
  EXPECT_EQ(saved.Directory(17)->parent, 17u);
  EXPECT_EQ(saved.Directory(17)->name.substr(0, 6), "GAMES ");
}

TEST(CreateFile, HostNamesGiveTheFieldsAndTheFirstFreeSlotIsTaken) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(0, "TOP", 0);
  for (int i = 0; i < 5; ++i) built.AddFile(0, MbdFile{"OLD" + std::to_string(i), {}});
  uint32_t hole = built.EntryOffset(0, 2);
  built.PutBytes(hole, std::vector<uint8_t>(32, 0));  // a free slot between taken ones
  Disk disk(built.Build());
  std::string name = "GAME.0" + std::string(31, ' ') + "012C 6000 00C8 1234 0A 11";
  ASSERT_TRUE(disk.File(0, name, Data(300)).ok());
  ASSERT_TRUE(disk.File(0, "next", {}).ok());
  fixtures::MbdReading saved = disk.Saved();
  auto game = saved.FilesNamed(0, "GAME");
  ASSERT_EQ(game.size(), 1u);
  EXPECT_EQ(game[0]->offset, hole);
  EXPECT_EQ(game[0]->type, 0);
  EXPECT_EQ(game[0]->len, 0x12C);
  EXPECT_EQ(game[0]->start, 0x6000);
  EXPECT_EQ(game[0]->vars, 0xC8);
  EXPECT_EQ(game[0]->body, 0x1234);
  EXPECT_EQ(game[0]->flag, 0x0A);
  EXPECT_EQ(game[0]->attr, 0x11);
  EXPECT_EQ(game[0]->dataLength, 300u);
  EXPECT_EQ(saved.FilesNamed(0, "next")[0]->offset, built.EntryOffset(0, 5));
}

// The first sector holds the header and 31 entries; the next entry goes to
// offset 0 of a new sector linked from it, the first free one after it.
TEST(CreateFile, AFullDirectoryGrowsByTheNextFreeSector) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(0, "TOP", 0);  // sector 11
  for (int i = 0; i < 31; ++i) built.AddFile(0, MbdFile{"F" + std::to_string(i), {}});
  built.SetFatEntry(12, 0xFFF0);
  Disk disk(built.Build());
  ASSERT_TRUE(disk.File(0, "grown", {}).ok());
  ASSERT_TRUE(disk.File(0, "after", {}).ok());
  EXPECT_EQ(disk.Fat(11), 0xC00D);
  EXPECT_EQ(disk.Fat(13), 0x8400);
  fixtures::MbdReading saved = disk.Saved();
  EXPECT_EQ(saved.problems, std::vector<std::string>{});
  EXPECT_EQ(saved.Directory(0)->sectors, (Sectors{11, 13}));
  EXPECT_EQ(saved.FilesNamed(0, "grown")[0]->offset, 13u * 1024);
  EXPECT_EQ(saved.FilesNamed(0, "after")[0]->offset, 13u * 1024 + 32);
  EXPECT_EQ(saved.Directory(0)->freeSlots, 30u);

  // No sector left for the next growth.
  MbdBuilder tight(fixtures::kFormatSmall);
  tight.AddDirectory(0, "TOP", 0);
  for (int i = 0; i < 31; ++i) tight.AddFile(0, MbdFile{"F", {}});
  for (uint32_t s = 12; s < 32; ++s) tight.SetFatEntry(s, 0xFFFF);
  Disk full(tight.Build());
  EXPECT_STREQ(full.File(0, "x", {}).text(), "Not enough space in image");
}

TEST(DeleteEntry, FilesAndDirectoriesAreMarkedAndTheirSectorsFreedWithLinksKept) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(0, "TOP", 0);
  built.AddDirectory(1, "SUB", 0);
  auto kept = built.AddFile(0, MbdFile{"KEPT", Data(1500, 3)});
  built.AddFile(1, MbdFile{"GONE", Data(2500, 4)});
  built.AddFile(1, MbdFile{"EMPTY", {}});
  Disk disk(built.Build());
  fixtures::MbdReading before = fixtures::ReadMbd(disk.image);
  std::vector<uint8_t> keptEntry(disk.image.begin() + kept.offset, disk.image.begin() + kept.offset + 32);

  DirNode& sub = disk.Dir(1);
  ASSERT_EQ(sub.children.Count(), 2u);
  uint32_t subSector = before.Directory(1)->sectors[0];
  Sectors gone = before.FilesNamed(1, "GONE")[0]->sectors;
  EXPECT_STREQ(bsdos::deleteTree(*sub.children.At(0)).text(), "Cannot delete dir");
  ASSERT_TRUE(bsdos::deleteTree(sub).ok());
  EXPECT_TRUE(bsdos::isDeleted(sub));

  fixtures::MbdReading after = disk.Saved();
  EXPECT_EQ(after.problems, std::vector<std::string>{});
  EXPECT_EQ(after.Directory(1), nullptr);
  EXPECT_EQ(after.freeSectors, before.freeSectors + 4);  // three of data, one of the directory
  for (uint32_t s : gone) EXPECT_EQ(disk.Fat(s) & 0x8000, 0) << s;
  EXPECT_EQ(disk.Fat(gone[0]), 0x4000 | gone[1]) << "the link stays";
  uint32_t descriptor = 10 * 1024 + 4;
  EXPECT_EQ(disk.image[descriptor], 0);
  EXPECT_EQ(GetU16(&disk.image[descriptor + 2]), subSector) << "bit 15 cleared, the first sector kept";
  uint8_t* goneEntry = disk.image.data() + subSector * 1024 + 32;
  EXPECT_EQ(goneEntry[0], 0x30) << "status 0xB0 without bit 7";
  // What was not deleted is byte-identical.
  EXPECT_EQ(std::vector<uint8_t>(disk.image.begin() + kept.offset, disk.image.begin() + kept.offset + 32), keptEntry);
  EXPECT_EQ(after.FilesNamed(0, "KEPT")[0]->data, Data(1500, 3));

  EXPECT_STREQ(bsdos::deleteEntry(*disk.volume.root).text(), "Cannot delete this entry");
}

// A chain that runs into a free or reserved entry may belong to another file
// by now: freeing stops there with 13.
TEST(DeleteEntry, ADamagedChainIsNotFollowed) {
  for (uint16_t damage : {uint16_t{0x0000}, uint16_t{0x4005}, uint16_t{0xFFF0}}) {
    MbdBuilder built(fixtures::kFormatSmall);
    built.AddDirectory(0, "TOP", 0);
    auto victim = built.AddFile(0, MbdFile{"VICTIM", Data(3000)});
    built.SetFatEntry(victim.sectors[1], damage);
    Disk disk(built.Build());
    Status deleted = bsdos::deleteEntry(*disk.Dir(0).children.At(0));
    EXPECT_EQ(ToHostCode(deleted), E_BAD_ARCHIVE) << damage;
    EXPECT_STREQ(deleted.reason, "freed chain reaches a free or reserved sector") << damage;
  }
}

// Plain view does not show subdirectories under their parent, nor does a
// "CYCLE" group: deleting the parent hands them to its own parent, or makes
// them top-level, so no directory made later under the freed number adopts them.
TEST(DeleteEntry, SubdirectoriesOutsideTheViewsChildrenAreReattached) {
  MbdBuilder built(fixtures::kFormatSmall);
  built.AddDirectory(1, "TOPLEVEL", 1);
  built.AddDirectory(2, "MIDDLE", 1);
  built.AddDirectory(3, "LOW", 2);
  built.AddDirectory(4, "LOOPA", 5);
  built.AddDirectory(5, "LOOPB", 4);
  {
    Disk plain(built.Build(), kDirStructPlain);
    ASSERT_TRUE(bsdos::deleteEntry(plain.Dir(2)).ok());
    fixtures::MbdReading saved = plain.Saved();
    EXPECT_EQ(saved.Directory(3)->parent, 1u) << "MIDDLE's parent";
    EXPECT_EQ(saved.Directory(4)->parent, 5u) << "not MIDDLE's child: unchanged";
  }
  {
    Disk plain(built.Build(), kDirStructPlain);
    ASSERT_TRUE(bsdos::deleteEntry(plain.Dir(1)).ok());
    EXPECT_EQ(plain.Saved().Directory(2)->parent, 2u) << "top-level, as its parent was";
  }
  {
    Disk tree(built.Build(), kDirStructTree);
    ASSERT_TRUE(bsdos::deleteEntry(tree.Dir(4)).ok());
    EXPECT_EQ(tree.Saved().Directory(5)->parent, 5u) << "the loop's other member becomes top-level";
  }
}

TEST(CheckWritable, AFatThatTheWriteBackWouldPutOnSystemSectorsIsRefused) {
  const char* kOnSystem = "FAT copy on the boot or directory-table sector";
  const char* kShared = "FAT parts share a sector";
  struct Case {
    uint32_t offset;
    uint16_t value;
    bool wide;
    const char* refusal;  // none when the FAT may be written back
  } cases[] = {
      {0x12, 0, true, kOnSystem},    // copy 1, part 1 in the boot sector
      {0x1D, 10, false, kOnSystem},  // copy 2, part 3 on the directory table
      {0x1A, 4, false, kShared},     // copy 1, parts 2 and 3 in one sector
      {0x1B, 4, false, kShared},     // copy 2, part 2 on copy 1's part 3
      {0x14, 2, true, nullptr},      // copy 2, part 1 on copy 1's part 1: the same bytes
  };
  for (const Case& c : cases) {
    MbdBuilder built(fixtures::kFormatSmall);
    built.AddDirectory(0, "TOP", 0);
    std::vector<uint8_t> image = built.Build();
    if (c.wide)
      PutU16(&image[c.offset], c.value);
    else
      image[c.offset] = static_cast<uint8_t>(c.value);
    fixtures::FixFatChecksum(image);
    bsdos::Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok()) << c.offset;
    Status checked = bsdos::CheckWritable(volume);
    EXPECT_EQ(checked.failed(), c.refusal != nullptr) << c.offset;
    if (c.refusal != nullptr) {
      EXPECT_EQ(ToHostCode(checked), E_BAD_ARCHIVE);
      EXPECT_STREQ(checked.reason, c.refusal) << c.offset;
    }
  }
}

TEST(CheckWritable, AFatPartInASectorThatLiveDataHoldsIsRefused) {
  // A FAT of two sectors: the table in 2, copy 1 in 3..4, copy 2 in 5..6;
  // directory 0 in 7, then the files' chains. The bytes of parts 3 and 4 hold
  // 4, 8, 5, 9 (on copy 1, copy 2 and directory 0's neighbour), which mean
  // nothing for this FAT.
  MbdBuilder built(fixtures::kFormat80x5x2);
  built.AddDirectory(0, "TOP", 0);
  fixtures::MbdEntry live = built.AddFile(0, MbdFile{"LIVE", Data(3000)});
  fixtures::MbdEntry gone = built.AddFile(0, MbdFile{"GONE", Data(2000)});
  built.Delete(gone);
  uint16_t last = built.AddDirectory(1, "LAST", 0);
  const std::vector<uint8_t> sound = built.Build();
  struct Case {
    const char* what;
    uint32_t offset;  // of the part's sector number: words at 0x12 and 0x14, else bytes
    uint32_t sector;
    bool refused;
  } cases[] = {
      {"as laid out", 0x1B, 6, false},
      {"copy 2 of part 2 on directory 0", 0x1B, 7, true},
      {"copy 2 of part 1 on a live file's first sector", 0x14, live.sectors[0], true},
      {"copy 1 of part 2 inside a live file's chain", 0x1A, live.sectors[2], true},
      {"copy 2 of part 2 on a directory made after the files", 0x1B, last, true},
      {"copy 2 of part 2 on a deleted file's sector", 0x1B, gone.sectors[1], false},
      {"copy 2 of part 2 on a free sector", 0x1B, 200, false},
      {"copy 1 of part 3, which the FAT does not have, in the boot sector", 0x1C, 0, false},
      {"copy 2 of part 4, which the FAT does not have, on the table", 0x1F, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = sound;
    if (c.offset == 0x12 || c.offset == 0x14)
      PutU16(&image[c.offset], static_cast<uint16_t>(c.sector));
    else
      image[c.offset] = static_cast<uint8_t>(c.sector);
    fixtures::FixFatChecksum(image);
    bsdos::Volume volume;
    ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok()) << c.what;
    Status checked = bsdos::CheckWritable(volume);
    EXPECT_EQ(checked.failed(), c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(ToHostCode(checked), E_BAD_ARCHIVE) << c.what;
      EXPECT_STREQ(checked.reason, "FAT copy inside a live chain") << c.what;
    }
  }
}

}  // namespace
