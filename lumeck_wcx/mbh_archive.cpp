#include "common/dos_time.h"
#include "common/heap.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_format.h"

namespace {

constexpr uint64_t kTestChunk = 65536;

}  // namespace

Status readImageFields(fileHandle& image, uint32_t* diskCount, uint64_t* lastWrite, uint32_t* dosTime) {
  if (!MbhDiskCount(image.Size(), diskCount))
    return Status::Refused(E_UNKNOWN_FORMAT, "size not a whole number of disks, or too many");
  if (!image.GetTimes(nullptr, nullptr, lastWrite)) return Status::Code(E_EOPEN);
  *dosTime = LocalDosTime(*lastWrite);
  if (*dosTime == 0) return Status::Code(E_EOPEN);
  return Status::Success();
}

MbhArchive::~MbhArchive() { Free(slotBuffer); }

Status openImage(MbhArchive& archive, const char16_t* path) {
  Status opened = archive.imageFile.Open(path, false, kOpenExisting, false, false, kNoSizeLimit, Status::Success(),
                                         false);
  if (opened.failed()) return opened;
  Status result = readImageFields(archive.imageFile, &archive.diskCount, &archive.lastWrite, &archive.dosTime);
  if (result.failed()) {
    (void)archive.imageFile.Close(true);
    return result;
  }
  archive.nameWidth = MbhNameWidth(archive.diskCount);
  return result;
}

Status TestDisk(MbhArchive& archive) {
  if (!archive.imageFile.Seek(static_cast<int64_t>(MbhSlotOffset(archive.currentIndex))))
    return Status::Code(E_EREAD);
  void* buffer = Allocate(kTestChunk);
  if (buffer == nullptr) return Status::Code(E_NO_MEMORY);
  Status result;
  for (uint64_t done = 0; done < kMbhSlotSize; done += kTestChunk) {
    if (!archive.imageFile.Read(buffer, kTestChunk)) {
      result = Status::Code(E_EREAD);
      break;
    }
  }
  Free(buffer);
  return result;
}

Status ExtractDisk(MbhArchive& archive, const char16_t* target) {
  if (!archive.imageFile.Seek(static_cast<int64_t>(MbhSlotOffset(archive.currentIndex))))
    return Status::Code(E_EREAD);
  if (archive.slotBuffer == nullptr) archive.slotBuffer = Allocate(kMbhSlotSize);
  if (archive.slotBuffer == nullptr) return Status::Code(E_NO_MEMORY);
  if (!archive.imageFile.Read(archive.slotBuffer, kMbhSlotSize)) return Status::Code(E_EREAD);

  // CREATE_NEW: an existing file is never overwritten; a failed copy is deleted.
  fileHandle out;
  Status result = out.Open(target, true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), true);
  if (result.failed()) return result;
  bool written = out.Write(archive.slotBuffer, kMbhSlotSize) && out.SetTimes(nullptr, nullptr, &archive.lastWrite);
  Status closed = out.Close(written);
  if (!written || closed.failed()) return Status::Code(E_EWRITE);
  return Status::Success();
}
