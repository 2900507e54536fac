#include <cstddef>
#include <cstring>

#include "common/error_display.h"
#include "common/dos_time.h"
#include "common/heap.h"
#include "common/unique.h"
#include "common/wcx.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_naming.h"

using namespace tape;

namespace {

const char kTooLargeForHobeta[] = "Files larger than 65280 bytes cannot be extracted in hobeta format.";

// All L bytes of a block, flag to checksum, XOR to 0.
bool ChecksumHolds(const TapeEntry& entry) {
  uint8_t sum = 0;
  for (uint32_t k = 0; k < entry.dataBlockLength; ++k) sum ^= entry.dataBlock[k];
  return sum == 0;
}

// The parts of an extracted entry, in order; straight from the mapped image.
bool WriteParts(fileHandle& out, const TapeEntry& entry) {
  static const uint8_t zeros[256] = {};
  if (entry.writeHobetaHeader && !out.Write(entry.hobetaHeader, trdos::HobetaHeader::kSize)) return false;
  if (entry.dataBlock != nullptr && !out.Write(entry.payload(), entry.payloadLength())) return false;
  if (entry.trailerLength != 0 && !out.Write(entry.trailer, entry.trailerLength)) return false;
  return entry.hobetaPadding == 0 || out.Write(zeros, entry.hobetaPadding);
}

// The fields of the host's open record, without the padding of 64-bit builds.
constexpr size_t kOpenRecordBytes = offsetof(tOpenArchiveData, CmtState) + sizeof(int);

}  // namespace

const char kArchivePathTooLong[] = "Archive path too long";

Status checkArchivePath(const char* path) {
  return strlen(path) + 1 > kArchivePathSize ? Status::Message(kArchivePathTooLong) : Status::Success();
}

Status readImageTimes(fileHandle& image, uint64_t* creation, uint64_t* lastWrite, uint32_t* dosTime) {
  if (!image.GetTimes(creation, nullptr, lastWrite)) return Status::Code(E_EOPEN);
  *dosTime = LocalDosTime(*lastWrite);
  if (*dosTime == 0) return Status::Code(E_EOPEN);
  return Status::Success();
}

TapeArchive* openArchive(tOpenArchiveData* data, bool listEntries) {
  StirWithTime();
  Stir(data, kOpenRecordBytes);
  auto* archive = New<TapeArchive>();
  if (archive == nullptr) {
    ShowError(Status::OutOfMemory(), nullptr);
    data->OpenResult = E_NO_MEMORY;
    return nullptr;
  }
  GetConfig(archive->model.config);
  archive->openMode = static_cast<uint32_t>(data->OpenMode);
  Status result = openTape(*archive, data->ArcName, listEntries);
  if (result.failed()) {
    Delete(archive);
    ShowError(result, nullptr);
    data->OpenResult = ToHostCode(result);
    return nullptr;
  }
  archive->cursor = 0;
  data->OpenResult = 0;
  return archive;
}

Status closeArchive(TapeArchive* archive) {
  Status closed = archive->imageFile.Close(true);
  Delete(archive);
  return closed;
}

Status openTape(TapeArchive& archive, const char* path, bool listEntries) {
  Status checked = checkArchivePath(path);
  if (checked.failed()) return checked;
  memcpy(archive.archivePath, path, strlen(path) + 1);

  // Larger images are refused before they are mapped.
  Status result = archive.imageFile.Open(archive.archivePath, false, kOpenExisting, true, true, kLargestImage,
                                         Status::Refused(E_UNKNOWN_FORMAT, "tape larger than the largest image"), false);
  if (result.failed()) return result;
  result = readImageTimes(archive.imageFile, &archive.creationTime, &archive.lastWriteTime, &archive.model.dosTime);
  if (result.failed()) {
    (void)archive.imageFile.Close(true);
    return result;
  }
  // The view is exactly the mapped size; an empty file has no view to read.
  const uint8_t* bytes = archive.imageFile.IsEmptyMapping() ? nullptr : archive.imageFile.View();
  if (!listEntries) return outlineTape(archive.model, bytes, archive.imageFile.MappedSize());
  result = parseImage(archive.model, bytes, archive.imageFile.MappedSize());
  if (result.failed()) return result;
  return checkNames(archive.model);
}

Status processEntry(const TapeArchive& archive, const TapeEntry& entry, int operation, const char* destName) {
  if (entry.writeHobetaHeader && !entry.fitsHobeta) return Status::Message(kTooLargeForHobeta);
  if (entry.dataBlock != nullptr && !entry.dataComplete) return Status::Refused(E_BAD_DATA, "data block cut short");
  if (entry.dataBlock != nullptr && !ChecksumHolds(entry)) return Status::Refused(E_BAD_DATA, "data block checksum wrong");
  if (operation != PK_EXTRACT) return Status::Success();

  fileHandle out;
  if (out.Open(destName, true, kCreateAlways, true, false, kNoSizeLimit, Status::Success(), true).failed())
    return Status::Code(E_ECREATE);
  bool written = WriteParts(out, entry);
  if (written) {
    // The creation time carries the header's parameters, so that packing the
    // file again can rebuild the header.
    uint64_t creation = entry.headerless ? trdos::kHeaderlessMarker : trdos::encodeStamp(entry.trdosParams);
    uint64_t lastWrite = archive.lastWriteTime;
    written = out.SetTimes(&creation, nullptr, lastWrite != 0 ? &lastWrite : nullptr);
  }
  // A file that is not complete is deleted by the close.
  Status closed = out.Close(written);
  if (!written || closed.failed()) return Status::Code(E_EWRITE);
  return Status::Success();
}
