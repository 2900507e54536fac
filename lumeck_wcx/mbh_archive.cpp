/*
 * Reads an MBH image as a list of equal slots and copies single slots out. Open fixes the disk
 * count, name width and times that Describe and Extract rely on, so it must succeed first. Both
 * then take any index below the count, in any order, because Extract seeks for itself.
 */
#include "lumeck_wcx/mbh_archive.h"

#include "common/dos_time.h"

namespace lumeck {

// An empty file passes with a count of 0; packing relies on this when it has just created the
// image.
Status ReadImageFields(fileHandle& image, uint32_t* diskCount, uint64_t* lastWrite, uint32_t* dosTime) {
  if (!MbhDiskCount(image.Size(), diskCount))
    return Status::Refused(E_UNKNOWN_FORMAT, "size not a whole number of disks, or too many");
  if (!image.GetTimes(nullptr, nullptr, lastWrite)) return Status::Code(E_EOPEN);
  *dosTime = LocalDosTime(*lastWrite);
  if (*dosTime == 0) return Status::Code(E_EOPEN);
  return Status::Success();
}

Status MbhArchive::Open(const OpenRequest<char16_t>& request) {
  Status result = imageFile.Open(request.path, FileOptions::Reading());
  if (result.ok()) result = ReadImageFields(imageFile, &diskCount, &lastWrite, &dosTime);
  if (result.ok()) nameWidth = MbhNameWidth(diskCount);
  return result;
}

Status MbhArchive::Describe(uint32_t index, ListedEntry<char16_t>& out) {
  // The name is formed in the member, so out.name stays valid after the return, but only until the
  // next Describe.
  MbhEntryName(index, nameWidth, name);
  out.name = name;
  out.packedSize = out.unpackedSize = kMbhSlotSize;
  out.dosTime = dosTime;
  return Status::Success();
}

Status MbhArchive::Extract(uint32_t index, int operation, const char16_t* destName) {
  if (!imageFile.Seek(static_cast<int64_t>(MbhSlotOffset(index)))) return Status::Code(E_EREAD);
  uint8_t* piece = pieces.Get();
  if (piece == nullptr) return Status::Code(E_NO_MEMORY);
  if (operation == PK_TEST) {
    // Whole pieces are read, so the piece size must divide the slot size; otherwise the last read
    // would run into the next slot.
    for (uint64_t done = 0; done < kMbhSlotSize; done += PieceBuffer::kSize)
      if (!imageFile.Read(piece, PieceBuffer::kSize)) return Status::Code(E_EREAD);
    return Status::Success();
  }
  // CREATE_NEW: an existing file is never overwritten; a failed copy is deleted.
  fileHandle out;
  Status result = out.Open(destName, FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose));
  if (result.failed()) return result;
  for (uint64_t done = 0; result.ok() && done < kMbhSlotSize; done += PieceBuffer::kSize) {
    if (!imageFile.Read(piece, PieceBuffer::kSize)) result = Status::Code(E_EREAD);
    else if (!out.Write(piece, PieceBuffer::kSize)) result = Status::Code(E_EWRITE);
  }
  if (result.ok() && !out.SetTimes(nullptr, nullptr, &lastWrite)) result = Status::Code(E_EWRITE);
  // Close learns whether the copy succeeded, which decides if the new file stays. Its own failure
  // counts only when nothing failed earlier, so the first error is the one reported.
  Status closed = out.Close(result.ok());
  if (result.ok() && closed.failed()) result = Status::Code(E_EWRITE);
  return result;
}

}  // namespace lumeck
