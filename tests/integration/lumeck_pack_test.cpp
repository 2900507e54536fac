// Replacing disks of multi-disk images through the real DLL, as the file
// manager packs into an existing .mbh: which slot changes and how, which names
// and sources are refused (and that a refusal writes nothing), and when the
// sources of a move go.
#include <gtest/gtest.h>

#include "tests/integration/lumeck_images.h"
#include "tests/integration/support.h"

namespace {

using lumeck_it::DiskBytes;
using lumeck_it::FilledSlot;
using lumeck_it::ImageBytes;
using lumeck_it::kSlot;
using lumeck_it::MakeImage;
using lumeck_it::Slot;
using lumeck_it::SlotBytes;

const char kInvalidName[] = "Invalid name of packed file\n(must be <number.MBD>)";

const host::WcxPlugin& Lumeck() { return it::LoadWcx(IT_DLL("Lumeck.wcx")); }

// An image of ten disks and a folder of sources beside it.
struct Workspace {
  it::ScratchFolder scratch;
  std::string image = scratch.Path("ten.mbh");
  std::string sources = scratch.Path("src");
  Workspace() {
    MakeImage(image, 10);
    CreateDirectoryW(host::FromUtf8(sources).c_str(), nullptr);
  }
  std::string Source(const std::string& name) const { return sources + "\\" + name; }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const { it::WriteFileBytes(Source(name), bytes); }
};

struct Packed {
  int result;
  host::BoxLog log;
};

Packed Pack(const Workspace& w, const std::vector<std::string>& names, int flags = 0, const char* subPath = nullptr) {
  host::PackRequest request;
  request.image = w.image;
  request.srcPath = w.sources + "\\";
  request.names = names;
  request.flags = flags;
  request.hasSubPath = subPath != nullptr;
  request.subPath = subPath ? subPath : "";
  Packed packed;
  host::CallOutcome outcome = host::Pack(Lumeck(), request, packed.log);
  EXPECT_FALSE(outcome.call.threadEnded);
  packed.result = outcome.result;
  return packed;
}

TEST(LumeckReplace, EachNamedSlotTakesItsDiskAndFillerAndNothingElseChanges) {
  Workspace w;
  const std::vector<uint8_t> disk5 = DiskBytes(819200, 5), disk7 = DiskBytes(737280, 7);
  const std::vector<uint8_t> disk2 = DiskBytes(kSlot, 2), disk9 = {};
  w.Put("5.mbd", disk5);
  w.Put("007.MBD", disk7);
  w.Put("2 copy.mbd", disk2);
  w.Put("9.Mbd", disk9);
  uint64_t time = it::GetTimes(w.image).lastWrite;

  Packed packed = Pack(w, {"5.mbd", "007.MBD", "2 copy.mbd", "9.Mbd"});
  EXPECT_EQ(packed.result, 0);
  EXPECT_TRUE(packed.log.boxes.empty());
  std::vector<uint8_t> image = it::ReadFileBytes(w.image);
  ASSERT_EQ(image.size(), 10 * kSlot);  // an existing image never changes length
  std::vector<uint8_t> slot5 = Slot(image, 5);
  EXPECT_TRUE(std::equal(disk5.begin(), disk5.end(), slot5.begin()));
  EXPECT_EQ(std::count(slot5.begin() + 819200, slot5.end(), 0xFF), 1277952);
  EXPECT_EQ(Slot(image, 7), FilledSlot(disk7));
  EXPECT_EQ(Slot(image, 2), disk2);                          // a whole slot: no filler
  EXPECT_EQ(Slot(image, 9), std::vector<uint8_t>(kSlot, 0xFF));  // an empty disk: all filler
  for (uint32_t d : {0u, 1u, 3u, 4u, 6u, 8u}) EXPECT_EQ(Slot(image, d), SlotBytes(d)) << d;
  EXPECT_NE(it::GetTimes(w.image).lastWrite, time);
  // The sources stay without the move flag.
  EXPECT_EQ(it::ReadFileBytes(w.Source("5.mbd")), disk5);
}

// Every refusal of a name, in the order the checks are made, leaves the image
// byte for byte as it was and keeps the source, even in move mode.
TEST(LumeckReplace, RefusedNamesWriteNothingAndKeepTheirSource) {
  Workspace w;
  CreateDirectoryW(host::FromUtf8(w.Source("5")).c_str(), nullptr);
  CreateDirectoryW(host::FromUtf8(w.scratch.Path("outside")).c_str(), nullptr);
  struct Case {
    std::string name;
    std::string file;  // the file the name would reach, made first (empty: none)
    const char* message;
  } cases[] = {
      {"disk5.mbd", "disk5.mbd", kInvalidName},
      {"5.img", "5.img", kInvalidName},
      {"5", "", kInvalidName},
      {"1000000000.mbd", "1000000000.mbd", "Disk number is too large"},
      {"4294967301.mbd", "4294967301.mbd", "Disk number is too large"},
      {"10.mbd", "10.mbd", "MBH image doesn't contain disk 10"},
      {"0000000000012.mbd", "0000000000012.mbd", "MBH image doesn't contain disk 12"},
      // A file inside a folder, and one outside the source folder altogether.
      {"5\\x.mbd", "5\\x.mbd", kInvalidName},
      {"5..\\..\\..\\outside\\secret.mbd", "..\\outside\\secret.mbd", kInvalidName},
      {"5\\", "", kInvalidName},
  };
  const std::vector<uint8_t> before = it::ReadFileBytes(w.image);
  const std::vector<uint8_t> disk = DiskBytes(4096, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) w.Put(c.file, disk);
    Packed packed = Pack(w, {c.name}, PK_PACK_MOVE_FILES);
    EXPECT_EQ(packed.result, 1);
    ASSERT_EQ(packed.log.boxes.size(), 1u);
    EXPECT_EQ(packed.log.boxes[0].caption, "Lumeck error");
    EXPECT_EQ(packed.log.boxes[0].text, c.message);
    EXPECT_TRUE(packed.log.boxes[0].ownedByHostWindow);
    if (!c.file.empty()) {
      EXPECT_TRUE(it::FileExists(w.Source(c.file)));
    }
    EXPECT_EQ(it::ReadFileBytes(w.image), before);
  }
}

