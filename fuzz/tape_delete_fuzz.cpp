// Deleting names from tapes that come from anywhere: the walk must stay inside
// the image, refuse what listing refuses, and keep exactly the entries whose
// listed names were not given, byte for byte. Input: one byte of options, two
// bytes m (little-endian), m bytes of names (NUL-separated), one byte that
// picks listed names to delete as well, then the tape. (TZX tapes, whose
// deletion keeps more than the kept entries, have a fuzzer of their own.)
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_naming.h"

using namespace gostra;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

Status Collect(void* context, const uint8_t* bytes, uint64_t length) {
  auto& kept = *static_cast<std::vector<uint8_t>*>(context);
  kept.insert(kept.end(), bytes, bytes + length);
  return Status::Success();
}

bool Same(const Status& a, const Status& b) {
  return a.flags == b.flags && a.hostCode == b.hostCode && a.message == b.message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint8_t options = data[0];
  size_t namesLength = GetU16(data + 1);
  if (size < 4 + namesLength) return 0;
  std::string list(reinterpret_cast<const char*>(data + 3), namesLength);
  uint8_t pick = data[3 + namesLength];
  // The tape in a heap block of exactly its size, so that a read past it is caught.
  std::vector<uint8_t> image(data + 4 + namesLength, data + size);
  const uint8_t* bytes = image.empty() ? nullptr : image.data();
  if (TapeFormOf(bytes, image.size()) == TapeForm::Tzx) return 0;

  GostraConfig config = GostraDefaults();
  config.parvelCompatible = (options & 1) != 0;
  config.numbering = (options >> 1) % 3;
  config.extractHobeta = (options & 8) != 0;

  // Listing is the reference: what it refuses, outlining refuses the same way.
  TapeModel listed;
  listed.config = config;
  listed.dosTime = 0x58A36C2Du;
  Status listing = parseImage(listed, bytes, image.size());
  if (listing.ok()) listing = checkNames(listed);
  TapeModel outlined;
  outlined.config = config;
  outlined.dosTime = listed.dosTime;
  Status outline = OutlineTape(outlined, bytes, image.size());
  Check(Same(outline, listing));
  if (outline.failed()) return 0;

  // The names given, and the listed names of the entries picked by the bits of `pick`.
  std::vector<bool> deleted(listed.entries.Count(), false);
  std::string names = list;
  names.push_back('\0');
  String name;
  Status naming;
  for (uint32_t i = 0; i < listed.entries.Count() && naming.ok(); ++i) {
    naming = entryName(listed, *listed.entries.At(i), true, name);
    if (naming.ok() && ((pick >> (i % 8)) & 1)) names.append(name.Data(), name.Length()).push_back('\0');
  }
  names.push_back('\0');
  DeleteNames toDelete;
  Check(toDelete.Load(names.c_str()).ok());

  std::vector<uint8_t> kept;
  Status result = KeepEntries(outlined, bytes, image.size(), toDelete, Collect, &kept);
  if (naming.failed()) {
    Check(Same(result, naming));
    return 0;
  }
  // A last block that runs past the end refuses the whole deletion.
  const TapeEntry* last = listed.entries.Count() ? listed.entries.At(listed.entries.Count() - 1) : nullptr;
  if (last != nullptr && last->dataBlock != nullptr && last->dataBlock + last->dataBlockLength > bytes + image.size()) {
    Check(result.failed() && result.hostCode == E_BAD_ARCHIVE);
    return 0;
  }
  Check(result.ok());
  std::vector<uint8_t> expected;
  for (uint32_t i = 0; i < listed.entries.Count(); ++i) {
    const TapeEntry& entry = *listed.entries.At(i);
    Check(entryName(listed, entry, true, name).ok());
    if (toDelete.Contains(name.Data(), name.Length())) continue;
    const uint8_t* first = (entry.headerBlock ? entry.headerBlock : entry.dataBlock) - 2;
    expected.insert(expected.end(), first, first + entry.packedSize);
  }
  Check(kept == expected);
  return 0;
}
