/*
 * Opens an MBH image through the Windows API and tests or extracts the disk at the archive's
 * currentIndex. openImage must succeed first, since it fills in the count, name width and times.
 * TestDisk and ExtractDisk seek to the current slot themselves and leave currentIndex alone; the
 * caller advances it.
 */
#include <windows.h>

#include "common/heap.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_format.h"

namespace {

// Divides the slot size exactly: 2097152 / 65536 = 32 reads, so a test ends at the slot's end.
constexpr uint64_t kTestChunk = 65536;

// The image's last-write time in local DOS form; 0 when it has none.
uint32_t LocalDosTime(uint64_t fileTime) {
  FILETIME utc, local;
  utc.dwLowDateTime = static_cast<DWORD>(fileTime);
  utc.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  WORD date = 0, time = 0;
  // The conversion to local time must come first, because a DOS time carries no time zone.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return (uint32_t{date} << 16) | time;
}

// Fields are filled in as they are read, so after a failure some may already be set and the
// archive must not be used.
Status ReadHeaderFields(MbhArchive& archive) {
  uint32_t diskCount = 0;
  if (!MbhDiskCount(archive.imageFile.Size(), &diskCount)) return Status::Code(E_UNKNOWN_FORMAT);
  archive.diskCount = diskCount;
  archive.nameWidth = MbhNameWidth(diskCount);
  if (!archive.imageFile.GetTimes(nullptr, nullptr, &archive.lastWrite))
    return Status::Code(E_EOPEN);
  archive.dosTime = LocalDosTime(archive.lastWrite);
  if (archive.dosTime == 0) return Status::Code(E_EOPEN);
  return Status::Success();
}

}  // namespace

// The slot buffer lives as long as the archive, so extracting many disks allocates it once.
MbhArchive::~MbhArchive() { Free(slotBuffer); }

Status openImage(MbhArchive& archive, const char16_t* path, bool forWriting, uint32_t disposition) {
  Status opened = archive.imageFile.Open(path, forWriting, disposition, false, false, kNoSizeLimit,
                                         Status::Success(), false);
  if (opened.failed()) return opened;
  Status result = ReadHeaderFields(archive);
  if (result.failed()) {
    // Whether this call created the file is noted before closing. Only such a file is deleted; an
    // existing one that is no MBH image stays untouched.
    bool created = archive.imageFile.Created();
    (void)archive.imageFile.Close(true);
    if (created) DeleteFileW(reinterpret_cast<const wchar_t*>(path));
  }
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
  // The whole slot is read before the target is created, so a read error leaves no file behind.
  if (!archive.imageFile.Read(archive.slotBuffer, kMbhSlotSize)) return Status::Code(E_EREAD);

  // CREATE_NEW: an existing file is never overwritten; a failed copy is deleted.
  fileHandle out;
  Status result = out.Open(target, true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), true);
  if (result.failed()) return result;
  // The time is set only after a full write, and either failure makes Close discard the file.
  bool written = out.Write(archive.slotBuffer, kMbhSlotSize) && out.SetTimes(nullptr, nullptr, &archive.lastWrite);
  Status closed = out.Close(written);
  if (!written || closed.failed()) return Status::Code(E_EWRITE);
  return Status::Success();
}
