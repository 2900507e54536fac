// Every allocation that reading and writing images make is refused in turn: the
// operation then ends with "out of memory", frees what it took (the sanitizer
// finds any leak) and touches nothing freed, as it must inside the host's
// process, where memory can run out at any step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gostra_wcx/tape_model.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/fixtures/memory_sources.h"
#include "tests/fixtures/tap_builder.h"
#include "tests/fixtures/tzx_builder.h"
#include "tests/unit/failing_heap.h"

using namespace parvel;
using namespace gostra;

namespace {

using fixtures::Bytes;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

// Type 3 unless the caller says otherwise. The contents are `size` bytes of 0x5A, so these files
// differ only in name, length and type.
MbdFile File(const std::string& name, size_t size, uint8_t type = 3) {
  MbdFile file;
  file.name = name;
  file.type = type;
  file.data.assign(size, 0x5A);
  return file;
}

// Nested directories, a directory loop (a cycle group in the tree), names that
// repeat within a directory (numbered duplicates) and a deleted file: every
// part of the view that allocates.
std::vector<uint8_t> BusyDisk() {
  MbdBuilder disk(fixtures::kFormat82x11x2);
  // The arguments are number, name and parent. TOP names itself as its parent, which makes it
  // top-level; LOOP A and LOOP B name each other, so following their parents never reaches a
  // top-level directory.
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "GAMES", 0);
  disk.AddDirectory(2, "OLD", 1);
  disk.AddDirectory(3, "LOOP A", 4);
  disk.AddDirectory(4, "LOOP B", 3);
  // Six files of one name, 100 to 105 bytes long. The two "elite" files below differ in type as
  // well as in length.
  for (int i = 0; i < 6; ++i) disk.AddFile(0, File("same", 100 + i));
  disk.AddFile(1, File("elite", 3000));
  disk.AddFile(1, File("elite", 10, 0));
  disk.AddFile(2, File("manic", 1500));
  disk.AddFile(3, File("inner", 20));
  disk.Delete(disk.AddFile(1, File("gone", 700)));
  return disk.Build();
}

ParvelConfig Config(uint32_t mode, bool showDeleted) {
  ParvelConfig config = ParvelDefaults();
  config.DirStructViewMode = mode;
  config.ShowDeleted = showDeleted;
  config.AutoEnterDir0 = false;
  return config;
}

std::vector<std::string> Names(const HeaderList& headers) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < headers.Count(); ++i) names.push_back(headers.At(i)->path);
  return names;
}

// NUL-terminated paths ended by an empty one.
std::string List(const std::vector<std::string>& names) {
  // The names "a" and "b" become a, NUL, b, NUL, NUL. An empty name in the middle would read as
  // the end of the list. The NUL has to be added as a char: the literal "\0" would append nothing.
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list + '\0';
}

TEST(OutOfMemory, ListingADiskInEveryView) {
  const std::vector<uint8_t> disk = BusyDisk();
  for (uint32_t mode : {bsdos::kDirStructPlain, bsdos::kDirStructTree}) {
    for (bool showDeleted : {false, true}) {
      const ParvelConfig config = Config(mode, showDeleted);
      std::vector<uint8_t> image = disk;
      std::vector<std::string> clean, names;
      // Volume and headers are new in each run, while `names` and `clean` live outside the lambda,
      // so that the predicate can compare the latest listing with the reference.
      auto list = [&] {
        bsdos::Volume volume;
        HeaderList headers;
        Status status = PrepareListing(volume, image.data(), image.size(), config, headers);
        names = Names(headers);
        // The first run that yields any names sets the reference; later runs leave it alone.
        if (clean.empty()) clean = names;
        return status;
      };
      uint32_t refused = failing_heap::EveryAllocationFails(list, [&] { return names == clean; });
      // With deleted files hidden, ten files are live (six "same", two "elite", "manic" and
      // "inner"), so more than ten names means that more than the files is listed.
      EXPECT_GT(clean.size(), 10u) << mode;
      EXPECT_GT(refused, 20u) << "mode " << mode << ", deleted shown " << showDeleted;
      // The runs share one `image`, handed over as writable bytes, so this also shows that no
      // listing, refused or complete, changed the disk.
      EXPECT_EQ(image, disk);
    }
  }
}

