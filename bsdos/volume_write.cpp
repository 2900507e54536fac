/*
 * Changes a BS-DOS image in memory: it allocates sectors, writes file data and directories, and
 * deletes files, directories and subtrees. Free sectors are found in the working FAT and linked
 * there with SetFatEntry; nothing here calls writeBackFat, so the caller has to store the FAT
 * after its changes. createFile writes the data chain first and then takes a directory slot, while
 * createDirectory picks a number, writes header and descriptor, and only then sets up the node.
 * CheckWritable finds system sectors that collide with each other or with live chains, and belongs
 * before the first change. There is no rollback: steps done before a failure stay done.
 */
#include "bsdos/volume_write.h"

#include <cstring>
#include <initializer_list>

#include "common/heap.h"
#include "common/legacy_texts.h"

namespace bsdos {
namespace {

const char kNoSpace[] = "Not enough space in image";
const char kTooManyDirectories[] = "Too many directories";
const char kInvalidTarget[] = "Invalid target directory";
const char kCannotCreateFile[] = "Cannot create file in specified dir";
const char kCannotDeleteEntry[] = "Cannot delete this entry";
const char kCannotDeleteDir[] = "Cannot delete dir";

// Data goes above this sector first, so that the low sectors stay free for
// directories as long as possible.
constexpr uint32_t kDataArea = 128;
// Combined with a sector number by OR, this makes the FAT entry of a sector that has a successor.
constexpr uint16_t kContinuesTo = FatEntry::kInUse | FatEntry::kContinues;

uint8_t* SectorAt(Volume& volume, uint32_t sector) { return volume.image + size_t{sector} * kSectorSize; }

// The sectors that may be handed out lie below this: in the image, described
// by the FAT, and short of the FAT's last entry, which BS-DOS needs for the
// end mark of a disk that fills its FAT.
uint32_t SectorLimit(const Volume& volume) {
  // The limit is exclusive. With three parts there are 1536 entries, so lastEntry is 1535 and 1534
  // is the highest sector handed out. The volume must be open: without a FAT the subtraction would
  // wrap.
  uint32_t lastEntry = FatEntryCount(volume) - 1;
  return volume.sectorCount < lastEntry ? volume.sectorCount : lastEntry;
}

// A free FAT entry is not enough, because the boot, directory-table and FAT sectors are barred by
// number whatever their entries say. The sector must have a FAT entry, else FatEntryOf is fatal.
bool IsFreeForUse(const Volume& volume, uint32_t sector) {
  return FatEntry::IsFree(FatEntryOf(volume, sector)) && !IsSystemSector(volume, sector);
}

// A bit per sector, used both for sectors chosen for a file but not yet entered in the FAT and for
// sectors held by live chains. It checks no range itself, so callers must keep the number below
// kMaxSectors.
class PickedSectors {
 public:
  bool Contains(uint32_t s) const { return (bits_[s / 8] >> (s % 8)) & 1; }
  void Add(uint32_t s) { bits_[s / 8] |= static_cast<uint8_t>(1u << (s % 8)); }

