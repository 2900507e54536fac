// Changing a BS-DOS image in memory: allocating sectors and writing file data,
// creating directories and file entries, deleting entries and whole trees.
// Everything goes into the image buffer and the volume's working FAT; the
// caller writes the FAT back (writeBackFat) and saves the buffer only when
// every step of its operation succeeded, so a failure here leaves nothing to
// undo. The volume must be open over a writable buffer, with its view built.
//
// System sectors (sector 0, both FAT copies, the directory table) are never
// handed out, even where the FAT marks them free.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bsdos/view.h"
#include "common/naming.h"
#include "common/status.h"

namespace bsdos {

// Sector 0, a sector of either FAT copy, or the directory table.
bool IsSystemSector(const Volume& volume, uint32_t sector);

// Refuses (13) an image that cannot be written back whole: a FAT part in
// sector 0 or on the directory table, two different FAT parts in one sector,
// or a FAT part in a sector that an existing directory or a live file holds,
// would let the FAT write-back overwrite the boot sector, the directories,
// files or the FAT itself. Only the parts the FAT has count. Call it before
// changing anything; the directory table must lie in the image.
Status CheckWritable(const Volume& volume);

// Allocates ceil(length / 1024) sectors (best fit among the free runs from
// sector 128, sectors 1..127 only when nothing is free above; never the
// sector of the FAT's last entry, nor one beyond the FAT) and writes the
// data into them in increasing sector order, linking them in the FAT; the last
// sector's entry holds the bytes used in it. `length` must not be 0. Fails
// with the shown message "Not enough space in image".
Status writeData(Volume& volume, const uint8_t* bytes, uint32_t length, uint32_t* firstSector);

// Makes directory `number` with its header in the lowest free sector from 1
// up: parent `parent`, created at `dateTime` (MS-DOS, local), named by the host
// text (escapes decoded; with `strip` a Plain-view " NNN " prefix dropped).
Status writeDirectory(Volume& volume, uint32_t number, uint32_t parent, const char* name, size_t length, bool strip,
                      uint32_t dateTime);

// A new directory under `parent` with the lowest free number: top-level when
// `parent` is not a directory of the image. Its node (the Plain view's slot, or
// a new node that the caller inserts into the view) remembers `createdName`.
// Refused inside a "CYCLE" group ("Invalid target directory") and when all 256
// numbers are taken ("Too many directories").
Status createDirectory(DirNode& parent, const char* name, size_t length, const char* createdName,
                       size_t createdLength, bool strip, uint32_t dateTime, DirNode** out);

// Makes the missing directory of a Plain-view slot, top-level, with that number.
Status createDirectoryAt(DirNode& node, const char* name, size_t length, const char* createdName,
                         size_t createdLength, uint32_t dateTime);

// A new file entry in `directory`, named and parameterised by its host name
// (parsed under `naming`), with `size` bytes of data and `dateTime`. It takes the
// first free slot of the directory, which grows by a sector when it is full.
// The view is not changed: the file gets no node.
Status createFile(DirNode& directory, const char* hostName, size_t length, const uint8_t* bytes, uint32_t size,
                  uint32_t dateTime, const FileNamingMode& naming);

// Marks a file or directory deleted and frees its sectors (their FAT entries
// keep their links, so a deleted file stays readable until they are reused).
// A directory's subdirectories that name it as their parent are re-attached
// to its own parent (or become top-level), so that no later directory of that
// number adopts them. Freeing stops with 13 at a FAT entry that is free or no
// link, so a damaged chain never frees what belongs to another file. A "CYCLE"
// group is only marked; the root cannot be deleted ("Cannot delete this entry").
Status deleteEntry(DirNode& node);

// Deletes a directory or group with everything the view shows in it, children
// first ("Cannot delete dir" for a file node).
Status deleteTree(DirNode& node);

}  // namespace bsdos
