// The demo's BS-DOS disk images: a disk with a directory tree, several files
// and deleted entries; a 2 MiB image; a disk whose image is not its geometry's
// size; and one whose FAT checksum is wrong.
#include "tests/fixtures/mbd_image.h"
#include "tools/samples/samples.h"

namespace {

using fixtures::DosDateTime;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  return data;
}

MbdFile File(const char* name, uint8_t type, size_t size, uint32_t dateTime) {
  MbdFile file;
  file.name = name;
  file.type = type;
  file.data = Bytes(size, static_cast<uint8_t>(size));
  file.dateTime = dateTime;
  if (type == 0) {  // a BASIC program: autostart line and program length
    file.start = 10;
    file.vars = static_cast<uint16_t>(size);
  }
  return file;
}

// Directory 0 (the top) holds GAMES and TOOLS; GAMES holds ARCADE; TOOLS has
// more entries than one sector takes; two deleted files and a deleted
// directory remain on the disk.
bool MakeTree(const std::string& folder) {
  MbdBuilder disk;
  disk.AddDirectory(0, "MB-02 DEMO DISK", 0, DosDateTime(1997, 3, 14, 9, 30, 0));
  disk.AddDirectory(1, "GAMES", 0, DosDateTime(1997, 3, 14, 9, 31, 0));
  disk.AddDirectory(2, "TOOLS", 0, DosDateTime(1997, 4, 2, 18, 5, 0));
  disk.AddDirectory(3, "ARCADE", 1, DosDateTime(1998, 1, 20, 20, 0, 0));
  disk.AddDirectory(4, "SCRATCH", 0, DosDateTime(1998, 2, 1, 8, 0, 0));
  disk.DeleteDirectory(4);

  disk.AddFile(0, File("boot", 0, 1200, DosDateTime(1997, 3, 14, 9, 32, 0)));
  disk.AddFile(0, File("readme", 3, 3000, DosDateTime(1997, 3, 14, 9, 40, 0)));
  disk.AddFile(1, File("loader", 0, 400, DosDateTime(1997, 5, 1, 12, 0, 0)));
  disk.AddFile(1, File("screen", 3, 6912, DosDateTime(1997, 5, 1, 12, 1, 0)));
  disk.AddFile(1, File("game", 3, 40000, DosDateTime(1997, 5, 1, 12, 2, 0)));
  disk.Delete(disk.AddFile(1, File("oldgame", 3, 12000, DosDateTime(1996, 11, 5, 7, 0, 0))));
  disk.Delete(disk.AddFile(1, File("notes", 3, 900, DosDateTime(1996, 11, 5, 7, 10, 0))));
  disk.AddFile(3, File("pacman", 3, 16384, DosDateTime(1998, 1, 20, 20, 5, 0)));
  disk.AddFile(3, File("invaders", 3, 9000, DosDateTime(1998, 1, 20, 20, 6, 0)));
  for (int i = 1; i <= 36; ++i) {
    std::string name = "util" + std::to_string(i);
    disk.AddFile(2, File(name.c_str(), 3, 100 * static_cast<size_t>(i), DosDateTime(1997, 4, 2, 18, i, 0)));
  }
  disk.SetFatWriteCounter(0x19);
  return samples::WriteWholeFile(folder + "\\parvel-tree.mbd", disk.Build());
}

bool MakeTwoMegabytes(const std::string& folder) {
  MbdBuilder disk(fixtures::kFormat82x11x2Big);
  disk.AddDirectory(0, "BIG", 0);
  disk.AddFile(0, File("data", 3, 65000, DosDateTime(2001, 7, 7, 7, 7, 0)));
  return samples::WriteWholeFile(folder + "\\parvel-2mb.mbd", disk.Build());
}

// 80 x 5 x 2 is 800 sectors, but the image holds 1024 of them.
bool MakeOddSize(const std::string& folder) {
  MbdBuilder disk({80, 5, 2, 1024});
  disk.AddDirectory(0, "ODD", 0);
  disk.AddFile(0, File("one", 3, 5000, DosDateTime(2005, 5, 5, 5, 5, 0)));
  return samples::WriteWholeFile(folder + "\\parvel-odd-size.mbd", disk.Build());
}

bool MakeBadChecksum(const std::string& folder) {
  MbdBuilder disk;
  disk.AddDirectory(0, "BROKEN", 0);
  disk.AddFile(0, File("lost", 3, 2000, DosDateTime(2010, 10, 10, 10, 10, 0)));
  std::vector<uint8_t> image = disk.Build();
  image[2 * 1024 + 1] ^= 0x5A;  // fatChecksum of copy 1
  return samples::WriteWholeFile(folder + "\\parvel-bad-checksum.mbd", image);
}

samples::SampleRegistration tree("parvel-tree.mbd", MakeTree);
samples::SampleRegistration big("parvel-2mb.mbd", MakeTwoMegabytes);
samples::SampleRegistration odd("parvel-odd-size.mbd", MakeOddSize);
samples::SampleRegistration broken("parvel-bad-checksum.mbd", MakeBadChecksum);

}  // namespace