TEST(LumeckReplace, SourcesOfTheWrongSizeOrMissingAreRefused) {
  Workspace w;
  const std::vector<uint8_t> before = it::ReadFileBytes(w.image);
  struct Case {
    size_t size;
  } cases[] = {{1000}, {1025}, {kSlot + 1024}, {3 * kSlot}};
  for (const Case& c : cases) {
    w.Put("3.mbd", DiskBytes(c.size, 3));
    Packed packed = Pack(w, {"3.mbd"}, PK_PACK_MOVE_FILES);
    EXPECT_EQ(packed.result, 1) << c.size;
    ASSERT_EQ(packed.log.boxes.size(), 1u);
    EXPECT_EQ(packed.log.boxes[0].text, "Invalid size of MBD image to pack");
    EXPECT_TRUE(it::FileExists(w.Source("3.mbd")));
  }
  // A source that cannot be opened: 15 and no message (the host reports it).
  Packed missing = Pack(w, {"4.mbd"});
  EXPECT_EQ(missing.result, E_EOPEN);
  EXPECT_TRUE(missing.log.boxes.empty());
  EXPECT_EQ(it::ReadFileBytes(w.image), before);
}

TEST(LumeckReplace, AFailureStopsTheListAndWhatWasReplacedStays) {
  Workspace w;
  const std::vector<uint8_t> disk3 = DiskBytes(10240, 3);
  w.Put("3.mbd", disk3);
  w.Put("x.mbd", disk3);
  w.Put("4.mbd", DiskBytes(2048, 4));
  Packed packed = Pack(w, {"3.mbd", "x.mbd", "4.mbd"}, PK_PACK_MOVE_FILES);
  EXPECT_EQ(packed.result, 1);
  ASSERT_EQ(packed.log.boxes.size(), 1u);
  EXPECT_EQ(packed.log.boxes[0].text, kInvalidName);
  std::vector<uint8_t> image = it::ReadFileBytes(w.image);
  EXPECT_EQ(Slot(image, 3), FilledSlot(disk3));
  EXPECT_EQ(Slot(image, 4), SlotBytes(4));
  // A move that failed deletes no source.
  for (const char* name : {"3.mbd", "x.mbd", "4.mbd"}) EXPECT_TRUE(it::FileExists(w.Source(name))) << name;
}

