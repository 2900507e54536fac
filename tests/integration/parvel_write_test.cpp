// PackFiles and DeleteFiles of the Parvel packer plug-in through its real
// 64-bit DLL, called as the file manager calls them: files and trees packed in
// both views and read back through the listing and extraction, the image file
// replaced whole (attributes and creation time kept, nothing left beside it),
// move mode, refusals that leave the image byte-identical, and the real sample
// images. The packing frame compiled into this program takes new images from
// the test in place of the new-image dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "common/heap.h"
#include "common/wcx.h"
#include "parvel_wcx/update.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/support.h"

using namespace parvel;

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;

const char kDll[] = IT_DLL("Parvel.wcx");

// Wine keeps no creation times, so the ones the plug-in hands to SetFileTime
// are recorded on their way.
std::vector<uint64_t> gCreationTimes;
BOOL(WINAPI* gSetFileTime)(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*) = nullptr;

BOOL WINAPI RecordSetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  if (creation) gCreationTimes.push_back((uint64_t{creation->dwHighDateTime} << 32) | creation->dwLowDateTime);
  return gSetFileTime(file, creation, access, write);
}

std::vector<uint8_t> Data(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + i / 1024);
  return data;
}

// A copy of the DLL in a scratch folder with its settings, and a folder of
// sources beside it.
struct Parvel {
  explicit Parvel(const std::vector<std::string>& settings = {})
      : copy(folder.path(), kDll, "Parvel", settings), src(folder.Path("src")) {
    CreateDirectoryA(src.c_str(), nullptr);
    void* original = it::RedirectImport(copy.module(), "SetFileTime", reinterpret_cast<void*>(&RecordSetFileTime));
    EXPECT_NE(original, nullptr) << "the plug-in imports SetFileTime";
    if (original) gSetFileTime = reinterpret_cast<decltype(gSetFileTime)>(original);
  }

  // A source file (below src, "\" separating folders, which are made) with
  // its last-write time.
  void Source(const std::string& name, const std::vector<uint8_t>& data,
              uint64_t lastWrite = it::LocalToFileTime(2003, 4, 5, 6, 7, 8)) {
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
      CreateDirectoryA((src + "\\" + name.substr(0, at)).c_str(), nullptr);
    it::WriteFileBytes(src + "\\" + name, data);
    it::SetLastWrite(src + "\\" + name, lastWrite);
  }

  int Pack(const std::string& image, const std::vector<std::string>& names, int flags = PK_PACK_SAVE_PATHS,
           const char* subPath = nullptr) {
    host::PackRequest request;
    request.image = image;
    request.srcPath = src + "\\";
    request.hasSubPath = subPath != nullptr;
    request.subPath = subPath ? subPath : "";
    request.names = names;
    request.flags = flags;
    log = host::BoxLog();
    host::CallOutcome outcome = host::Pack(copy.plugin(), request, log);
    EXPECT_FALSE(outcome.call.threadEnded);
    return outcome.result;
  }

  int Delete(const std::string& image, const std::vector<std::string>& names) {
    log = host::BoxLog();
    host::CallOutcome outcome = host::Delete(copy.plugin(), image, names, true, log);
    EXPECT_FALSE(outcome.call.threadEnded);
    return outcome.result;
  }

  // Every entry of the listing; files extracted into `out` (name -> bytes).
  std::vector<host::WcxEntry> List(const std::string& image, std::map<std::string, std::string>* extracted = nullptr) {
    host::WalkOptions options;
    options.openMode = PK_OM_EXTRACT;
    int n = 0;
    options.decide = [&](const host::WcxEntry& entry) {
      host::WcxAction action;
      if (extracted == nullptr || (entry.attr & 0x10)) return action;
      action.operation = PK_EXTRACT;
      action.destName = folder.Path("x" + std::to_string(n++));
      (*extracted)[entry.name] = action.destName;
      return action;
    };
    host::BoxLog boxes;
    host::WcxWalk walk = host::Walk(copy.plugin(), image, options, boxes);
    EXPECT_EQ(walk.openResult, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    for (int result : walk.processResults) EXPECT_EQ(result, 0);
    return walk.entries;
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : log.boxes) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  it::ScratchFolder folder;
  it::PluginCopy copy;
  std::string src;
  host::BoxLog log;
};

// TOP (directory 0) and GAMES, both top-level: the root is the start node.
std::vector<uint8_t> TwoDirectories(const fixtures::MbdFormat& format = fixtures::kFormat82x11x2) {
  MbdBuilder disk(format);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "GAMES", 1);
  disk.AddFile(0, MbdFile{"resident", Data(5000, 9)});
  return disk.Build();
}

