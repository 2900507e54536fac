// Packing a small tree of files into arbitrary images as PackFiles does
// between reading and writing the file: with and without saved paths, into
// the top, a listed directory, a new one or a CYCLE group, and the Plain
// view's numbered-directory request. No read or write may leave the image
// buffer; a refused call has its code or message; and a call that succeeds on
// an image whose FAT was consistent leaves it consistent, every packed file
// readable with its bytes, every live file it held before untouched (its
// entry, its chain and its bytes), and no more free sectors than before.
//
// Input: one byte of options (view, start, deleted entries, saved paths,
// target), then either a recipe of a sound image (fewer than 256 bytes, see
// mbd_recipe.h) or two bytes of sector count and the image itself (shaped to
// pass the opening checks), as the seeds of parvel_open.
#include <cstdint>
#include <string>
#include <vector>

#include "common/legacy_texts.h"
#include "common/wcx.h"
#include "fuzz/write_fuzz.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"
#include "tests/fixtures/memory_sources.h"

using namespace parvel;

namespace {

using namespace fuzzing;

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 3);
  return bytes;
}

const std::string kGame = "GAME.0" + std::string(31, ' ') + "02BC 000A 02BC 0000 FF 00";

fixtures::MemorySources Sources() {
  fixtures::MemorySources sources;
  sources.directories = {"DIR", "DIR\\SUB"};
  sources.files = {{"DIR\\a", {}}, {"DIR\\SUB\\b", Bytes(1500, 1)}, {"c", Bytes(1, 2)},
                   {kGame, Bytes(700, 3)}, {"d", Bytes(5000, 4)}};
  return sources;
}

// The target: the top, a listed directory, a new directory or a group.
std::string SubPathFor(std::vector<uint8_t> image, const ParvelConfig& config, uint8_t options, bool* top) {
  *top = false;
  switch ((options >> 4) & 3) {
    case 0:
      *top = true;
      return "";
    case 1:
      return "NEW\\ONE";
    default: {
      bsdos::Volume volume;
      HeaderList headers;
      if (PrepareListing(volume, image.data(), image.size(), config, headers).failed()) return "NEW";
      for (uint32_t i = 0; i < headers.Count(); ++i) {
        const HeaderItem& item = *headers.At((i + options) % headers.Count());
        if (item.node->isDirectory) return item.path;
      }
      return "NEW";
    }
  }
}

std::string AddList(uint8_t options) {
  std::string list;
  if ((options & 0xC0) == 0xC0) {
    list = std::string("017\\NUMBERED\\") + '\0';  // the Plain view's request, when the view is Plain
  } else {
    for (const char* name : {"DIR\\", "DIR\\a", "DIR\\SUB\\", "DIR\\SUB\\b", "c", "d"}) list += std::string(name) + '\0';
    list += kGame + '\0';
  }
  return list + '\0';
}

bool SameFile(const fixtures::MbdFileReading& a, const fixtures::MbdFileReading& b) {
  return a.directory == b.directory && a.name == b.name && a.status == b.status && a.type == b.type &&
         a.flag == b.flag && a.attr == b.attr && a.len == b.len && a.start == b.start && a.vars == b.vars &&
         a.body == b.body && a.dateTime == b.dateTime && a.sectors == b.sectors && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t options = data[0];
  const std::vector<uint8_t> image = ImageFor(data + 1, size - 1);
  ParvelConfig config = ConfigFor(options);
  bool top = false;
  std::string subPath = SubPathFor(image, config, options, &top);
  int flags = (options & 8) ? PK_PACK_SAVE_PATHS : 0;
  std::string list = AddList(options);
  fixtures::MemorySources sources = Sources();
  fixtures::MbdReading before, after;
  bool sound = ChangeAndCheck(
      image,
      [&](bsdos::Volume& volume) {
        return PackIntoVolume(volume, config, top ? nullptr : subPath.c_str(), list.data(), flags, sources);
      },
      {"Not enough space in image", "Too many directories", "Invalid target directory",
       "Cannot create file in specified dir", "Destination directory not found", legacy_text::kPackTargetNotDirectory, legacy_text::kDirectoryExists},
      &before, &after);
  Check(sources.open == 0);
  if (!sound) return 0;
  Check(after.freeSectors <= before.freeSectors);
  for (const auto& was : before.files) {
    bool kept = false;
    for (const auto& now : after.files)
      if (now.offset == was.offset) kept = SameFile(was, now);
    Check(kept);
  }
  // Every file of the tree is there once more than before, with its bytes.
  if (list[0] == '0') return 0;
  for (const auto& [name, bytes] : sources.files) {
    std::string stored = name.substr(name.find_last_of('\\') + 1);
    if (stored == kGame) stored = "GAME";
    size_t found = 0;
    for (const auto& file : after.files) {
      if (file.name.substr(0, file.name.find_last_not_of(' ') + 1) != stored) continue;
      found += file.data == bytes;
    }
    size_t had = 0;
    for (const auto& file : before.files)
      if (file.name.substr(0, file.name.find_last_not_of(' ') + 1) == stored && file.data == bytes) ++had;
    Check(found >= had + 1);
  }
  return 0;
}
