// DeleteFiles, as a rewrite in the update frame: the blocks of every kept
// entry go to the working copy, which replaces the image once it is complete
// and on the disk.
#include <cstring>

#include "common/heap.h"
#include "common/image_update.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_write.h"

namespace gostra {

namespace {

// Larger writes gain nothing; a larger buffer is only more memory to touch.
constexpr uint32_t kWriteBufferSize = 64 * 1024;

// The kept runs, gathered into large writes: a deletion of every other entry
// would otherwise cost one system call per entry.
struct KeptWriter {
  fileHandle* file;
  uint8_t* buffer;
  uint32_t used;

  bool Drain() {
    bool written = used == 0 || file->Write(buffer, used);
    used = 0;
    return written;
  }
};

Status WriteKept(void* context, const uint8_t* bytes, uint64_t length) {
  KeptWriter& writer = *static_cast<KeptWriter*>(context);
  if (writer.used + length > kWriteBufferSize && !writer.Drain()) return Status::Code(E_EWRITE);
  if (length >= kWriteBufferSize) return writer.file->Write(bytes, length) ? Status::Success() : Status::Code(E_EWRITE);
  memcpy(writer.buffer + writer.used, bytes, static_cast<size_t>(length));
  writer.used += static_cast<uint32_t>(length);
  return Status::Success();
}

// Every kept block into the working copy.
Status WriteCopy(const TapeModel& model, const uint8_t* bytes, uint64_t size, const DeleteNames& names,
                 fileHandle& copy) {
  KeptWriter writer{&copy, static_cast<uint8_t*>(Allocate(kWriteBufferSize)), 0};
  if (writer.buffer == nullptr) return Status::OutOfMemory();
  Status result = KeepEntries(model, bytes, size, names, WriteKept, &writer);
  if (result.ok() && !writer.Drain()) result = Status::Code(E_EWRITE);
  Free(writer.buffer);
  return result;
}

}  // namespace

Status DeleteFromTape(const char* packedFile, const char* deleteList) {
  // The image is opened with the checks and failures of opening it for
  // listing, but only outlined: the deletion walks the entries itself
  // without keeping them.
  Status result = CheckArchivePath(packedFile);
  if (result.failed()) return result;
  ImageUpdateRequest<char> request;
  request.imagePath = packedFile;
  request.sequential = true;
  request.maxSize = kLargestImage;
  return UpdateImage(request, [&](ImageUpdate& update) {
    fileHandle& image = update.Image();
    if (!image.Map(false)) return Status::Code(E_EOPEN);
    TapeModel model;
    GetConfig(model.config);
    uint64_t creation = 0, lastWrite = 0;
    Status step = ReadImageTimes(image, &creation, &lastWrite, &model.dosTime);
    const uint8_t* bytes = image.IsEmptyMapping() ? nullptr : image.View();
    if (step.ok()) step = OutlineTape(model, bytes, image.MappedSize());
    DeleteNames names;
    if (step.ok()) step = names.Load(deleteList);
    fileHandle* copy = nullptr;
    if (step.ok()) step = update.StartCopy(&copy);
    if (step.ok()) step = WriteCopy(model, bytes, image.MappedSize(), names, *copy);
    return step;
  });
}

}  // namespace gostra
