// TZX tapes come from anywhere: the walk must stay inside the file whatever its
// blocks say, list only what lies inside, and deleting and appending must
// leave a tape that is as whole as it was. Input: one byte of options, one
// byte that picks the entries to delete, then the blocks, which follow a TZX
// file header; the tape is copied to a heap block of exactly its size, so that
// a read past its end is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"
#include "gostra_wcx/tzx_format.h"

using namespace gostra;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

using Range = std::pair<uint64_t, uint64_t>;  // start, end in the image

// An entry's blocks, header first, each from its ID to its last byte.
std::vector<Range> BlocksOf(const TapeEntry& e, const uint8_t* image) {
  std::vector<Range> blocks;
  if (e.headerBlock) {
    uint64_t flag = e.headerBlock - image;
    blocks.push_back({flag - e.headerPrefix, flag + gostra::kHeaderBlockLength});
  }
  if (e.dataBlock) {
    uint64_t flag = e.dataBlock - image;
    blocks.push_back({flag - e.dataPrefix, flag + e.dataBlockLength});
  }
  return blocks;
}

// Every block inside the file, after its header, in order and apart; the
// sizes reported agree with the blocks.
void CheckEntries(const TapeModel& model, const uint8_t* image, size_t size) {
  uint64_t end = tzx::kFileHeaderSize;
  String name;
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    const TapeEntry& e = *model.entries.At(i);
    Check(e.index == i && e.hasHeader != e.headerless);
    uint64_t packed = 0;
    for (const Range& block : BlocksOf(e, image)) {
      Check(block.first >= end && block.second <= size);
      end = block.second;
      packed += block.second - block.first;
    }
    Check(e.packedSize == packed);
    Check(!e.dataBlock || e.dataComplete == (e.dataBlockLength >= 2));
    uint32_t body = e.payloadLength() + e.trailerLength;
    if (e.inParvelForm)
      Check(e.unpackedSize == e.payloadLength());
    else if (e.writeHobetaHeader)
      Check(e.unpackedSize == trdos::HobetaHeader::kSize + body + e.hobetaPadding);
    else
      Check(e.unpackedSize == body);
    Check(entryName(model, e, true, name).ok() && name.Length() <= kMaxListedName);
  }
}

Status Collect(void* context, const uint8_t* bytes, uint64_t length) {
  auto& kept = *static_cast<std::vector<uint8_t>*>(context);
  kept.insert(kept.end(), bytes, bytes + length);
  return Status::Success();
}

// Deleting the picked entries keeps every other byte, or is refused for what
// the tape holds; a whole tape stays whole.
void CheckDelete(const TapeModel& listed, const std::vector<uint8_t>& image, uint8_t pick, bool whole) {
  TapeModel outlined;
  outlined.config = listed.config;
  Status outline = OutlineTape(outlined, image.data(), image.size());
  TapeBlockReader reader(image.data(), image.size());
  TapeBlock block;
  Status status;
  while (reader.Next(block, status)) {
  }
  // The walk is the listing's, which succeeded: only what deleting asks more
  // can refuse it.
  if (outline.failed()) {
    Check((!whole && outline.hostCode == E_BAD_ARCHIVE) ||
          (whole && reader.sawPositionDependent() && outline.hostCode == E_NOT_SUPPORTED));
    return;
  }
  Check(whole && !reader.sawPositionDependent());
  std::string names;
  std::vector<Range> cut;
  String name;
  for (uint32_t i = 0; i < listed.entries.Count(); ++i) {
    if (!((pick >> (i % 8)) & 1)) continue;
    const TapeEntry& e = *listed.entries.At(i);
    Check(entryName(listed, e, true, name).ok());
    names.append(name.Data(), name.Length()).push_back('\0');
    for (const Range& range : BlocksOf(e, image.data())) cut.push_back(range);
  }
  names.push_back('\0');
  DeleteNames toDelete;
  Check(toDelete.Load(names.c_str()).ok());
  std::vector<uint8_t> kept;
  Check(KeepEntries(outlined, image.data(), image.size(), toDelete, Collect, &kept).ok());
  std::sort(cut.begin(), cut.end());
  std::vector<uint8_t> expected;
  uint64_t from = 0;
  for (const Range& range : cut) {
    expected.insert(expected.end(), image.begin() + from, image.begin() + range.first);
    from = range.second;
  }
  expected.insert(expected.end(), image.begin() + from, image.end());
  Check(kept == expected);
  Check(tzx::checkStructure(kept.data(), kept.size()));
}

// A file appended to a whole tape lists as its last entry.
void CheckAppend(const std::vector<uint8_t>& image, bool whole, bool listed, const GostraConfig& config) {
  TapeAppend append(image.size());
  Status started = append.Start("fuzz.tzx", image.data(), image.size());
  Check(started.ok() == whole);
  if (!whole) return;
  Check(append.Form() == TapeForm::Tzx);
  const uint8_t file[] = {1, 2, 3, 4, 5};
  Check(append.TakeFile().ok() && append.AddFile("F.C", 3, file, sizeof file, 0, config).ok());
  std::vector<uint8_t> longer(image);
  longer.insert(longer.end(), append.Data(), append.Data() + append.Size());
  Check(tzx::checkStructure(longer.data(), longer.size()));
  if (!listed) return;
  TapeModel model;
  model.config = config;
  Check(parseImage(model, longer.data(), longer.size()).ok());
  const TapeEntry& last = *model.entries.At(model.entries.Count() - 1);
  Check(last.hasHeader && last.payloadLength() == sizeof file && memcmp(last.payload(), file, sizeof file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t options = data[0], pick = data[1];
  std::vector<uint8_t> image(tzx::kFileHeaderSize);
  tzx::BuildFileHeader(image.data());
  image.insert(image.end(), data + 2, data + size);
  image.shrink_to_fit();

  GostraConfig config = GostraDefaults();
  config.parvelCompatible = (options & 1) != 0;
  config.numbering = (options >> 1) % 3;
  config.extractHobeta = (options & 8) != 0;
  TapeModel model;
  model.config = config;
  model.dosTime = 0x58A36C2Du;
  Status parsed = parseImage(model, image.data(), image.size());
  bool whole = tzx::checkStructure(image.data(), image.size());
  if (parsed.failed()) {
    // Only the tape blocks themselves break a TZX tape; a broken block
    // structure ends the listing instead.
    Check(parsed.hostCode == E_BAD_ARCHIVE || parsed.hostCode == E_BAD_DATA ||
          strcmp(parsed.text(), kTooManyTapeEntries) == 0);
  } else {
    Check(model.form == TapeForm::Tzx);
    CheckEntries(model, image.data(), image.size());
    if (checkNames(model).ok()) CheckDelete(model, image, pick, whole);
  }
  CheckAppend(image, whole, parsed.ok(), config);
  return 0;
}
