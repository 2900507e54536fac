#include "gostra_wcx/tape_delete.h"

#include <cstring>

#include "common/string.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"

Status DeleteNames::Load(const char* list) {
  uint32_t count = 0;
  for (const char* name = list; *name != 0; name += strlen(name) + 1) ++count;
  Status reserved = names_.Reserve(count);
  if (reserved.failed()) return reserved;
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

Status outlineTape(TapeModel& model, const uint8_t* image, uint64_t size) {
  TapeBlockWalk walk(image, size);
  TapeEntry entry;
  Status status;
  uint32_t count = 0, headerless = 0;
  while (walk.Next(entry = TapeEntry(), status)) {
    if (count >= kMaxTapeEntries) return Status::Message(kTooManyTapeEntries);
    ++count;
    if (entry.headerBlock == nullptr) ++headerless;
  }
  if (status.failed()) return status;
  model.outlinedCount = count;
  model.headerlessCount = headerless;
  model.headerlessDigits = decimalDigits(headerless);
  return checkNumbering(model.config, count);
}

namespace {

// The runs of kept entries, joined while they are adjacent.
class KeptRuns {
 public:
  KeptRuns(const uint8_t* image, KeptRunSink sink, void* context) : image_(image), sink_(sink), context_(context) {}
  void Keep(uint64_t start, uint64_t length) {
    if (length_ == 0) start_ = start;
    length_ += length;
  }
  Status Flush() {
    if (length_ == 0) return Status::Success();
    uint64_t length = length_;
    length_ = 0;
    return sink_(context_, image_ + start_, length);
  }

 private:
  const uint8_t* image_;
  KeptRunSink sink_;
  void* context_;
  uint64_t start_ = 0, length_ = 0;
};

}  // namespace

Status keepEntries(const TapeModel& model, const uint8_t* image, uint64_t size, const DeleteNames& names,
                   KeptRunSink sink, void* context) {
  // One pass names every entry: its plain name gives its duplicate count (as
  // opening it for listing counts them), which gives its listed name.
  CountingSet seen;
  Status result = seen.Reserve(model.outlinedCount);
  if (result.failed()) return result;
  KeptRuns runs(image, sink, context);
  TapeBlockWalk walk(image, size);
  TapeEntry entry;
  String name;
  uint8_t key[kMaxListedName];
  uint32_t index = 0, headerless = 0;
  while (walk.Next(entry = TapeEntry(), result)) {
    entry.index = index++;
    if (entry.headerBlock == nullptr) entry.headerlessNumber = ++headerless;
    deriveEntry(entry, model);
    result = entryName(model, entry, false, name);
    if (result.ok()) result = seen.Add(0, key, duplicateKey(name, key), &entry.duplicateCount);
    if (result.ok()) result = addDuplicateSuffix(entry, name);
    if (result.failed()) return result;
    // An entry's blocks follow each other: its header block, then its data block.
    const uint8_t* first = (entry.headerBlock != nullptr ? entry.headerBlock : entry.dataBlock) - tape::kLengthWordSize;
    uint64_t start = static_cast<uint64_t>(first - image);
    if (start + entry.packedSize > size) return ShownWithCode(kTapeCorrupted, E_BAD_ARCHIVE);
    if (names.Contains(name.Data(), name.Length())) {
      result = runs.Flush();
      if (result.failed()) return result;
    } else {
      runs.Keep(start, entry.packedSize);
    }
  }
  // The tape was outlined, so its blocks are sound here.
  if (result.failed()) return result;
  return runs.Flush();
}
