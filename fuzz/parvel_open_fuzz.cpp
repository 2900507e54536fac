// Arbitrary bytes opened as the Parvel packer plug-in opens an image: the
// volume, the view in Plain and in Tree view with deleted entries shown, the
// start node, duplicate numbering and every host record with its path; then
// every listed file's chain read as testing and extracting read it. The image
// must come out unchanged and every record must keep to the host's fields.
//
// The first byte chooses the naming and start options. The rest is tried
// twice: as it is, and shaped into a whole number of sectors (the count taken
// from its first two bytes) with the directory table's existence bits made to
// agree and the FAT checksum made right, so that the view behind those checks
// gets explored. With bit 7 of the first byte set, the shaped image is opened
// with one allocation refused, the one numbered by the input's last byte and
// the low two bits of the byte before it (0 to 1,023; an opening makes
// hundreds): opening must then fail with "out of memory" or succeed as
// usual, and leak nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bsdos/view.h"
#include "fuzz/mbd_shape.h"
#include "parvel_wcx/file_data.h"
#include "parvel_wcx/listing.h"
#include "tests/heap/refusing_heap.h"

using namespace parvel;

namespace {

using namespace bsdos;

// Keeps one input's work bounded: an image may list 65,000 entries whose
// chains all run through the same 2,000 sectors.
constexpr uint32_t kMaxFilesRead = 2048;
constexpr uint64_t kMaxBytesRead = 8u << 20;

void Check(bool condition) {
  if (!condition) abort();
}

ParvelConfig ConfigFor(uint8_t options, uint32_t mode) {
  ParvelConfig config = ParvelDefaults();
  config.DirStructViewMode = mode;
  config.ShowDeleted = true;
  config.AutoEnterDir0 = (options & 1) != 0;
  config.FileNamingMode.decimal = (options >> 1) & 1;
  config.FileNamingMode.gapMode = 1 + (options >> 2) % 3;
  const char* pattern = (options & 0x40) ? config.ParamsPattern2 : config.ParamsPattern1;
  Check(CompilePattern(pattern, config.FileNamingMode.compiledPattern));
  return config;
}

bool ValidDosDateTime(uint32_t t) {
  uint32_t month = (t >> 21) & 15;
  return (t & 31) <= 29 && ((t >> 5) & 63) <= 59 && ((t >> 11) & 31) <= 23 && ((t >> 16) & 31) >= 1 &&
         month >= 1 && month <= 12;
}

void CheckRecord(const HeaderItem& item, const std::vector<uint8_t>& image) {
  Check(item.node != nullptr && item.node->volume != nullptr);
  size_t length = strnlen(item.path, kHostPathSize);
  Check(length < kHostPathSize);
  Check(item.length >= -1 && item.length <= static_cast<int>(image.size()));
  Check(ValidDosDateTime(item.dateTime) && item.dateTime == bsdos::entryDateTime(*item.node));
  if (item.node->isDirectory) Check(item.length == 0);
  if (item.node->fileEntry != nullptr) {
    Check(item.node->fileEntry >= image.data() && item.node->fileEntry + kRecordSize <= image.data() + image.size());
  }
}

// Reads the file as ProcessFile does, run by run in place; its length must be
// the listed one, and every run inside the image.
void ReadFile(const HeaderItem& item, const std::vector<uint8_t>& image, uint64_t& budget) {
  ChainReader reader;
  Status read = OpenNodeData(*item.node, reader);
  if (read.failed()) {
    Check(ToHostCode(read) == E_BAD_ARCHIVE && item.length == -1);
    return;
  }
  uint32_t length = 0;
  const uint8_t* bytes = nullptr;
  uint8_t sum = 0;
  while (uint32_t count = ReadChainRun(reader, &bytes)) {
    Check(bytes >= image.data() && bytes + count <= image.data() + image.size());
    // Touch every byte, so that ASan sees any byte read from outside the image.
    for (uint32_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    length += count;
  }
  (void)sum;
  Check(static_cast<int>(length) == item.length);
  budget -= length < budget ? length : budget;
}

constexpr int64_t kRefuseNone = -1;

void OpenAsTheHostDoes(std::vector<uint8_t>& image, uint8_t options, int64_t refuseAt = kRefuseNone) {
  const std::vector<uint8_t> before = image;
  for (uint32_t mode : {kDirStructPlain, kDirStructTree}) {
    ParvelConfig config = ConfigFor(options, mode);
    Volume volume;
    HeaderList headers;
    if (refuseAt != kRefuseNone) refusing_heap::Arm(static_cast<uint32_t>(refuseAt));
    Status opened = PrepareListing(volume, image.data(), image.size(), config, headers);
    bool refused = refusing_heap::Disarm();
    if (opened.failed()) {
      int code = ToHostCode(opened);
      Check(code == E_UNKNOWN_FORMAT || code == E_BAD_DATA || code == E_BAD_ARCHIVE ||
            (code == 1 && strcmp(opened.text(), "Path too long") == 0) || (refused && code == E_NO_MEMORY));
      continue;
    }
    if (mode == kDirStructPlain) Check(headers.Count() >= DirTable::kDirectories);
    uint64_t budget = kMaxBytesRead;
    uint32_t filesRead = 0;
    for (uint32_t i = 0; i < headers.Count(); ++i) {
      const HeaderItem& item = *headers.At(i);
      CheckRecord(item, image);
      if (!item.node->isDirectory && budget > 0 && filesRead++ < kMaxFilesRead) ReadFile(item, image, budget);
    }
  }
  Check(image == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t options = data[0];
  std::vector<uint8_t> raw(data + 1, data + size);
  OpenAsTheHostDoes(raw, options);
  if (size < 3) return 0;
  std::vector<uint8_t> shaped = fuzzing::ShapedImage(data + 1, size - 1);
  int64_t refuseAt = (options & 0x80) ? (data[size - 2] & 3) << 8 | data[size - 1] : kRefuseNone;
  OpenAsTheHostDoes(shaped, options, refuseAt);
  return 0;
}
