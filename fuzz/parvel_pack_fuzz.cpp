// Packing a small tree of files into arbitrary images as PackFiles does
// between reading and writing the file: with and without saved paths, into
// the top, a listed directory, a new one or a CYCLE group, and the Plain
// view's numbered-directory request. No read or write may leave the image
// buffer; a refused call has its code or message; and a call that succeeds on
// an image whose FAT was consistent leaves it consistent, every packed file
// readable with its bytes, and no more free sectors than before.
//
// Input: one byte of options (view, start, deleted entries, saved paths,
// target), then either a recipe of a sound image (fewer than 256 bytes, see
// mbd_recipe.h) or two bytes of sector count and the image itself (shaped to
// pass the opening checks), as the seeds of parvel_open.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsdos/volume.h"
#include "common/wcx.h"
#include "fuzz/mbd_recipe.h"
#include "fuzz/mbd_shape.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"
#include "tests/fixtures/mbd_check.h"
#include "tests/fixtures/memory_sources.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

ParvelConfig ConfigFor(uint8_t options) {
  ParvelConfig config = ParvelDefaults();
  config.DirStructViewMode = (options & 1) ? kDirStructPlain : kDirStructTree;
  config.AutoEnterDir0 = (options & 2) != 0;
  config.ShowDeleted = (options & 4) != 0;
  return config;
}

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
      if (prepareListing(volume, image.data(), image.size(), config, "x.mbd", headers).failed()) return "NEW";
      for (uint32_t i = 0; i < headers.Count(); ++i) {
        const HeaderItem& item = *headers.At((i + options) % headers.Count());
        if (item.node->isDirectory) return item.header.FileName;
      }
      return "NEW";
    }
  }
}

bool Allowed(Status status) {
  int code = ToHostCode(status);
  if (code == E_BAD_ARCHIVE || code == E_NO_MEMORY) return true;
  if (code != 1 || status.text() == nullptr) return false;
  for (const char* text : {"Not enough space in image", "Too many directories", "Invalid target directory",
                           "Cannot create file in specified dir", "Destination directory not found", "ERROR 968",
                           "Error 313"})
    if (strcmp(status.text(), text) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t options = data[0];
  // Short inputs are recipes of sound images, longer ones images themselves.
  const std::vector<uint8_t> image = size < 257 ? fuzzing::ImageFromRecipe(data + 1, size - 1)
                                                : fuzzing::ShapedImage(data + 1, size - 1);
  ParvelConfig config = ConfigFor(options);
  bool top = false;
  std::string subPath = SubPathFor(image, config, options, &top);
  int flags = (options & 8) ? PK_PACK_SAVE_PATHS : 0;
  std::string list;
  if ((options & 0xC0) == 0xC0) {
    list = std::string("017\\NUMBERED\\") + '\0';  // the Plain view's request, when the view is Plain
  } else {
    for (const char* name : {"DIR\\", "DIR\\a", "DIR\\SUB\\", "DIR\\SUB\\b", "c", "d"}) list += std::string(name) + '\0';
    list += kGame + '\0';
  }
  list += '\0';

  fixtures::MemorySources sources = Sources();
  std::vector<uint8_t> buffer = image;  // an exact-size copy: ASan sees any step outside it
  bsdos::Volume volume;
  Status status = bsdos::openVolume(volume, buffer.data(), buffer.size(), true);
  if (status.failed()) return 0;
  status = packIntoVolume(volume, config, top ? nullptr : subPath.c_str(), list.data(), flags, sources);
  Check(sources.open == 0);
  if (status.failed()) {
    Check(Allowed(status));
    return 0;
  }
  bsdos::writeBackFat(volume);
  fixtures::MbdReading before = fixtures::ReadMbd(image, false);
  if (!before.problems.empty()) return 0;
  fixtures::MbdReading after = fixtures::ReadMbd(buffer, false);
  Check(after.problems.empty());
  Check(after.freeSectors <= before.freeSectors);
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