 private:
  uint8_t bits_[kMaxSectors / 8] = {};
};

struct Run {
  uint32_t start = 0;
  uint32_t length = 0;
};

// Best fit among the free runs in [from, limit): the shortest run that holds
// `needed` sectors, else the longest; the lowest among equals. Length 0: none.
Run ChooseRun(const Volume& volume, const PickedSectors& picked, uint32_t from, uint32_t needed) {
  uint32_t limit = SectorLimit(volume);
  // Free runs of 3, 8 and 5 sectors with 4 needed give the run of 5; with 10 needed none fits and
  // the run of 8 is returned, so the caller has to ask again for the rest.
  Run fitting, longest;
  for (uint32_t s = from; s < limit;) {
    if (!IsFreeForUse(volume, s) || picked.Contains(s)) {
      ++s;
      continue;
    }
    Run run{s, 0};
    while (s < limit && IsFreeForUse(volume, s) && !picked.Contains(s)) {
      ++run.length;
      ++s;
    }
    // Both comparisons are strict, so of two equal runs the one found first, which is the lower
    // one, is kept.
    if (run.length >= needed && (fitting.length == 0 || run.length < fitting.length)) fitting = run;
    if (run.length > longest.length) longest = run;
  }
  return fitting.length != 0 ? fitting : longest;
}

// Marks the sectors of the chain from `sector` as far as it goes: up to a
// sector marked already (the rest of the chain is marked too), or a free,
// reserved or unaddressable one.
void MarkChain(const Volume& volume, uint32_t sector, PickedSectors& marked) {
  uint32_t addressable = AddressableSectors(volume);
  // The test for marked sectors also ends a chain that loops.
  while (sector != 0 && sector < addressable && !marked.Contains(sector)) {
    uint16_t entry = FatEntryOf(volume, sector);
    if (!FatEntry::IsChainMember(entry)) return;
    marked.Add(sector);
    // The low bits of a last entry are a byte count and must not be followed as a link.
    if (FatEntry::IsLast(entry)) return;
    sector = FatEntry::Link(entry);
  }
}

// Marks every sector that an existing directory or a live file holds. Each
// sector is walked once, however many chains run into it.
void MarkLiveChains(const Volume& volume, PickedSectors& marked) {
  for (uint32_t d = 0; d < DirTable::kDirectories; ++d) {
    // Used without a null test, so the directory table must lie in the image; CheckWritable makes
    // sure of that before it calls this.
    const uint8_t* descriptor = DescriptorOf(volume, d);
    if (!DirDescriptor::Exists(descriptor)) continue;
    // Marked before the chain is judged: when openDirectory refuses a damaged directory, the
    // sectors up to the damage are still held, and only its files are skipped.
    MarkChain(volume, DirDescriptor::FirstSector(descriptor), marked);
    ChainReader reader;
    if (openDirectory(reader, volume, d, false).failed()) continue;
    // Entries without data are left out because they have no chain to mark.
    while (const uint8_t* entry = NextDirEntry(reader))
      if (GetU32(entry + FileEntry::kDataLength) != 0)
        MarkChain(volume, GetU16(entry + FileEntry::kFirstSector) & kSectorMask, marked);
  }
}

void PutDirName(uint8_t* header, const char* name, size_t length, bool strip) {
  ParseDirHostName(name, length, header + DirHeader::kDirName, strip);
}

// The descriptors in the image decide, not the nodes, so a number whose node stands for a missing
// directory counts as free. With all 256 taken, the number is left unset.
bool LowestFreeNumber(Volume& volume, uint32_t* number) {
  for (uint32_t d = 0; d < DirTable::kDirectories; ++d) {
    if (!DirDescriptor::Exists(DescriptorOf(volume, d))) {
      *number = d;
      return true;
    }
  }
  return false;
}

Status StoreCreatedName(DirNode& node, const char* createdName, size_t createdLength) {
  // Append would add to a name already there, so the old one goes first.
  node.createdName.Clear();
  return node.createdName.Append(createdName, createdLength);
}

// Reuses the node of directory `number` or makes one, and points it at the
// directory just written.
Status NodeForNewDirectory(Volume& volume, uint32_t number, const char* createdName, size_t createdLength,
                           DirNode** out) {
  // A missing directory can have a node already, since Plain view lists all 256 slots. Reusing it
  // keeps one node for each number.
  DirNode* node = volume.dirNodes[number];
  if (node == nullptr) {
    Status made = makeNode(volume, &node);
    if (made.failed()) return made;
  } else if (node->createdName.Length() != 0) {
    // A node that already has a created name has been given to a new directory before, so it is
    // not taken a second time.
    return Status::Message(legacy_text::kCreatedNameTwice);
  }
  // setDirectory looks the directory up in the image, so the header and descriptor must be written
  // by now. The created name follows it, because this call resets the node.
  Status status = setDirectory(*node, number);
  if (status.ok()) status = StoreCreatedName(*node, createdName, createdLength);
  if (status.failed()) return status;
  // Entered only after both steps succeeded. The node is not added to the parent's children here;
  // the caller gets it through the out pointer.
  volume.dirNodes[number] = node;
  *out = node;
  return Status::Success();
}

// A free slot of the directory's chain: every slot before the node's resume
// point is known to be taken, so packing many files into one directory does
// not read it from its first sector again for each file.
Status FindFreeSlot(DirNode& directory, uint8_t** slot) {
  Volume& volume = *directory.volume;
  uint32_t sector = directory.slotSector;
  uint32_t offset = directory.slotOffset;
  uint32_t steps = directory.slotSteps;
  // Sector 0 cannot hold directory slots, so it serves as the mark for a search that has not
  // started yet.
  if (sector == 0) {
    sector = DirDescriptor::FirstSector(DescriptorOf(volume, static_cast<uint32_t>(directory.dirNumber)));
    offset = 0;
    steps = 0;
    if (sector == 0) return Status::Refused(E_BAD_ARCHIVE, "directory starts at sector 0");
  }
  uint32_t addressable = AddressableSectors(volume);
  uint32_t limit = SectorLimit(volume);
  for (;;) {
    // Tested before FatEntryOf, which is fatal for a sector without an entry.
    if (sector >= addressable) return Status::Refused(E_BAD_ARCHIVE, "directory chain leaves the disk");
    uint16_t entry = FatEntryOf(volume, sector);
    if (FatEntry::IsReserved(entry) || FatEntry::IsFree(entry))
      return Status::Refused(E_BAD_ARCHIVE, "directory chain reaches a free or reserved sector");
    // The DirHeader at the start of the first sector is never all zero.
    for (; offset < kSectorSize; offset += kRecordSize) {
      uint8_t* candidate = SectorAt(volume, sector) + offset;
      if (FileEntry::IsFreeSlot(candidate)) {
        *slot = candidate;
        // The resume point moves behind the slot although the caller has yet to fill it. For the
        // slot at 992 the new offset is 1024; the next call then skips the slot loop and goes
        // straight to the link.
        directory.slotSector = sector;
        directory.slotOffset = offset + kRecordSize;
        directory.slotSteps = steps;
        return Status::Success();
      }
    }
    if (FatEntry::IsLast(entry)) {
      // The directory grows by the first free sector after its last one.
      for (uint32_t j = 0; j < volume.sectorCount; ++j) {
        // The search wraps round the image. With last sector 30 of 800 it tries 30 to 799 and then
        // 0 to 29; sector 30 itself is in use and is passed over.
        uint32_t added = (sector + j) % volume.sectorCount;
        // The limit is tested before IsFreeForUse, since an image can have more sectors than the
        // FAT has entries.
        if (added == 0 || added >= limit || !IsFreeForUse(volume, added)) continue;
        // Old contents would read as entries; zeroed, the remaining slots of the sector count as
        // free.
        memset(SectorAt(volume, added), 0, kSectorSize);
        // The link replaces the old end mark, and the added sector becomes the last one in its
        // place.
        SetFatEntry(volume, sector, static_cast<uint16_t>(kContinuesTo | added));
        SetFatEntry(volume, added, FatEntry::kFullLastSector);
        *slot = SectorAt(volume, added);
        directory.slotSector = added;
        directory.slotOffset = kRecordSize;
        directory.slotSteps = steps + 1;
        return Status::Success();
      }
      return Status::Message(kNoSpace);
    }
    sector = FatEntry::Link(entry);
    offset = 0;
    if (sector == 0) return Status::Refused(E_BAD_ARCHIVE, "directory chain reaches sector 0");
    // The count covers links followed in earlier calls too, as it is saved with the resume point.
    // More links than the image has sectors can only mean a loop.
    if (++steps > volume.sectorCount) return Status::Refused(E_BAD_ARCHIVE, "directory chain loops");
  }
}

// Frees a chain, keeping the links: each entry loses bit 15 only. An entry
// that is already free or no link at all ends it with 13.
Status FreeChain(Volume& volume, uint32_t sector) {
  uint32_t addressable = AddressableSectors(volume);
  for (uint32_t steps = 0;; ++steps) {
    if (sector == 0 || sector >= addressable)
      return Status::Refused(E_BAD_ARCHIVE, "freed chain leaves the disk");
    // A loop normally ends at the test for free entries below, because the entries already passed
    // have lost their in-use bit. This count is a second bound.
    if (steps > volume.sectorCount) return Status::Refused(E_BAD_ARCHIVE, "freed chain loops");
    uint16_t entry = FatEntryOf(volume, sector);
    if (FatEntry::IsFree(entry) || FatEntry::IsReserved(entry))
      return Status::Refused(E_BAD_ARCHIVE, "freed chain reaches a free or reserved sector");
    // The local entry keeps its old value, so the end test and the link below still work from it.
    SetFatEntry(volume, sector, static_cast<uint16_t>(entry & ~FatEntry::kInUse));
    if (FatEntry::IsLast(entry)) return Status::Success();
    sector = FatEntry::Link(entry);
  }
}

// Directories that name `directory` as their parent go to its parent, or
// become top-level when it was top-level itself.
void ReattachSubdirectories(Volume& volume, const DirNode& directory) {
  uint32_t number = static_cast<uint32_t>(directory.dirNumber);
  uint32_t parent = directory.dirHeader[DirHeader::kParentDir];
  for (uint32_t d = 0; d < DirTable::kDirectories; ++d) {
    DirNode* other = volume.dirNodes[d];
    // Nodes without a header stand for missing directories and have no parent field to change.
    if (d == number || other == nullptr || other->dirHeader == nullptr) continue;
    uint8_t& otherParent = other->dirHeader[DirHeader::kParentDir];
    // A directory that names itself as parent is top-level. When 7 with parent 3 goes, its
    // subdirectory 9 gets parent 3; when 7 names itself, 9 gets parent 9. The reference points
    // into the image, so this changes the header on the disk.
    if (otherParent == number) otherParent = static_cast<uint8_t>(parent != number ? parent : d);
  }
}

}  // namespace

// Only the parts the FAT really has are compared; the locations beyond fatSectorCount carry no
// meaning and must not bar a sector.
bool IsSystemSector(const Volume& volume, uint32_t sector) {
  if (sector == 0 || sector == DirTableSectorOf(volume)) return true;
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part)
    if (sector == volume.fatCopy1Sectors[part] || sector == volume.fatCopy2Sectors[part]) return true;
  return false;
}

