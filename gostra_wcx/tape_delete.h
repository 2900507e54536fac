// Deleting entries from a tape image: the blocks of every entry that is kept,
// byte for byte and in image order, make the new image.
#pragma once
#include <cstdint>

#include "common/counting_set.h"
#include "common/status.h"
#include "gostra_wcx/tape_model.h"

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

// Receives one run of kept bytes, straight from the image; a failure ends the walk.
using KeptRunSink = Status (*)(void* context, const uint8_t* bytes, uint64_t length);

// What a deletion must know of a tape before it walks it, without keeping its
// entries: their number (`outlinedCount`) and the headerless counts that names
// are formed with, after the checks that opening it for listing makes, with
// the same failures: a broken block structure (13, 12), more than 100,000
// entries, more than 256 with numbered TR-DOS names. Needs `config`.
Status outlineTape(TapeModel& model, const uint8_t* image, uint64_t size);

// Walks the entries of an outlined tape in order, naming each as listing would
// (duplicate suffix included), and hands every run of adjacent kept entries to
// `sink`: an entry is dropped when its listed name is in `names`. An entry whose
// name cannot be formed fails as listing it would; an entry whose last block
// runs past the end of the image fails with 13 and "TAP image is corrupted and
// cannot be modified.", whether or not it is to be deleted. A block of length 1
// (a flag and nothing else) is a complete block and is kept like any other.
Status keepEntries(const TapeModel& model, const uint8_t* image, uint64_t size, const DeleteNames& names,
                   KeptRunSink sink, void* context);