std::string Write(const Parvel& parvel, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = parvel.folder.Path(name);
  it::WriteFileBytes(path, bytes);
  return path;
}

std::string Params(const std::string& rest) { return std::string(31, ' ') + rest; }

// ---- Round trips

TEST(ParvelPack, FilesAndTreesComeBackWithTheirBytesDatesAndParameters) {
  struct View {
    const char* mode;
    const char* subPath;
    const char* target;  // the listed path of the target
    const char* tree;
    const char* sub;
  } views[] = {
      {"2", "GAMES", "GAMES\\", "GAMES\\tree\\", "GAMES\\tree\\sub\\"},
      {"1", " 001 GAMES", " 001 GAMES\\", " 002 tree\\", " 003 sub\\"},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.mode);
    Parvel parvel({std::string("DirStructViewMode=") + view.mode});
    std::string game = "GAME.0" + Params("1B00 6000 0000 ABCD 0A 11");
    uint64_t when = it::LocalToFileTime(2019, 12, 31, 23, 59, 58);
    parvel.Source("readme.txt", Data(700, 1));
    parvel.Source(game, Data(0x1B00, 2), when);
    parvel.Source("tree\\sub\\big.bin", Data(3000, 3));
    parvel.Source("tree\\empty", {});
    parvel.Source("tree\\kb", Data(1024, 4));
    std::string image = Write(parvel, "disk.mbd", TwoDirectories());
    fixtures::MbdReading before = fixtures::ReadMbd(TwoDirectories());

    ASSERT_EQ(parvel.Pack(image, {"readme.txt", game, "tree\\", "tree\\sub\\", "tree\\sub\\big.bin", "tree\\empty",
                                  "tree\\kb"},
                          PK_PACK_SAVE_PATHS, view.subPath),
              0);
    EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});

    fixtures::MbdReading after = fixtures::ReadMbd(it::ReadFileBytes(image));
    EXPECT_EQ(after.problems, std::vector<std::string>{});
    EXPECT_EQ(after.fatWriteCounter, before.fatWriteCounter + 1);
    EXPECT_EQ(after.freeSectors, before.freeSectors - (1 + 7 + 3 + 1) - 2) << "data, and two directories";
    auto games = after.FilesNamed(1, "GAME");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->type, 0);
    EXPECT_EQ(games[0]->len, 0x1B00);
    EXPECT_EQ(games[0]->start, 0x6000);
    EXPECT_EQ(games[0]->vars, 0);
    EXPECT_EQ(games[0]->body, 0xABCD);
    EXPECT_EQ(games[0]->flag, 0x0A);
    EXPECT_EQ(games[0]->attr, 0x11);

    std::map<std::string, std::string> extracted;
    parvel.List(image, &extracted);
    struct Expected {
      std::string listed;
      std::vector<uint8_t> data;
      uint64_t lastWrite;
    } expected[] = {
        {std::string(view.target) + "readme.txt.3" + Params("02BC 8000 8000 0000 FF 00"), Data(700, 1),
         it::LocalToFileTime(2003, 4, 5, 6, 7, 8)},
        {std::string(view.target) + game, Data(0x1B00, 2), when},
        {std::string(view.sub) + "big.bin.3" + Params("0BB8 8000 8000 0000 FF 00"), Data(3000, 3),
         it::LocalToFileTime(2003, 4, 5, 6, 7, 8)},
        {std::string(view.tree) + "empty.3" + Params("0000 8000 8000 0000 FF 00"), {},
         it::LocalToFileTime(2003, 4, 5, 6, 7, 8)},
        {std::string(view.tree) + "kb.3" + Params("0400 8000 8000 0000 FF 00"), Data(1024, 4),
         it::LocalToFileTime(2003, 4, 5, 6, 7, 8)},
    };
    for (const Expected& e : expected) {
      ASSERT_EQ(extracted.count(e.listed), 1u) << e.listed;
      EXPECT_EQ(it::ReadFileBytes(extracted[e.listed]), e.data) << e.listed;
      EXPECT_EQ(it::GetTimes(extracted[e.listed]).lastWrite, e.lastWrite) << e.listed;
    }
  }
}