Status CheckWritable(const Volume& volume) {
  // Comes first because MarkLiveChains below reads all descriptors and relies on the table lying
  // in the image.
  uint32_t table = DirTableSectorOf(volume);
  if (table >= volume.sectorCount) return Status::Refused(E_BAD_ARCHIVE, kTableOutsideImage);
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part) {
    for (uint32_t sector : {volume.fatCopy1Sectors[part], volume.fatCopy2Sectors[part]}) {
      if (sector == 0 || sector == table)
        return Status::Refused(E_BAD_ARCHIVE, "FAT copy on the boot or directory-table sector");
      // Only different parts are compared. The two copies of one part may share a sector, as
      // writeBackFat stores the same bytes in both.
      for (uint32_t other = 0; other < volume.fatSectorCount; ++other) {
        if (other == part) continue;
        if (sector == volume.fatCopy1Sectors[other] || sector == volume.fatCopy2Sectors[other])
          return Status::Refused(E_BAD_ARCHIVE, "FAT parts share a sector");
      }
    }
  }
  // writeBackFat overwrites every FAT copy, so a copy inside a live file or directory would
  // destroy part of it.
  PickedSectors inUse;
  MarkLiveChains(volume, inUse);
  for (uint32_t part = 0; part < volume.fatSectorCount; ++part)
    for (uint32_t sector : {volume.fatCopy1Sectors[part], volume.fatCopy2Sectors[part]})
      if (sector < kMaxSectors && inUse.Contains(sector))
        return Status::Refused(E_BAD_ARCHIVE, "FAT copy inside a live chain");
  return Status::Success();
}

