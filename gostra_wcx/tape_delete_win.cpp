// DeleteFiles: the kept blocks go to a new temporary file next to the image,
// which replaces the image once it is complete and on the disk.
#include <windows.h>

#include "common/heap.h"
#include "common/string.h"
#include "common/unique.h"
#include "gostra_wcx/tape_delete.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_write.h"

namespace {

constexpr int kTemporaryAttempts = 5;
constexpr DWORD kAttemptPause = 5;  // ms
// Larger writes gain nothing; a larger buffer is only more memory to touch.
constexpr uint32_t kWriteBufferSize = 64 * 1024;

bool StartsWith(const char16_t* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix)
    if (*text != static_cast<char16_t>(*prefix)) return false;
  return true;
}

// `ansi` for the wide file functions. A path of MAX_PATH characters or more
// (the temporary name adds 16 to the image's) is made absolute and given the
// "\\?\" prefix, under which the system takes long paths.
Status WidePath(const char* ansi, WString& out) {
  out.Clear();
  Status failure = Status::Code(E_ECREATE);
  int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (count <= 0) return failure;
  auto* wide = static_cast<char16_t*>(Allocate(sizeof(char16_t) * static_cast<size_t>(count)));
  if (wide == nullptr) return Status::OutOfMemory();
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<wchar_t*>(wide), count);
  Status result;
  if (count - 1 < MAX_PATH) {
    result = out.Append(wide, static_cast<uint64_t>(count - 1));
    Free(wide);
    return result;
  }
  DWORD needed = GetFullPathNameW(reinterpret_cast<wchar_t*>(wide), 0, nullptr, nullptr);
  auto* full = needed == 0 ? nullptr : static_cast<char16_t*>(Allocate(sizeof(char16_t) * needed));
  DWORD length = full == nullptr ? 0
                                 : GetFullPathNameW(reinterpret_cast<wchar_t*>(wide), needed,
                                                    reinterpret_cast<wchar_t*>(full), nullptr);
  if (length == 0 || length >= needed) {
    result = full == nullptr && needed != 0 ? Status::OutOfMemory() : failure;
  } else if (StartsWith(full, "\\\\?\\") || StartsWith(full, "\\\\.\\")) {
    result = out.Append(full, length);
  } else if (StartsWith(full, "\\\\")) {  // \\server\share\... becomes \\?\UNC\server\share\...
    result = out.Append(u"\\\\?\\UNC");
    if (result.ok()) result = out.Append(full + 1, length - 1);
  } else {
    result = out.Append(u"\\\\?\\");
    if (result.ok()) result = out.Append(full, length);
  }
  Free(full);
  Free(wide);
  return result;
}

// A new file "<image>.<unique number>.temp" that did not exist before.
Status CreateTemporary(const char* imagePath, fileHandle& temp, WString& tempPath) {
  Status last = Status::Code(E_ECREATE);
  String name;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    uint32_t unique = StirWithTime();
    name.Clear();
    char number[10];
    uint32_t digits = 0;
    do {
      number[sizeof number - ++digits] = static_cast<char>('0' + unique % 10);
      unique /= 10;
    } while (unique != 0);
    Status result = name.Append(imagePath);
    if (result.ok()) result = name.AppendChar('.');
    if (result.ok()) result = name.Append(number + sizeof number - digits, digits);
    if (result.ok()) result = name.Append(".temp");
    if (result.ok()) result = WidePath(name.CStr(), tempPath);
    if (result.ok())
      result = temp.Open(tempPath.CStr(), true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), false);
    if (result.ok()) return result;
    last = result;
    Sleep(kAttemptPause);
  }
  last.hostCode = E_ECREATE;
  return last;
}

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

// Every kept block into the temporary file, and the file on the disk.
Status WriteTemporary(const TapeArchive& archive, const DeleteNames& names, fileHandle& temp) {
  KeptWriter writer{&temp, static_cast<uint8_t*>(Allocate(kWriteBufferSize)), 0};
  if (writer.buffer == nullptr) return Status::OutOfMemory();
  const fileHandle& image = archive.imageFile;
  const uint8_t* bytes = image.IsEmptyMapping() ? nullptr : image.View();
  Status result = keepEntries(archive.model, bytes, image.MappedSize(), names, WriteKept, &writer);
  if (result.ok() && (!writer.Drain() || !FlushFileBuffers(temp.OsHandle()))) result = Status::Code(E_EWRITE);
  Free(writer.buffer);
  return result;
}

}  // namespace

Status deleteEntries(TapeArchive* archive, const char* deleteList) {
  DeleteNames names;
  fileHandle temp;
  WString tempPath, imagePath;
  bool tempCreated = false;
  Status result = names.Load(deleteList);
  if (result.ok()) result = WidePath(archive->archivePath, imagePath);
  if (result.ok()) {
    result = CreateTemporary(archive->archivePath, temp, tempPath);
    tempCreated = result.ok();
  }
  if (result.ok()) {
    uint64_t creation = archive->creationTime;
    (void)temp.SetTimes(&creation, nullptr, nullptr);  // a copy without it is still the tape
    result = WriteTemporary(*archive, names, temp);
  }
  if (result.ok()) result = temp.Close(true);
  // The image is replaced only once nothing holds it open.
  Status closed = closeArchive(archive);
  if (result.ok()) result = closed;
  if (result.ok() && !MoveFileExW(reinterpret_cast<const wchar_t*>(tempPath.CStr()),
                                  reinterpret_cast<const wchar_t*>(imagePath.CStr()),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    result = Status::Code(E_EWRITE);
  if (result.failed() && tempCreated) {
    if (temp.IsOpen()) (void)temp.Close(true);
    DeleteFileW(reinterpret_cast<const wchar_t*>(tempPath.CStr()));
  }
  return result;
}