// The image file is replaced whole by a file written beside it: its
// attributes and creation time stay, and nothing else is left in its folder.
TEST(ParvelPack, TheImageIsReplacedKeepingItsAttributesAndCreationTime) {
  Parvel parvel;
  parvel.Source("f", Data(100, 1));
  std::string image = Write(parvel, "disk.mbd", TwoDirectories());
  ASSERT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  DWORD attributes = GetFileAttributesA(image.c_str());
  uint64_t creation = it::GetTimes(image).creation;
  gCreationTimes.clear();
  ASSERT_EQ(parvel.Pack(image, {"f"}), 0);
  EXPECT_EQ(GetFileAttributesA(image.c_str()), attributes);
  EXPECT_EQ(gCreationTimes, std::vector<uint64_t>{creation});
  EXPECT_EQ(parvel.Delete(image, {"TOP\\f.3" + Params("0064 8000 8000 0000 FF 00")}), 0);
  EXPECT_EQ(GetFileAttributesA(image.c_str()), attributes);

  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(parvel.folder.Path("*").c_str(), &found);
  std::vector<std::string> names;
  do {
    if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{IT_DLL("Parvel.wcx"), "disk.mbd", "src"}));
}

// ---- Refusals: the image byte-identical, a file made for it removed

TEST(ParvelPack, RefusalsLeaveTheImageAsItWas) {
  Parvel parvel;
  parvel.Source("small", Data(10, 1));
  parvel.Source("huge", Data(40 * 1024, 2));
  std::vector<uint8_t> bytes = TwoDirectories(fixtures::kFormatSmall);
  std::string image = Write(parvel, "disk.mbd", bytes);
  struct Case {
    std::vector<std::string> names;
    const char* subPath;
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {{"small", "huge"}, nullptr, 1, {"Parvel error: Not enough space in image"}},
      {{"small", "missing"}, nullptr, 1, {"Parvel error: Error opening file or file is too large"}},
      {{"small"}, "GAMES\\NOSUCH", 1, {"Parvel error: Destination directory not found"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parvel.Pack(image, c.names, PK_PACK_SAVE_PATHS, c.subPath), c.result) << c.names.back();
    EXPECT_EQ(parvel.Boxes(), c.boxes);
    EXPECT_EQ(it::ReadFileBytes(image), bytes) << c.names.back();
  }

  // Read-only: refused before anything is done.
  ASSERT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(parvel.Pack(image, {"small"}), E_EOPEN);
  EXPECT_EQ(parvel.Delete(image, {"TOP\\"}), E_EOPEN);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
  ASSERT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(it::ReadFileBytes(image), bytes);

  // Not an image: its code, and the file untouched.
  std::string text = Write(parvel, "text.mbd", std::vector<uint8_t>(1500, 'x'));
  EXPECT_EQ(parvel.Pack(text, {"small"}), E_UNKNOWN_FORMAT);
  EXPECT_EQ(it::ReadFileBytes(text), std::vector<uint8_t>(1500, 'x'));
}

// ---- Move mode

TEST(ParvelPack, MoveModeDeletesTheSourcesOnlyOnceTheImageIsWritten) {
  Parvel parvel;
  parvel.Source("dir\\a", Data(10, 1));
  parvel.Source("dir\\b", Data(20, 2));
  parvel.Source("huge", Data(3 * 1024 * 1024, 3));
  std::string image = Write(parvel, "disk.mbd", TwoDirectories());
  std::vector<uint8_t> bytes = it::ReadFileBytes(image);

  EXPECT_EQ(parvel.Pack(image, {"dir\\", "dir\\a", "huge"}, PK_PACK_SAVE_PATHS | PK_PACK_MOVE_FILES), 1);
  EXPECT_EQ(it::ReadFileBytes(image), bytes);
  EXPECT_TRUE(it::FileExists(parvel.src + "\\dir\\a"));
  EXPECT_TRUE(it::FileExists(parvel.src + "\\huge"));

  // dir\b stays, so dir cannot go: the image is written and the rest moved.
  EXPECT_EQ(parvel.Pack(image, {"dir\\", "dir\\a"}, PK_PACK_SAVE_PATHS | PK_PACK_MOVE_FILES), 1);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{"Parvel error: Error deleting source files/directories"});
  EXPECT_FALSE(it::FileExists(parvel.src + "\\dir\\a"));
  EXPECT_TRUE(it::FileExists(parvel.src + "\\dir\\b"));
  fixtures::MbdReading reading = fixtures::ReadMbd(it::ReadFileBytes(image));
  EXPECT_EQ(reading.FilesNamed(2, "a").size(), 1u);

  EXPECT_EQ(parvel.Pack(image, {"dir\\", "dir\\b"}, PK_PACK_SAVE_PATHS | PK_PACK_MOVE_FILES), 0);
  EXPECT_FALSE(it::FileExists(parvel.src + "\\dir"));
  EXPECT_EQ(fixtures::ReadMbd(it::ReadFileBytes(image)).FilesNamed(2, "b").size(), 1u);
}