Status writeData(Volume& volume, const uint8_t* bytes, uint32_t length, uint32_t* firstSector) {
  *firstSector = 0;
  // Rounds up: 2500 bytes need (2500 + 1023) / 1024 = 3 sectors. Length 0 needs none, and the
  // first sector stays 0.
  uint32_t needed = (length + kSectorSize - 1) / kSectorSize;
  PickedSectors picked;
  // This loop only chooses. Neither FAT nor image changes until enough sectors are found, so
  // running out of space leaves the volume as it was. With 10 needed and runs of 6 and 5, it takes
  // the 6 and then the first 4 of the 5.
  while (needed > 0) {
    Run run = ChooseRun(volume, picked, kDataArea, needed);
    // Low sectors are used only when nothing is left from kDataArea upwards.
    if (run.length == 0) run = ChooseRun(volume, picked, 1, needed);
    if (run.length == 0) return Status::Message(kNoSpace);
    uint32_t take = run.length < needed ? run.length : needed;
    // The FAT still shows these sectors as free; the marks keep ChooseRun from offering them
    // again.
    for (uint32_t s = run.start; s < run.start + take; ++s) picked.Add(s);
    needed -= take;
  }
  // The picked sectors in increasing order, each linked to the next; the data
  // goes out one run of consecutive sectors at a time.
  uint32_t limit = SectorLimit(volume);
  uint32_t written = 0;
  uint32_t previous = 0;
  for (uint32_t s = 1; s < limit && written < length;) {
    if (!picked.Contains(s)) {
      ++s;
      continue;
    }
    uint32_t run = s;
    // The last condition stops the run when the data is used up, and the subtraction for the next
    // piece relies on it.
    while (s < limit && picked.Contains(s) && written + (s - run) * kSectorSize < length) {
      uint32_t from = written + (s - run) * kSectorSize;
      uint32_t piece = length - from < kSectorSize ? length - from : kSectorSize;
      if (previous == 0)
        *firstSector = s;
      else
        SetFatEntry(volume, previous, static_cast<uint16_t>(kContinuesTo | s));
      // Each sector is entered as the last one with its byte count, and the next sector then
      // replaces that with a link. For 2500 bytes the third sector keeps its count of 2500 - 2048
      // = 452.
      SetFatEntry(volume, s, static_cast<uint16_t>(FatEntry::kInUse | piece));
      previous = s++;
    }
    uint32_t bytesInRun = (s - run) * kSectorSize;
    // The sectors of the final run can hold more than is left: three sectors are 3072 bytes, cut
    // to 2500 here so that the copy does not read past the caller's buffer.
    if (bytesInRun > length - written) bytesInRun = length - written;
    // With a writer set, the image memory is not written here, and the offset passed on is the
    // run's byte position in the image. The FAT entries of the run are already made when the
    // writer is called.
    if (volume.dataWriter != nullptr) {
      Status stored = volume.dataWriter(volume.dataWriterContext, run * kSectorSize, bytes + written, bytesInRun);
      if (stored.failed()) return stored;
    } else {
      memcpy(SectorAt(volume, run), bytes + written, bytesInRun);
    }
    written += bytesInRun;
  }
  return Status::Success();
}

