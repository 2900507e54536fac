// The in-memory volume over a BS-DOS image: validation, the working FAT and its
// write-back, sector chains and directories. Every sector number read from the
// image is checked against the sector count before it is used, and every walk
// of a chain is bounded, so that no image makes this code read outside it.
#pragma once
#include <cstdint>

#include "bsdos/layout.h"
#include "common/list.h"
#include "common/status.h"

namespace bsdos {

// Why damaged images are refused where more than one step checks the same.
inline constexpr char kTableOutsideImage[] = "directory table outside the image";
inline constexpr char kDirectoryOutsideDisk[] = "directory starts outside the disk";
inline constexpr char kLargerThanAnyDisk[] = "image larger than any disk";

struct DirNode;  // a node of the directory view

// Writes `count` bytes at `offset` of the file an image's memory maps.
using DataWriter = Status (*)(void* context, uint32_t offset, const uint8_t* bytes, uint32_t count);

// One opened image. The bytes are not owned and must stay valid while the
// volume lives: a read-only mapped view (for reading only) or a buffer in
// memory, which the writing operations change. All zero before openVolume.
struct Volume {
  uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  uint32_t sectorCount = 0;
  uint8_t fat[Fat::kBytes] = {};  // working copy, read from copy 1; zero beyond fatByteCount
  DirNode* dirNodes[DirTable::kDirectories] = {};
  // The parts the FAT has (1..4) and its length; the sector numbers of parts
  // beyond fatSectorCount mean nothing and are never used.
  uint32_t fatSectorCount = 0;
  uint32_t fatByteCount = 0;
  uint32_t fatCopy1Sectors[Fat::kParts] = {};
  uint32_t fatCopy2Sectors[Fat::kParts] = {};
  DirNode* root = nullptr;
  List<DirNode> nodes;  // owns every node of the directory view
  // Where writing puts file data: copied into `image` when null. When `image`
  // maps a file, the caller may write the data to that file instead, so that
  // the bytes reach it without touching the mapping's pages one by one.
  DataWriter dataWriter = nullptr;
  void* dataWriterContext = nullptr;

  Volume() = default;
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;
  ~Volume();  // tears the volume down
};

// Frees every node of the directory view and clears every field, leaving the
// volume as it was before openVolume.
void TearDownVolume(Volume& volume);

// How many sectors the FAT describes (512 per part).
inline uint32_t FatEntryCount(const Volume& volume) { return volume.fatByteCount / 2; }
// The sectors a chain may reach: in the image and described by the FAT.
// Sectors beyond the FAT's entries are neither free nor addressable.
inline uint32_t AddressableSectors(const Volume& volume) {
  uint32_t entries = FatEntryCount(volume);
  return volume.sectorCount < entries ? volume.sectorCount : entries;
}

// The sector of the directory table, as the boot sector names it.
inline uint32_t DirTableSectorOf(const Volume& volume) { return BootSector::DirTableSector(volume.image); }
// The DirDescriptor of directory `d` in the image, or null when the directory
// table lies outside it.
const uint8_t* DescriptorOf(const Volume& volume, uint32_t d);
uint8_t* DescriptorOf(Volume& volume, uint32_t d);

// The FatEntry of `sector` in the working FAT; a sector the FAT has no entry
// for is an internal error ("Index out of FAT").
uint16_t FatEntryOf(const Volume& volume, uint32_t sector);
void SetFatEntry(Volume& volume, uint32_t sector, uint16_t value);

// Validates the image and fills sectorCount, the FAT's length and locations
// and `fat`, in this order: size (14), FAT sector numbers of both copies in
// range (13; the parts the FAT has, all four when its length is not valid),
// FAT length (1 to 4 sectors, fatSectorCount and fatByteCount agreeing) and
// geometry (14), fatChecksum (12), and with `checkDirTable` the directory
// table's sector (in the image and described by the FAT) and the existence
// bits of its descriptors (13). Nothing is written to the image.
Status openVolume(Volume& volume, uint8_t* image, uint64_t size, bool checkDirTable);

// Counts the write, recomputes fatChecksum and stores `fat` into both copies in
// the image, over the FAT's own length. Never fails.
void writeBackFat(Volume& volume);

// One read of a sector chain.
struct ChainReader {
  uint32_t position = 0;        // bytes read so far
  uint32_t length = 0;          // total bytes of the chain, from the measuring walk
  bool lenient = false;         // the chain belongs to a deleted entry
  const Volume* volume = nullptr;
  int32_t currentSector = -1;   // -1: no chain
  bool includeDeleted = false;  // directories: deleted entries are wanted too
};

// Measures the chain of a live file (wholeSectors false) or of a directory
// (true) and positions the reader at its start. A first sector of 0 or beyond
// the image or the FAT, a free or reserved entry, a loop, or a last sector
// claiming more than 1024 bytes fail with 13.
Status measureStrict(ChainReader& reader, const Volume& volume, uint32_t firstSector,
                     bool wholeSectors);
// The same for a deleted entry, whose FAT entries have lost bit 15 but keep
// their links: the walk ends quietly wherever the chain stops making sense, so
// it always succeeds.
Status measureLenient(ChainReader& reader, const Volume& volume, uint32_t firstSector);

// Copies up to `count` bytes from the reader's position; returns how many.
uint32_t readChain(ChainReader& reader, void* buffer, uint32_t count);
// The next bytes of the chain that lie together in the image, read in place:
// the rest of the current sector and of each following sector of the chain
// whose number is one higher. Points `bytes` at them inside the image and
// returns how many there are; 0 at the end of the chain.
uint32_t ReadChainRun(ChainReader& reader, const uint8_t** bytes);

// Prepares `reader` over directory `dirNumber` (0..255), positioned after its
// DirHeader: the directory must exist, start inside the image and have a sound
// chain; anything else is 13. `includeDeleted` is kept for NextDirEntry.
Status openDirectory(ChainReader& reader, const Volume& volume, uint32_t dirNumber,
                     bool includeDeleted);
// The next 32-byte slot of an opened directory, inside the image, or null at
// its end.
const uint8_t* NextDirRecord(ChainReader& reader);
// The next slot that stands for a file: live entries, and with includeDeleted
// also deleted ones (not free, all-zero slots). Null at the end.
const uint8_t* NextDirEntry(ChainReader& reader);

// Prepares `reader` over the data of a FileEntry (32 bytes): dataLength 0 has
// no data (length 0); a live entry is measured strictly, a deleted one leniently.
Status OpenFileData(ChainReader& reader, const Volume& volume, const uint8_t* fileEntry);
// The length of a FileEntry's data, or -1 when the chain of a live entry is invalid.
int32_t FileEntryLength(const Volume& volume, const uint8_t* fileEntry);

// The sanitised dateTime of a FileEntry or DirHeader (both at offset 1); a null
// record reads as 0, i.e. 1980-01-01 00:00:00.
uint32_t entryDateTime(const uint8_t* record);

}  // namespace bsdos
