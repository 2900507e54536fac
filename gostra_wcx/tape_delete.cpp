#include "gostra_wcx/tape_delete.h"

#include <cstring>

#include "common/string.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"

Status DeleteNames::Load(const char* list) {
  for (const char* name = list; *name != 0;) {
    size_t length = strlen(name);
    // A name longer than any listed name can match nothing.
    if (length <= kMaxListedName) {
      uint32_t earlier = 0;
      Status added = names_.Add(0, reinterpret_cast<const uint8_t*>(name), static_cast<uint32_t>(length), &earlier);
      if (added.failed()) return added;
    }
    name += length + 1;
  }
  return Status::Success();
}

bool DeleteNames::Contains(const char* name, uint32_t length) const {
  return names_.Contains(0, reinterpret_cast<const uint8_t*>(name), length);
}

Status keepEntries(const TapeModel& model, const uint8_t* image, uint64_t size, const DeleteNames& names,
                   KeptRunSink sink, void* context) {
  String name;
  uint64_t runStart = 0, runLength = 0;
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    const TapeEntry& entry = *model.entries.At(i);
    Status named = entryName(model, entry, true, name);
    if (named.failed()) return named;
    // An entry's blocks follow each other: its header block, then its data block.
    const uint8_t* first = (entry.headerBlock != nullptr ? entry.headerBlock : entry.dataBlock) - tape::kLengthWordSize;
    uint64_t start = static_cast<uint64_t>(first - image);
    if (start + entry.packedSize > size) return ShownWithCode(kTapeCorrupted, E_BAD_ARCHIVE);
    if (names.Contains(name.Data(), name.Length())) {
      if (runLength != 0) {
        Status kept = sink(context, image + runStart, runLength);
        if (kept.failed()) return kept;
      }
      runLength = 0;
      continue;
    }
    if (runLength == 0) runStart = start;
    runLength += entry.packedSize;
  }
  if (runLength == 0) return Status::Success();
  return sink(context, image + runStart, runLength);
}