Status writeDirectory(Volume& volume, uint32_t number, uint32_t parent, const char* name, size_t length, bool strip,
                      uint32_t dateTime) {
  // Tested before anything is changed, since the descriptor is used further down without a null
  // test.
  if (DirTableSectorOf(volume) >= volume.sectorCount) return Status::Refused(E_BAD_ARCHIVE, kTableOutsideImage);
  uint32_t limit = SectorLimit(volume);
  // Directories take the lowest free sector, whereas file data starts looking at kDataArea. Sector
  // 0 is the boot sector and is left out.
  uint32_t sector = 1;
  while (sector < limit && !IsFreeForUse(volume, sector)) ++sector;
  if (sector >= limit) return Status::Message(kNoSpace);

  uint8_t* header = SectorAt(volume, sector);
  // The whole sector is cleared, not just the header, so that the slots behind it read as free.
  memset(header, 0, kSectorSize);
  header[DirHeader::kMark] = DirHeader::kMarkValue;
  PutU32(header + DirHeader::kDateTime, dateTime);
  header[DirHeader::kParentDir] = static_cast<uint8_t>(parent);
  PutDirName(header, name, length, strip);
  // A new directory is one full sector long; FindFreeSlot extends the chain when its slots run
  // out.
  SetFatEntry(volume, sector, FatEntry::kFullLastSector);

  uint8_t* descriptor = DescriptorOf(volume, number);
  // The check byte is the XOR of the leading name bytes as stored in the header, so the name must
  // be in place first. The bytes 0x41, 0x42 and 0x43 alone would give 0x40.
  uint8_t nameCheck = 0;
  for (uint32_t i = 0; i < DirHeader::kNameCheckLength; ++i) nameCheck ^= header[DirHeader::kDirName + i];
  // Existence is recorded twice, in this byte and in a bit of the first-sector word. Both must
  // change together, since openVolume refuses descriptors whose bits disagree.
  descriptor[DirDescriptor::kExists] = DirDescriptor::kExistsMark;
  descriptor[DirDescriptor::kNameCheck] = nameCheck;
  PutU16(descriptor + DirDescriptor::kFirstSector, static_cast<uint16_t>(DirDescriptor::kExistsBit | sector));
  return Status::Success();
}

