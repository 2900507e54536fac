// Deleting from arbitrary images as DeleteFiles does between reading and
// writing the file: paths taken from the image's own listing (files, "DIR\",
// "DIR\*.*"), and one path of arbitrary bytes. No read or write may leave the
// image buffer; a refused call has its code or message; and a call that
// succeeds on an image whose FAT was consistent leaves it consistent, with no
// fewer free sectors.
//
// Input: one byte of options (view, start, deleted entries, which entries),
// then either a recipe of a sound image (fewer than 256 bytes, see
// mbd_recipe.h) or two bytes of sector count and the image itself (shaped to
// pass the opening checks), as the seeds of parvel_open.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsdos/volume.h"
#include "fuzz/mbd_recipe.h"
#include "fuzz/mbd_shape.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/listing.h"
#include "tests/fixtures/mbd_check.h"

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

// Up to three listed entries, picked by the option bits, as the host names
// them; and the tail of the input as one more path.
std::string DeleteList(std::vector<uint8_t> image, const ParvelConfig& config, uint8_t options,
                       const uint8_t* data, size_t size) {
  std::string list;
  {
    bsdos::Volume volume;
    HeaderList headers;
    if (prepareListing(volume, image.data(), image.size(), config, "x.mbd", headers).ok() && headers.Count() > 0) {
      for (uint32_t k = 0; k < 3; ++k) {
        const HeaderItem& item = *headers.At((options * 7u + k * 13u) % headers.Count());
        std::string path = item.header.FileName;
        if (item.node->isDirectory) path += ((options >> (3 + k)) & 1) ? "\\*.*" : "\\";
        list += path + '\0';
      }
    }
  }
  size_t tail = size < 24 ? size : 24;
  std::string arbitrary;
  for (size_t i = size - tail; i < size; ++i)
    if (data[i] != 0) arbitrary += static_cast<char>(data[i]);
  if (!arbitrary.empty() && (options & 0x80)) list += arbitrary + '\0';
  return list + '\0';
}

bool Allowed(Status status) {
  int code = ToHostCode(status);
  if (code == E_BAD_ARCHIVE) return true;
  if (code != 1 || status.text() == nullptr) return false;
  for (const char* text : {"File or directory not found", "Cannot delete nonempty dir", "Invalid path",
                           "Cannot delete this entry"})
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
  std::string list = DeleteList(image, config, options, data, size);

  std::vector<uint8_t> buffer = image;  // an exact-size copy: ASan sees any step outside it
  bsdos::Volume volume;
  Status status = bsdos::openVolume(volume, buffer.data(), buffer.size(), true);
  if (status.failed()) return 0;
  status = deleteFromVolume(volume, config, list.data());
  if (status.failed()) {
    Check(Allowed(status));
    return 0;
  }
  bsdos::writeBackFat(volume);
  fixtures::MbdReading before = fixtures::ReadMbd(image, false);
  if (!before.problems.empty()) return 0;
  fixtures::MbdReading after = fixtures::ReadMbd(buffer, false);
  Check(after.problems.empty());
  Check(after.freeSectors >= before.freeSectors);
  return 0;
}
