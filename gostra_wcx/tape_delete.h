// Deleting entries from a tape image: every byte of the image but the blocks of
// the entries to delete, in image order, makes the new image. In a TAP file
// that is the blocks of the entries kept; a TZX file also keeps its file header
// and every block that is not a data block (pauses, texts, archive info).
#pragma once
#include <cstdint>

#include "common/counting_set.h"
#include "common/status.h"
#include "gostra_wcx/tape_model.h"

namespace gostra {

// The names of a delete list (NUL-terminated names ended by an empty one), so
// that each entry's listed name is looked up in constant time rather than
// compared with every name of the list.
class DeleteNames {
 public:
  Status Load(const char* list);
  // Exact, case-sensitive comparison of the bytes.
  bool Contains(const char* name, uint32_t length) const;

 private:
  CountingSet names_;
};

extern const char kCannotDeleteWithJumps[];  // "Cannot delete from a TZX tape with jumps, ..."

// Receives one run of kept bytes, straight from the image; a failure ends the walk.
using KeptRunSink = Status (*)(void* context, const uint8_t* bytes, uint64_t length);

// What a deletion must know of a tape before it walks it, without keeping its
// entries: their number (`outlinedCount`) and the headerless counts that names
// are formed with, after the checks that opening it for listing makes, with
// the same failures: a broken block structure (13, 12), more than 100,000
// entries, more than 256 with numbered TR-DOS names. Needs `config`. A TZX
// file is refused as well when its blocks do not end exactly at its end (13,
// "TAP image is corrupted and cannot be modified.") and when it holds a jump,
// a loop, a call sequence or a selection, whose distances to other blocks a
// deletion would change (24, kCannotDeleteWithJumps).
Status OutlineTape(TapeModel& model, const uint8_t* image, uint64_t size);

// Walks the entries of an outlined tape in order, naming each as listing would
// (duplicate suffix included), and hands every run of bytes between the blocks
// of dropped entries to `sink`: an entry is dropped, its header block and its
// data block, when its listed name is in `names`. An entry whose
// name cannot be formed fails as listing it would; an entry whose last block
// runs past the end of the image fails with 13 and "TAP image is corrupted and
// cannot be modified.", whether or not it is to be deleted. A block of length 1
// (a flag and nothing else) is a complete block and is kept like any other.
Status KeepEntries(const TapeModel& model, const uint8_t* image, uint64_t size, const DeleteNames& names,
                   KeptRunSink sink, void* context);

}  // namespace gostra
