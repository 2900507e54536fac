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
#include <string>
#include <vector>

#include "fuzz/write_fuzz.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/listing.h"

using namespace parvel;

namespace {

using namespace fuzzing;

// Up to three listed entries, picked by the option bits, as the host names
// them; and the tail of the input as one more path.
std::string DeleteList(std::vector<uint8_t> image, const ParvelConfig& config, uint8_t options,
                       const uint8_t* data, size_t size) {
  std::string list;
  {
    bsdos::Volume volume;
    HeaderList headers;
    if (PrepareListing(volume, image.data(), image.size(), config, headers).ok() && headers.Count() > 0) {
      for (uint32_t k = 0; k < 3; ++k) {
        const HeaderItem& item = *headers.At((options * 7u + k * 13u) % headers.Count());
        std::string path = item.path;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t options = data[0];
  const std::vector<uint8_t> image = ImageFor(data + 1, size - 1);
  ParvelConfig config = ConfigFor(options);
  std::string list = DeleteList(image, config, options, data, size);
  fixtures::MbdReading before, after;
  if (!ChangeAndCheck(
          image, [&](bsdos::Volume& volume) { return DeleteFromVolume(volume, config, list.data()); },
          {"File or directory not found", "Cannot delete nonempty dir", "Invalid path", "Cannot delete this entry"},
          &before, &after))
    return 0;
  Check(after.freeSectors >= before.freeSectors);
  return 0;
}