Status createDirectory(DirNode& parent, const char* name, size_t length, const char* createdName,
                       size_t createdLength, bool strip, uint32_t dateTime, DirNode** out) {
  *out = nullptr;
  // A group is virtual and has no directory number that a new directory could name as its parent.
  if (parent.isGroup) return Status::Message(kInvalidTarget);
  Volume& volume = *parent.volume;
  uint32_t number = 0;
  if (!LowestFreeNumber(volume, &number)) return Status::Message(kTooManyDirectories);
  // Under a virtual parent the directory names its own number as parent, which makes it top-level.
  uint32_t parentNumber = parent.inImage ? static_cast<uint32_t>(parent.dirNumber) : number;
  Status written = writeDirectory(volume, number, parentNumber, name, length, strip, dateTime);
  if (written.failed()) return written;
  return NodeForNewDirectory(volume, number, createdName, createdLength, out);
}

// Creates the directory at the number the node already has, where createDirectory picks the lowest
// free one. The node itself is updated, so no new one is made.
Status createDirectoryAt(DirNode& node, const char* name, size_t length, const char* createdName,
                         size_t createdLength, uint32_t dateTime) {
  // Files and virtual nodes carry -1 and have no descriptor to fill.
  if (node.dirNumber < 0) return Status::Message(legacy_text::kNotADirectoryNode);
  Volume& volume = *node.volume;
  uint32_t number = static_cast<uint32_t>(node.dirNumber);
  if (DirDescriptor::Exists(DescriptorOf(volume, number))) return Status::Message(legacy_text::kDirectoryExists);
  if (node.createdName.Length() != 0) return Status::Message(legacy_text::kCreatedNameTwice);
  // The number is passed as its own parent too, so the directory becomes top-level.
  Status status = writeDirectory(volume, number, number, name, length, false, dateTime);
  if (status.ok()) status = setDirectory(node, number);
  if (status.ok()) status = StoreCreatedName(node, createdName, createdLength);
  return status;
}

