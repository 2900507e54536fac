#include <cstddef>
#include <cstring>

#include "common/dos_time.h"
#include "common/unique.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_naming.h"

namespace gostra {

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

}  // namespace

Status ReadImageTimes(fileHandle& image, uint64_t* creation, uint64_t* lastWrite, uint32_t* dosTime) {
  if (!image.GetTimes(creation, nullptr, lastWrite)) return Status::Code(E_EOPEN);
  *dosTime = LocalDosTime(*lastWrite);
  if (*dosTime == 0) return Status::Code(E_EOPEN);
  return Status::Success();
}

Status TapeArchive::Open(const OpenRequest<char>& request) {
  StirWithTime();
  Stir(request.hostRecord, request.hostRecordBytes);
  GetConfig(model.config);
  openMode = static_cast<uint32_t>(request.openMode);
  // Larger images are refused before they are mapped.
  FileOptions options = FileOptions::Reading()
                            .With(FileFlag::Sequential | FileFlag::Mapped)
                            .AtMost(kLargestImage, Status::Refused(E_UNKNOWN_FORMAT, "tape larger than the largest image"));
  Status result = imageFile.Open(request.path, options);
  if (result.ok()) result = ReadImageTimes(imageFile, &creationTime, &lastWriteTime, &model.dosTime);
  if (result.failed()) return result;
  // The view is exactly the mapped size; an empty file has no view to read.
  const uint8_t* bytes = imageFile.IsEmptyMapping() ? nullptr : imageFile.View();
  result = parseImage(model, bytes, imageFile.MappedSize());
  if (result.failed()) return result;
  return checkNames(model);
}

Status TapeArchive::Describe(uint32_t index, ListedEntry<char>& out) {
  const TapeEntry& entry = *model.entries.At(index);
  Status named = entryName(model, entry, true, name);
  if (named.failed()) return named;
  out.name = name.CStr();
  out.packedSize = entry.packedSize;
  out.unpackedSize = entry.unpackedSize;
  out.dosTime = model.dosTime;
  return Status::Success();
}

Status TapeArchive::Extract(uint32_t index, int operation, const char* destName) {
  const TapeEntry& entry = *model.entries.At(index);
  if (entry.writeHobetaHeader && !entry.fitsHobeta) return Status::Message(kTooLargeForHobeta);
  if (entry.dataBlock != nullptr && !entry.dataComplete) return Status::Refused(E_BAD_DATA, "data block cut short");
  if (entry.dataBlock != nullptr && !ChecksumHolds(entry))
    return Status::Refused(E_BAD_DATA, "data block checksum wrong");
  if (operation != PK_EXTRACT) return Status::Success();

  fileHandle out;
  if (out.Open(destName, FileOptions::Writing(kCreateAlways).With(FileFlag::Sequential | FileFlag::DeleteOnClose))
          .failed())
    return Status::Code(E_ECREATE);
  bool written = WriteParts(out, entry);
  if (written) {
    // The creation time carries the header's parameters, so that packing the
    // file again can rebuild the header.
    uint64_t creation = entry.headerless ? trdos::kHeaderlessMarker : trdos::encodeStamp(entry.trdosParams);
    uint64_t lastWrite = lastWriteTime;
    written = out.SetTimes(&creation, nullptr, lastWrite != 0 ? &lastWrite : nullptr);
  }
  // A file that is not complete is deleted by the close.
  Status closed = out.Close(written);
  if (!written || closed.failed()) return Status::Code(E_EWRITE);
  return Status::Success();
}

}  // namespace gostra
