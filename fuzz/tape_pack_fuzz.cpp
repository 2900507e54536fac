// Files given to packing come from anywhere: whatever their bytes and names,
// converting them must stay inside the file, and the blocks made of them must
// be sound tape blocks that give back the payload. Input: one byte of options,
// one byte n, n bytes of a file name, then the file. Each input is packed as a
// hobeta file ("X.$" and a type) and under its own name (a Parvel-form name, a
// TR-DOS name, a headerless one), from a heap block of exactly its size.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "gostra_wcx/tape_model.h"
#include "gostra_wcx/tape_pack.h"

using namespace gostra;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void PackOne(const std::string& name, const std::vector<uint8_t>& file, uint64_t creation, const GostraConfig& config) {
  // A copy of exactly the file's size, so that a read past its end is caught.
  uint8_t* exact = new uint8_t[file.size() + 1];
  if (!file.empty()) memcpy(exact, file.data(), file.size());
  uint32_t size = static_cast<uint32_t>(file.size());

  PackedSource source;
  Status converted = ConvertSource(name.data(), name.size(), exact, size, creation, config, source);
  if (converted.ok()) Check(uint64_t{source.payloadOffset} + source.payloadLength <= size);

  TapeAppend append(1000);
  Status added = append.AddFile(name.data(), name.size(), exact, size, creation, config);
  Check(added.flags == converted.flags && added.hostCode == converted.hostCode);
  if (added.failed()) {
    Check(append.Size() == 0);  // a refused file adds nothing
  } else {
    // One entry: the header (when there is one) and a data block with flag
    // 0xFF, right checksums, and the payload of the file.
    TapeModel model;
    Check(parseImage(model, append.Data(), append.Size()).ok());
    Check(model.entries.Count() == 1);
    const TapeEntry& entry = *model.entries.At(0);
    Check(entry.hasHeader == source.hasHeader && entry.dataComplete && entry.dataBlock[0] == gostra::kDataFlag);
    if (entry.hasHeader) Check(memcmp(entry.header(), source.header, gostra::TapeHeader::kSize) == 0);
    Check(entry.payloadLength() == source.payloadLength);
    Check(memcmp(entry.payload(), exact + source.payloadOffset, source.payloadLength) == 0);
    uint8_t sum = 0;
    for (uint32_t k = 0; k < entry.dataBlockLength; ++k) sum ^= entry.dataBlock[k];
    Check(sum == 0);
  }
  delete[] exact;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t options = data[0];
  size_t nameLength = data[1];
  if (size < 2 + nameLength) return 0;
  // Names come from NUL-terminated lists: no NUL inside.
  std::string name;
  for (size_t k = 0; k < nameLength; ++k) name.push_back(data[2 + k] == 0 ? '0' : static_cast<char>(data[2 + k]));
  std::vector<uint8_t> file(data + 2 + nameLength, data + size);

  GostraConfig config = GostraDefaults();
  config.smartLength = (options & 1) != 0;
  config.detectHobeta = (options & 2) == 0;
  config.numbering = (options >> 2) % 3;
  // A creation time that is a stamp, the headerless marker, or nothing.
  uint64_t creation = 0;
  if (options & 0x10) creation = trdos::encodeStamp(file.size() >= 4 ? GetU32(file.data()) : 0);
  if (options & 0x20) creation = trdos::kHeaderlessMarker;

  static const char kTypes[] = {'B', 'C', 'b', '#', 'X'};
  PackOne(std::string("X.$") + kTypes[(options >> 6) % 5], file, creation, config);
  PackOne(name, file, creation, config);
  return 0;
}
