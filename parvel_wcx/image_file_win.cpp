#include <windows.h>

#include "common/unique.h"
#include "parvel_wcx/image_file.h"
#include "parvel_wcx/listing.h"

namespace {

constexpr int kNameAttempts = 16;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
    status = file_.Open(path, true, disposition, false, false, kMaxImageFileSize, Status::Code(E_UNKNOWN_FORMAT), false);
  if (status.ok()) created_ = file_.Created();
  return status;
}

Status ImageFile::ReadAll(uint8_t* buffer) {
  if (!file_.Seek(0) || !file_.Read(buffer, file_.Size())) return Status::Code(E_EREAD);
  return Status::Success();
}

// "~pvl" and five hexadecimal digits in the image's folder: short, so that an
// image whose path is near the length limit still gets one.
Status ImageFile::CreateTemporary(fileHandle& temporary, String& name) {
  const char* path = path_.CStr();
  uint32_t folder = path_.Length();
  while (folder > 0 && !IsSeparator(path[folder - 1])) --folder;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char leaf[] = "~pvl00000.tmp";
    uint32_t number = StirWithTime();
    for (int i = 8; i >= 4; --i, number >>= 4) leaf[i] = "0123456789ABCDEF"[number & 15];
    name.Clear();
    Status status = name.Append(path_.CStr(), folder);
    if (status.ok()) status = name.Append(leaf);
    if (status.failed()) return status;
    status = temporary.Open(name.CStr(), true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), true);
    if (status.ok()) return status;
    uint32_t error = temporary.LastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return Status::Code(E_EWRITE);
}

Status ImageFile::Replace(const uint8_t* bytes, uint32_t size) {
  uint64_t creation = 0;
  bool haveCreation = file_.GetTimes(&creation, nullptr, nullptr);
  DWORD attributes = GetFileAttributesA(path_.CStr());

  fileHandle temporary;
  String name;
  Status status = CreateTemporary(temporary, name);
  bool opened = status.ok();
  if (opened) {
    bool written = temporary.Write(bytes, size) && (!haveCreation || temporary.SetTimes(&creation, nullptr, nullptr)) &&
                   FlushFileBuffers(static_cast<HANDLE>(temporary.OsHandle()));
    if (!written) status = Status::Code(E_EWRITE);
    // Removed on closing unless it is complete.
    if (temporary.Close(written).failed() && status.ok()) status = Status::Code(E_EWRITE);
  }
  Status closed = file_.Close(true);
  if (closed.failed() && status.ok()) status = closed;
  if (status.ok() && attributes != INVALID_FILE_ATTRIBUTES && !SetFileAttributesA(name.CStr(), attributes))
    status = Status::Code(E_EWRITE);
  if (status.ok() && !MoveFileExA(name.CStr(), path_.CStr(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    status = Status::Code(E_EWRITE);
  if (status.failed() && opened) DeleteFileA(name.CStr());
  return status;
}

Status ImageFile::Close(bool removeIfCreated) {
  Status closed = file_.IsOpen() ? file_.Close(true) : Status::Success();
  if (removeIfCreated && created_) DeleteFileA(path_.CStr());
  return closed;
}