TEST(LumeckReplace, AMoveDeletesTheSourcesOnceTheImageIsWritten) {
  Workspace w;
  const std::vector<uint8_t> disk1 = DiskBytes(1024, 1), disk2 = DiskBytes(2048, 2);
  w.Put("1.mbd", disk1);
  w.Put("2.mbd", disk2);
  Packed packed = Pack(w, {"1.mbd", "2.mbd"}, PK_PACK_MOVE_FILES);
  EXPECT_EQ(packed.result, 0);
  EXPECT_TRUE(packed.log.boxes.empty());
  EXPECT_FALSE(it::FileExists(w.Source("1.mbd")));
  EXPECT_FALSE(it::FileExists(w.Source("2.mbd")));
  std::vector<uint8_t> image = it::ReadFileBytes(w.image);
  EXPECT_EQ(Slot(image, 1), FilledSlot(disk1));
  EXPECT_EQ(Slot(image, 2), FilledSlot(disk2));

  // A source that cannot be deleted is reported; the others still go.
  w.Put("6.mbd", disk1);
  w.Put("8.mbd", disk2);
  ASSERT_TRUE(SetFileAttributesW(host::FromUtf8(w.Source("6.mbd")).c_str(), FILE_ATTRIBUTE_READONLY));
  Packed stuck = Pack(w, {"6.mbd", "8.mbd"}, PK_PACK_MOVE_FILES);
  EXPECT_EQ(stuck.result, 1);
  ASSERT_EQ(stuck.log.boxes.size(), 1u);
  EXPECT_EQ(stuck.log.boxes[0].text, "Error deleting source files/directories");
  EXPECT_TRUE(it::FileExists(w.Source("6.mbd")));
  EXPECT_FALSE(it::FileExists(w.Source("8.mbd")));
  image = it::ReadFileBytes(w.image);
  EXPECT_EQ(Slot(image, 6), FilledSlot(disk1));
  EXPECT_EQ(Slot(image, 8), FilledSlot(disk2));
  SetFileAttributesW(host::FromUtf8(w.Source("6.mbd")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(LumeckReplace, WhatIsNotAnImageOrNotTheTopIsLeftAlone) {
  Workspace w;
  w.Put("0.mbd", DiskBytes(1024, 0));
  const std::vector<uint8_t> before = it::ReadFileBytes(w.image);

  Packed folder = Pack(w, {"0.mbd"}, 0, "GAMES");
  EXPECT_EQ(folder.result, 1);
  ASSERT_EQ(folder.log.boxes.size(), 1u);
  EXPECT_EQ(folder.log.boxes[0].text, "Target directory not found");
  EXPECT_EQ(Pack(w, {"0.mbd"}, 0, "").result, 0);  // an empty SubPath is the top
  EXPECT_EQ(Pack(w, {}).result, 0);                 // nothing to pack changes nothing
  std::vector<uint8_t> expected = before;
  std::vector<uint8_t> slot0 = FilledSlot(DiskBytes(1024, 0));
  std::copy(slot0.begin(), slot0.end(), expected.begin());
  EXPECT_EQ(it::ReadFileBytes(w.image), expected);

  // Not an image: 14, no message, the file as it was.
  std::vector<uint8_t> odd = DiskBytes(kSlot + 1024, 9);
  it::WriteFileBytes(w.image, odd);
  Packed notImage = Pack(w, {"0.mbd"});
  EXPECT_EQ(notImage.result, E_UNKNOWN_FORMAT);
  EXPECT_TRUE(notImage.log.boxes.empty());
  EXPECT_EQ(it::ReadFileBytes(w.image), odd);

  // An existing empty file is an image of no disks, not a new image.
  it::WriteFileBytes(w.image, {});
  Packed empty = Pack(w, {"0.mbd"});
  EXPECT_EQ(empty.result, 1);
  ASSERT_EQ(empty.log.boxes.size(), 1u);
  EXPECT_EQ(empty.log.boxes[0].text, "MBH image doesn't contain disk 0");
  EXPECT_EQ(it::FileSize(w.image), 0u);
}

}  // namespace