// ---- The packing frame with a new image handed in by the test

std::vector<uint8_t> gNewImageBytes;
bool gNewImageCreateOnly = false;
Status gNewImageResult;
int gNewImageCalls = 0;

Status HandOver(ParvelConfig&, NewImage& image) {
  ++gNewImageCalls;
  if (gNewImageResult.failed()) return gNewImageResult;
  image.bytes = static_cast<uint8_t*>(Allocate(gNewImageBytes.size()));
  memcpy(image.bytes, gNewImageBytes.data(), gNewImageBytes.size());
  image.size = static_cast<uint32_t>(gNewImageBytes.size());
  image.createOnly = gNewImageCreateOnly;
  return Status::Success();
}

void PrepareNewImage(Status result, bool createOnly) {
  gNewImageBytes = TwoDirectories(fixtures::kFormatSmall);
  gNewImageCreateOnly = createOnly;
  gNewImageResult = result;
}

TEST(ParvelPackFrame, ANewImageIsPackedOrOnlyCreatedOrLeavesNoFile) {
  it::ScratchFolder folder;
  std::string src = folder.Path("src");
  CreateDirectoryA(src.c_str(), nullptr);
  it::WriteFileBytes(src + "\\f", Data(100, 1));
  std::string list = std::string("f") + '\0' + '\0';
  std::string missing = folder.Path("new.mbd");
  std::string empty = folder.Path("empty.mbd");
  auto pack = [&](const std::string& image, int flags) {
    return PackIntoImage(image.c_str(), nullptr, (src + "\\").c_str(), list.c_str(), flags, HandOver);
  };

  // Cancelled: no file, and an empty one stays empty.
  PrepareNewImage(Status::Code(E_EABORTED), false);
  EXPECT_EQ(ToHostCode(pack(missing, 0)), E_EABORTED);
  EXPECT_FALSE(it::FileExists(missing));
  it::WriteFileBytes(empty, {});
  EXPECT_EQ(ToHostCode(pack(empty, 0)), E_EABORTED);
  EXPECT_EQ(it::FileSize(empty), 0u);

  // Made, but the packing fails: the same.
  std::string bad = std::string("nosuch") + '\0' + '\0';
  PrepareNewImage(Status::Success(), false);
  Status failed = PackIntoImage(missing.c_str(), nullptr, (src + "\\").c_str(), bad.c_str(), 0, HandOver);
  EXPECT_STREQ(failed.text(), "Error opening file or file is too large");
  EXPECT_FALSE(it::FileExists(missing));

  // "Create only" in move mode: the image is made, nothing packed, no source deleted.
  PrepareNewImage(Status::Success(), true);
  ASSERT_TRUE(pack(missing, PK_PACK_MOVE_FILES).ok());
  fixtures::MbdReading made = fixtures::ReadMbd(it::ReadFileBytes(missing));
  EXPECT_EQ(made.problems, std::vector<std::string>{});
  EXPECT_EQ(made.FilesNamed(0, "f").size(), 0u);
  EXPECT_EQ(made.fatWriteCounter, 1);
  EXPECT_TRUE(it::FileExists(src + "\\f"));

  // Made and packed, into the file that was empty.
  PrepareNewImage(Status::Success(), false);
  ASSERT_TRUE(pack(empty, PK_PACK_MOVE_FILES).ok());
  EXPECT_EQ(fixtures::ReadMbd(it::ReadFileBytes(empty)).FilesNamed(0, "f").size(), 1u);
  EXPECT_FALSE(it::FileExists(src + "\\f"));
  EXPECT_EQ(gNewImageCalls, 5);
}

