// A tape packed from files gives them back: packed one after another into a
// new TAP or TZX tape, listed as the host lists it and extracted, every file
// the packing took is one entry, in order, with the header the packing gave
// it and exactly the bytes it was packed from; every entry has a name of its
// own; and the tape, packed into again, keeps every earlier entry as it was.
// Input: one byte of options, then files, each as one byte n, n bytes of its
// name, two bytes of length and that many bytes (cut at the input's end).
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "gostra_wcx/tape_model.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"

using namespace gostra;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct File {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<File> FilesOf(const uint8_t* data, size_t size) {
  std::vector<File> files;
  size_t at = 0;
  while (at < size && files.size() < 12) {
    size_t nameLength = data[at++];
    if (size - at < nameLength + 2) break;
    File file;
    // Names come from NUL-terminated lists: no NUL inside.
    for (size_t k = 0; k < nameLength; ++k) file.name.push_back(data[at + k] == 0 ? 'N' : static_cast<char>(data[at + k]));
    at += nameLength;
    size_t length = GetU16(data + at);
    at += 2;
    if (length > size - at) length = size - at;
    file.bytes.assign(data + at, data + at + length);
    at += length;
    files.push_back(file);
  }
  return files;
}

struct Expected {
  bool hasHeader;
  uint8_t header[gostra::TapeHeader::kSize];
  std::vector<uint8_t> payload;
};

// Packs `files` after `image` as packing does; returns the new image and, per
// file taken, what its entry must be.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& image, const char* imagePath, const std::vector<File>& files,
                          const GostraConfig& config, uint64_t creation, std::vector<Expected>& expected) {
  TapeAppend append(image.size());
  Check(append.Start(imagePath, image.data(), image.size()).ok());
  for (const File& file : files) {
    PackedSource source;
    uint32_t size = static_cast<uint32_t>(file.bytes.size());
    Status converted = ConvertSource(file.name.data(), file.name.size(), file.bytes.data(), size, creation, config, source);
    Status added = append.AddFile(file.name.data(), file.name.size(), file.bytes.data(), size, creation, config);
    Check(added.failed() == converted.failed());
    if (added.failed()) continue;
    Expected entry;
    entry.hasHeader = source.hasHeader;
    memcpy(entry.header, source.header, sizeof entry.header);
    entry.payload.assign(file.bytes.begin() + source.payloadOffset,
                         file.bytes.begin() + source.payloadOffset + source.payloadLength);
    expected.push_back(entry);
  }
  std::vector<uint8_t> packed = image;
  packed.insert(packed.end(), append.Data(), append.Data() + append.Size());
  return packed;
}

// Lists the tape and extracts every entry: each must be what was packed.
void ListAndExtract(const std::vector<uint8_t>& image, const GostraConfig& config,
                    const std::vector<Expected>& expected) {
  TapeModel model;
  model.config = config;
  Status parsed = parseImage(model, image.data(), image.size());
  Check(parsed.ok());
  if (checkNames(model).failed()) return;  // a numbering the count does not fit: refused as a whole
  Check(model.entries.Count() == expected.size());
  std::set<std::string> names;
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    const TapeEntry& entry = *model.entries.At(i);
    const Expected& want = expected[i];
    Check(entry.hasHeader == want.hasHeader);
    if (entry.hasHeader) Check(memcmp(entry.header(), want.header, sizeof want.header) == 0);
    Check(entry.dataBlock != nullptr && entry.dataComplete);
    Check(entry.payloadLength() == want.payload.size());
    Check(want.payload.empty() || memcmp(entry.payload(), want.payload.data(), want.payload.size()) == 0);
    String name;
    Check(entryName(model, entry, true, name).ok());
    Check(names.insert(std::string(name.CStr(), name.Length())).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t options = data[0];
  std::vector<File> files = FilesOf(data + 1, size - 1);
  if (files.empty()) return 0;

  GostraConfig config = GostraDefaults();
  config.smartLength = (options & 1) != 0;
  config.detectHobeta = (options & 2) == 0;
  config.numbering = (options >> 2) % 3;
  config.parvelCompatible = (options & 0x10) != 0;
  uint64_t creation = (options & 0x20) ? trdos::kHeaderlessMarker : 0;
  const char* path = (options & 0x40) ? "C:\\new.tzx" : "C:\\new.tap";

  // All files into a new tape, then the tape packed into once more.
  std::vector<Expected> expected;
  std::vector<File> first(files.begin(), files.begin() + (files.size() + 1) / 2);
  std::vector<File> second(files.begin() + (files.size() + 1) / 2, files.end());
  std::vector<uint8_t> image = Pack({}, path, first, config, creation, expected);
  ListAndExtract(image, config, expected);
  std::vector<uint8_t> grown = Pack(image, path, second, config, creation, expected);
  Check(image.empty() || memcmp(grown.data(), image.data(), image.size()) == 0);
  ListAndExtract(grown, config, expected);
  return 0;
}