TEST(OutOfMemory, PackingAndDeleting) {
  const std::vector<uint8_t> disk = BusyDisk();
  fixtures::MemorySources sources;
  sources.files["NEW\\one"] = std::vector<uint8_t>(2500, 1);
  sources.files["NEW\\two"] = std::vector<uint8_t>(10, 2);
  sources.directories.insert("NEW\\");
  const ParvelConfig config = Config(bsdos::kDirStructTree, false);
  std::vector<uint8_t> packed;

  auto pack = [&] {
    // The volume works on these bytes in place and a refused run can stop halfway, so each run
    // takes its own copy. Declared before the volume, the copy also outlives it.
    std::vector<uint8_t> image = disk;
    bsdos::Volume volume;
    Status status = bsdos::openVolume(volume, image.data(), image.size(), true);
    std::string list = List({"NEW\\", "NEW\\one", "NEW\\two"});
    if (status.ok()) status = PackIntoVolume(volume, config, "TOP\\GAMES", list.data(), PK_PACK_SAVE_PATHS, sources);
    if (status.ok()) bsdos::writeBackFat(volume);
    EXPECT_EQ(sources.open, 0) << "every source closed";
    // Taken after the FAT is written back, so the copy is a complete image. The deletion below
    // starts from it, which is why packing has to run first.
    if (status.ok() && packed.empty()) packed = image;
    return status;
  };
  EXPECT_GT(failing_heap::EveryAllocationFails(pack, [] { return false; }), 10u);

  std::vector<uint8_t> emptied;
  auto remove = [&] {
    std::vector<uint8_t> image = packed;
    bsdos::Volume volume;
    Status status = bsdos::openVolume(volume, image.data(), image.size(), true);
    // The first path removes the packed directory with everything in it; the second names one file
    // as the listing shows it, 05DC being its 1500 bytes in hexadecimal.
    std::string list = List({"TOP\\GAMES\\NEW\\*.*", "TOP\\GAMES\\OLD\\manic.3" + std::string(31, ' ') + "05DC 8000 8000 0000 FF 00"});
    if (status.ok()) status = DeleteFromVolume(volume, config, list.data());
    if (status.ok()) bsdos::writeBackFat(volume);
    if (status.ok() && emptied.empty()) emptied = image;
    return status;
  };
  EXPECT_GT(failing_heap::EveryAllocationFails(remove, [] { return false; }), 10u);
  EXPECT_NE(emptied, packed);
}

TEST(OutOfMemory, ReadingTapes) {
  // Two identical headers, each followed by its own five bytes, and then 300 bytes with no header:
  // two pairs and a lone block make the three entries expected below.
  Bytes tap = fixtures::Join({fixtures::TapHeader(3, "CODE", 5, 32768, 0x8000),
                              fixtures::TapData(fixtures::Pattern(5, 1)),
                              fixtures::TapHeader(3, "CODE", 5, 32768, 0x8000),
                              fixtures::TapData(fixtures::Pattern(5, 2)), fixtures::TapData(fixtures::Pattern(300, 3))});
  for (const Bytes& image : {tap, fixtures::TzxFromTap(tap)}) {
    uint32_t entries = 0;
    auto parse = [&] {
      TapeModel model;
      model.config = GostraDefaults();
      Status status = parseImage(model, image.data(), image.size());
      entries = model.entries.Count();
      return status;
    };
    EXPECT_GT(failing_heap::EveryAllocationFails(parse, [&] { return entries == 3; }), 0u);
  }
}

}  // namespace