// ---- Deleting

TEST(ParvelDelete, FilesAndTreesGoAndAFailureChangesNothing) {
  Parvel parvel;
  MbdBuilder disk;
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "GAMES", 0);
  disk.AddDirectory(2, "SUB", 1);
  disk.AddFile(0, MbdFile{"keep", Data(2000, 1)});
  disk.AddFile(0, MbdFile{"gone", Data(1500, 2)});
  disk.AddFile(2, MbdFile{"deep", Data(100, 3)});
  std::vector<uint8_t> bytes = disk.Build();
  std::string image = Write(parvel, "disk.mbd", bytes);
  std::string gone = "gone.3" + Params("05DC 8000 8000 0000 FF 00");

  // The second path fails: the first deletion does not reach the file either.
  EXPECT_EQ(parvel.Delete(image, {gone, "GAMES\\"}), 1);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{"Parvel error: Cannot delete nonempty dir"});
  EXPECT_EQ(it::ReadFileBytes(image), bytes);

  EXPECT_EQ(parvel.Delete(image, {gone, "GAMES\\*.*"}), 0);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
  std::vector<std::string> names;
  for (const auto& entry : parvel.List(image)) names.push_back(entry.name);
  EXPECT_EQ(names, std::vector<std::string>{"keep.3" + Params("07D0 8000 8000 0000 FF 00")});
  fixtures::MbdReading after = fixtures::ReadMbd(it::ReadFileBytes(image));
  EXPECT_EQ(after.problems, std::vector<std::string>{});
  EXPECT_EQ(after.freeSectors, fixtures::ReadMbd(bytes).freeSectors + 2 + 1 + 2);

  EXPECT_EQ(parvel.Delete(parvel.folder.Path("none.mbd"), {"x"}), E_EOPEN);
  EXPECT_FALSE(it::FileExists(parvel.folder.Path("none.mbd")));
}

// ---- Every disk geometry

// On a disk of every geometry a file as large as its free space fills it and
// comes back whole; one byte more is refused with the image untouched (the
// FAT's last entry and the sectors beyond the FAT are never handed out); and
// deleting the file gives every sector back.
TEST(ParvelGeometries, AFileFillsTheDiskComesBackAndGoesAgain) {
  Parvel parvel;
  parvel.Source("one more", Data(1, 3));
  for (const fixtures::MbdGeometry& geometry : fixtures::kGeometries) {
    SCOPED_TRACE(geometry.name);
    MbdBuilder disk(geometry.format);
    disk.AddDirectory(0, "TOP", 0);
    const std::vector<uint8_t> empty = disk.Build();
    const fixtures::MbdReading was = fixtures::ReadMbd(empty);
    const uint32_t usable = fixtures::UsableSectors(geometry.format) - 1;  // directory 0 took one
    const std::vector<uint8_t> data = Data(size_t{usable} * 1024 - 100, 5);
    parvel.Source("full", data);
    std::string image = Write(parvel, "disk.mbd", empty);

    ASSERT_EQ(parvel.Pack(image, {"full"}), 0);
    EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
    std::map<std::string, std::string> extracted;
    std::vector<host::WcxEntry> entries = parvel.List(image, &extracted);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].unpSize, int64_t(data.size()));
    EXPECT_EQ(it::ReadFileBytes(extracted[entries[0].name]), data);
    EXPECT_TRUE(DeleteFileW(host::FromUtf8(extracted[entries[0].name]).c_str()));
    const std::vector<uint8_t> full = it::ReadFileBytes(image);
    fixtures::MbdReading packed = fixtures::ReadMbd(full);
    EXPECT_EQ(packed.problems, std::vector<std::string>{});
    EXPECT_EQ(packed.fatSectors, geometry.format.fatSectors);
    EXPECT_EQ(packed.freeSectors, was.freeSectors - usable);
    EXPECT_EQ(packed.fat.back(), was.fat.back()) << "the FAT's last entry";

    EXPECT_EQ(parvel.Pack(image, {"one more"}), 1);
    EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{"Parvel error: Not enough space in image"});
    EXPECT_EQ(it::ReadFileBytes(image), full);

    ASSERT_EQ(parvel.Delete(image, {entries[0].name}), 0);
    fixtures::MbdReading emptied = fixtures::ReadMbd(it::ReadFileBytes(image));
    EXPECT_EQ(emptied.problems, std::vector<std::string>{});
    EXPECT_EQ(emptied.freeSectors, was.freeSectors);
    EXPECT_TRUE(parvel.List(image).empty());
  }
}

