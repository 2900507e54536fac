#include "gostra_wcx/tape_delete.h"

#include <cstring>

#include "common/string.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"

namespace gostra {

const char kCannotDeleteWithJumps[] = "Cannot delete from a TZX tape with jumps, loops, calls or selections";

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

Status OutlineTape(TapeModel& model, const uint8_t* image, uint64_t size) {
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
  model.form = walk.reader().form();
  model.outlinedCount = count;
  model.headerlessCount = headerless;
  model.headerlessDigits = DecimalDigits(headerless);
  Status numbered = CheckNumbering(model.config, count);
  if (numbered.failed()) return numbered;
  if (walk.reader().stoppedEarly())
    return Status::Message(kTapeCorrupted).WithCode(E_BAD_ARCHIVE).Because("TZX block cut short or of no known kind");
  if (walk.reader().sawPositionDependent()) return Status::Message(kCannotDeleteWithJumps).WithCode(E_NOT_SUPPORTED);
  return Status::Success();
}

namespace {

// The image without the blocks cut from it, in runs as long as they can be.
class KeptRuns {
 public:
  KeptRuns(const uint8_t* image, KeptRunSink sink, void* context) : image_(image), sink_(sink), context_(context) {}
  // Blocks are cut in image order.
  Status Cut(uint64_t start, uint64_t length) {
    Status result = Keep(start);
    kept_ = start + length;
    return result;
  }
  Status Finish(uint64_t size) { return Keep(size); }

 private:
  // Everything from the end of the last cut up to `end`.
  Status Keep(uint64_t end) {
    if (end <= kept_) return Status::Success();
    return sink_(context_, image_ + kept_, end - kept_);
  }

  const uint8_t* image_;
  KeptRunSink sink_;
  void* context_;
  uint64_t kept_ = 0;
};

uint64_t OffsetOf(const uint8_t* image, const uint8_t* at) { return static_cast<uint64_t>(at - image); }

}  // namespace

Status KeepEntries(const TapeModel& model, const uint8_t* image, uint64_t size, const DeleteNames& names,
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
    DeriveEntry(entry, model);
    result = entryName(model, entry, false, name);
    if (result.ok()) result = seen.Add(0, key, DuplicateKey(name, key), &entry.duplicateCount);
    if (result.ok()) result = AddDuplicateSuffix(entry, name);
    if (result.failed()) return result;
    // A TAP tape whose last block runs past its end (a TZX tape's walk stops
    // before such a block, and outlining refuses it).
    if (entry.dataBlock != nullptr && OffsetOf(image, entry.dataBlock) + entry.dataBlockLength > size)
      return Status::Message(kTapeCorrupted).WithCode(E_BAD_ARCHIVE).Because("last data block cut short");
    if (!names.Contains(name.Data(), name.Length())) continue;
    // Its header block, then its data block, each with what precedes its flag.
    if (entry.headerBlock != nullptr)
      result = runs.Cut(OffsetOf(image, entry.headerBlock) - entry.headerPrefix,
                        entry.headerPrefix + kHeaderBlockLength);
    if (result.ok() && entry.dataBlock != nullptr)
      result = runs.Cut(OffsetOf(image, entry.dataBlock) - entry.dataPrefix, entry.dataPrefix + entry.dataBlockLength);
    if (result.failed()) return result;
  }
  // The tape was outlined, so its blocks are sound here.
  if (result.failed()) return result;
  return runs.Finish(size);
}

}  // namespace gostra
