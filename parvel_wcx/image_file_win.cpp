#include <windows.h>

#include "common/string.h"
#include "common/unique.h"
#include "parvel_wcx/image_file.h"
#include "parvel_wcx/listing.h"

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

Status ImageFile::Open(const char* path, uint32_t disposition) {
  created_ = false;
  path_.Clear();
  Status status = path_.Append(path);
  // The system refuses to open a read-only file for writing; said here as
  // well, for the rare account that the system lets write anyway, since the
  // image is replaced rather than written in place.
  DWORD attributes = GetFileAttributesA(path);
  if (status.ok() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    status = Status::Code(E_EOPEN);
  if (status.ok())
    status = image_.Open(path, true, disposition, false, false, kMaxImageFileSize, Status::Code(E_UNKNOWN_FORMAT), false);
  if (status.failed()) return status;
  created_ = image_.Created();
  // Held open for writing, so that nobody changes it meanwhile, but only read.
  if (image_.Size() != 0 && !image_.Map(false)) return Status::Code(E_EREAD);
  return Status::Success();
}

// "~pvl" and five hexadecimal digits in the image's folder: short, so that an
// image whose path is near the length limit still gets one.
Status ImageFile::CreateCopy() {
  const char* path = path_.CStr();
  uint32_t folder = path_.Length();
  while (folder > 0 && !IsPathSeparator(path[folder - 1])) --folder;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char leaf[] = "~pvl00000.tmp";
    uint32_t number = StirWithTime();
    for (int i = 8; i >= 4; --i, number >>= 4) leaf[i] = "0123456789ABCDEF"[number & 15];
    copyPath_.Clear();
    Status status = copyPath_.Append(path_.CStr(), folder);
    if (status.ok()) status = copyPath_.Append(leaf);
    if (status.failed()) return status;
    // Removed again when it is closed without being kept.
    status = copy_.Open(copyPath_.CStr(), true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), true);
    if (status.ok()) return status;
    uint32_t error = copy_.LastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return Status::Code(E_EWRITE);
}

Status ImageFile::StartCopy(const uint8_t* bytes, uint32_t size, uint8_t** copy) {
  *copy = nullptr;
  if (bytes == nullptr) {
    bytes = Bytes();
    size = static_cast<uint32_t>(Size());
  }
  uint64_t creation = 0;
  bool haveCreation = image_.GetTimes(&creation, nullptr, nullptr);
  Status status = CreateCopy();
  if (status.failed()) return status;
  if (!copy_.Write(bytes, size) || (haveCreation && !copy_.SetTimes(&creation, nullptr, nullptr)) ||
      !copy_.Map(true))
    return Status::Code(E_EWRITE);
  *copy = copy_.MutableView();
  return Status::Success();
}

Status ImageFile::WriteAt(uint32_t offset, const uint8_t* bytes, uint32_t count) {
  if (!copy_.Seek(offset) || !copy_.Write(bytes, count)) return Status::Code(E_EWRITE);
  return Status::Success();
}

Status ImageFile::Commit() {
  bool written = FlushViewOfFile(copy_.View(), 0) && copy_.Unmap() &&
                 FlushFileBuffers(static_cast<HANDLE>(copy_.OsHandle()));
  if (copy_.Close(written).failed() || !written) {
    DeleteFileA(copyPath_.CStr());
    return Status::Code(E_EWRITE);
  }
  Status status = image_.Close(true);
  DWORD attributes = GetFileAttributesA(path_.CStr());
  if (status.ok() && attributes != INVALID_FILE_ATTRIBUTES && !SetFileAttributesA(copyPath_.CStr(), attributes))
    status = Status::Code(E_EWRITE);
  if (status.ok() && !MoveFileExA(copyPath_.CStr(), path_.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    status = Status::Code(E_EWRITE);
  if (status.failed()) DeleteFileA(copyPath_.CStr());
  copyPath_.Clear();
  return status;
}

Status ImageFile::Close(bool removeIfCreated) {
  if (copy_.IsOpen()) (void)copy_.Close(false);
  Status closed = image_.IsOpen() ? image_.Close(true) : Status::Success();
  if (removeIfCreated && created_) DeleteFileA(path_.CStr());
  return closed;
}