// ---- Real images

TEST(ParvelSamples, EveryValidSampleTakesAFileGivesItBackAndFreesItAgain) {
  std::string samples = it::EnvironmentPath("SAMPLES_DIR");
  if (samples.empty() || !it::FileExists(samples + "\\mbd"))
    GTEST_SKIP() << "NOTE: SAMPLES_DIR (" << samples << ") is absent; real images not written";
  const char* const list[] = {
      "mbd\\mb02plus_boot-dma-fix_2018-09-18.mbd",
      "mbd\\mb02plus_boot-dma-fix_2018-09-20.mbd",
      "mbd\\mb02plus_MB02-Boot-DMA-fix_2020-01-28.mbd",
      "generated\\gen_tap2mbd_stopgenocide.mbd",
      // A FAT of one sector: its FAT write-back touches only the FAT's own
      // sectors 2 and 3 (the other part bytes mean nothing for it).
      "generated\\gen_bin2mbd_dd_80x5_1side.mbd",
  };
  for (const char* sample : list) {
    SCOPED_TRACE(sample);
    Parvel parvel;
    std::vector<uint8_t> original = it::ReadFileBytes(samples + "\\" + sample);
    ASSERT_FALSE(original.empty());
    std::string image = Write(parvel, "sample.mbd", original);
    fixtures::MbdReading before = fixtures::ReadMbd(original, false);
    parvel.Source("probe", Data(5000, 77));

    ASSERT_EQ(parvel.Pack(image, {"probe"}), 0);
    EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
    std::map<std::string, std::string> extracted;
    parvel.List(image, &extracted);
    std::string probe;
    for (const auto& [name, target] : extracted)
      if (name.find("probe.3 ") != std::string::npos) probe = name;
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(it::ReadFileBytes(extracted[probe]), Data(5000, 77));
    fixtures::MbdReading packed = fixtures::ReadMbd(it::ReadFileBytes(image), false);
    EXPECT_EQ(packed.freeSectors, before.freeSectors - 5);

    ASSERT_EQ(parvel.Delete(image, {probe}), 0);
    fixtures::MbdReading after = fixtures::ReadMbd(it::ReadFileBytes(image), false);
    EXPECT_EQ(after.freeSectors, before.freeSectors);
    EXPECT_EQ(after.orphans, before.orphans);
    // Every file that was there is there with its bytes.
    ASSERT_EQ(after.files.size(), before.files.size());
    for (size_t i = 0; i < before.files.size(); ++i) {
      EXPECT_EQ(after.files[i].name, before.files[i].name);
      EXPECT_EQ(after.files[i].data, before.files[i].data);
    }
  }
}

// The two-sided double-density sample names sector 7, directory 0's, as the
// second part of FAT copy 2: writing its FAT back would overwrite the
// directory, so it is read but never written.
TEST(ParvelSamples, AnImageWhoseFatWriteBackWouldOverwriteADirectoryIsNotWritten) {
  std::string samples = it::EnvironmentPath("SAMPLES_DIR");
  if (samples.empty() || !it::FileExists(samples + "\\generated"))
    GTEST_SKIP() << "NOTE: SAMPLES_DIR (" << samples << ") is absent; real images not written";
  Parvel parvel;
  std::vector<uint8_t> original = it::ReadFileBytes(samples + "\\generated\\gen_bin2mbd_dd_80x5.mbd");
  ASSERT_EQ(original.size(), 819200u);
  std::string image = Write(parvel, "dd.mbd", original);
  std::vector<host::WcxEntry> entries = parvel.List(image);
  ASSERT_EQ(entries.size(), 1u);
  parvel.Source("probe", Data(100, 1));
  EXPECT_EQ(parvel.Pack(image, {"probe"}), E_BAD_ARCHIVE);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(parvel.Delete(image, {entries[0].name}), E_BAD_ARCHIVE);
  EXPECT_EQ(parvel.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(it::ReadFileBytes(image), original);
  EXPECT_TRUE(it::FileExists(parvel.src + "\\probe"));
}

}  // namespace