Status createFile(DirNode& directory, const char* hostName, size_t length, const uint8_t* bytes, uint32_t size,
                  uint32_t dateTime, const FileNamingMode& naming) {
  if (!directory.inImage || !directory.isDirectory) return Status::Message(kCannotCreateFile);
  Volume& volume = *directory.volume;
  uint32_t firstSector = 0;
  // An empty file gets no chain and keeps first sector 0; OpenFileData goes by the data length and
  // does not look at that sector.
  if (size != 0) {
    Status written = writeData(volume, bytes, size, &firstSector);
    if (written.failed()) return written;
  }

  // Built aside and copied into the slot at the end, so a failed slot search leaves no partial
  // entry. The host name is parsed after the defaults are set, so whatever fields it fills replace
  // them.
  uint8_t entry[kRecordSize] = {};
  entry[FileEntry::kStatus] = FileEntry::kNewFileStatus;
  PutU32(entry + FileEntry::kDateTime, dateTime);
  entry[FileEntry::kFileType] = 3;
  // This field has 16 bits and keeps only the low part of the size: 70000 is stored as 4464. The
  // full size goes into kDataLength.
  PutU16(entry + FileEntry::kLen, static_cast<uint16_t>(size));
  PutU16(entry + FileEntry::kStart, 0x8000);
  PutU16(entry + FileEntry::kVars, 0x8000);
  PutU16(entry + FileEntry::kBody, 0);
  PutU32(entry + FileEntry::kDataLength, size);
  entry[FileEntry::kFlag] = 0xFF;
  entry[FileEntry::kAttr] = 0;
  PutU16(entry + FileEntry::kFirstSector, static_cast<uint16_t>(firstSector));
  (void)ParseFileHostName(hostName, length, entry, naming);

  uint8_t* slot = nullptr;
  // Runs after the data is placed, so a directory that has to grow takes its new sector from what
  // the file left free.
  Status found = FindFreeSlot(directory, &slot);
  if (found.failed()) return found;
  memcpy(slot, entry, kRecordSize);
  return Status::Success();
}

Status deleteEntry(DirNode& node) {
  // Deleting twice is a success and changes nothing, which keeps FreeChain from meeting a chain
  // that is already free.
  if (isDeleted(node)) return Status::Success();
  if (!node.inImage) {
    if (!node.isGroup) return Status::Message(kCannotDeleteEntry);
    // A group has nothing in the image, so its deletion is only a flag on the node. The root, the
    // other virtual node, is refused above.
    node.virtualDeleted = true;
    return Status::Success();
  }
  Volume& volume = *node.volume;
  if (node.isDirectory) {
    uint32_t number = static_cast<uint32_t>(node.dirNumber);
    uint8_t* descriptor = DescriptorOf(volume, number);
    // Read before the descriptor changes, because the first sector is still needed to free the
    // chain.
    uint16_t word = GetU16(descriptor + DirDescriptor::kFirstSector);
    // Must come before setDirectory below, which leaves dirHeader null for a missing directory;
    // the parent number is read through that pointer.
    if (node.dirHeader != nullptr) ReattachSubdirectories(volume, node);
    descriptor[DirDescriptor::kExists] = 0;
    PutU16(descriptor + DirDescriptor::kFirstSector, static_cast<uint16_t>(word & ~DirDescriptor::kExistsBit));
    Status freed = FreeChain(volume, word & kSectorMask);
    // Runs even when freeing failed, because the descriptor already says that the directory is
    // gone and the node has to agree. The failure to free is the one reported first.
    Status reset = setDirectory(node, number);
    return freed.failed() ? freed : reset;
  }
  // Only the status bits change. The first sector and the length stay in the entry, so the lenient
  // walk can still find the data.
  node.fileEntry[FileEntry::kStatus] &= static_cast<uint8_t>(~FileEntry::kDeletedClear);
  // An empty file has no chain, and FreeChain would refuse its sector 0.
  if (GetU32(node.fileEntry + FileEntry::kDataLength) == 0) return Status::Success();
  return FreeChain(volume, GetU16(node.fileEntry + FileEntry::kFirstSector) & kSectorMask);
}

Status deleteTree(DirNode& node) {
  if (!node.isDirectory) return Status::Message(kCannotDeleteDir);
  if (isDeleted(node)) return Status::Success();
  // Children go before the directory itself, and the first failure stops the walk with this
  // directory still in place. In Plain view subdirectories are not among the children, so they
  // survive and deleteEntry gives them a new parent.
  for (uint32_t i = 0; i < node.children.Count(); ++i) {
    DirNode& child = *node.children.At(i);
    Status deleted = child.isDirectory ? deleteTree(child) : deleteEntry(child);
    if (deleted.failed()) return deleted;
  }
  return deleteEntry(node);
}

}  // namespace bsdos
