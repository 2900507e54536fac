// PackFiles: the sources converted in memory, then appended to the image in one
// write, flushed, and only then (in move mode) the sources deleted.
#include <windows.h>

#include "common/heap.h"
#include "common/string.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_pack.h"
#include "gostra_wcx/tape_write.h"

namespace {

const char kCannotDeleteSources[] = "Error deleting source files/directories";
const char kEndMayBeDamaged[] =
    "Writing to the TAP image failed, and it could not be cut back to its previous length.\n"
    "The end of the image may be damaged.";

// The image as it is before anything is appended: its times readable, its
// blocks ending exactly at its end, its form known. Leaves it unmapped,
// positioned at its end.
Status CheckImage(fileHandle& image, const char* path, TapeAppend& append) {
  uint64_t creation = 0, lastWrite = 0;
  uint32_t dosTime = 0;
  Status result = readImageTimes(image, &creation, &lastWrite, &dosTime);
  if (result.failed()) return result;
  const uint8_t* bytes = image.IsEmptyMapping() ? nullptr : image.View();
  result = append.Start(path, bytes, image.MappedSize());
  if (result.failed()) return result;
  if (!image.Unmap()) return Status::Code(E_ECLOSE);
  if (!image.SeekToEnd()) return Status::Code(E_EOPEN);
  return Status::Success();
}

// One source: read whole (a read error is a code, where a mapped view would
// fault) into `buffer`, which holds the largest file that may be packed.
Status AddSource(TapeAppend& append, const char* path, const ListedPath& listed, uint8_t* buffer,
                 const GostraConfig& config) {
  fileHandle source;
  Status result =
      source.Open(path, false, kOpenExisting, true, false, kMaxPackedFileSize, FileTooLargeToPack(), false);
  if (result.failed()) return result;
  uint32_t size = static_cast<uint32_t>(source.Size());
  uint64_t creation = 0;
  if (!source.GetTimes(&creation, nullptr, nullptr))
    result = Status::Code(E_EOPEN);
  else if (!source.Read(buffer, size))
    result = Status::Code(E_EREAD);
  else
    result = append.AddFile(listed.fileName, listed.fileNameLength, buffer, size, creation, config);
  Status closed = source.Close(true);
  return result.failed() ? result : closed;
}

Status ConvertAll(TapeAppend& append, const char* srcPath, const char* addList, const GostraConfig& config) {
  auto* buffer = static_cast<uint8_t*>(Allocate(kMaxPackedFileSize));
  if (buffer == nullptr) return Status::OutOfMemory();
  Status result;
  String path;
  ListedPath listed;
  for (const char* cursor = addList; result.ok() && nextListedPath(cursor, listed);) {
    if (listed.fileNameLength == 0) continue;  // a folder: a tape has none
    result = append.TakeFile();
    if (result.ok()) result = joinSourcePath(path, srcPath, listed);
    if (result.ok()) result = AddSource(append, path.CStr(), listed, buffer, config);
  }
  Free(buffer);
  return result;
}

// The appended blocks in one write, and on the disk before the call succeeds.
Status Append(fileHandle& image, const TapeAppend& append) {
  if (!image.SeekToEnd() || !image.Write(append.Data(), append.Size()) || !FlushFileBuffers(image.OsHandle()))
    return Status::Code(E_EWRITE);
  return Status::Success();
}

// Back to the old end after a failed append; when that fails too, the user
// must learn that the image may end in a broken block.
Status CutBack(fileHandle& image, uint64_t size, Status failure) {
  if (image.Seek(static_cast<int64_t>(size)) && SetEndOfFile(image.OsHandle())) return failure;
  return ShownWithCode(kEndMayBeDamaged, failure.hostCode);
}

// Move mode: every source file, from the last of the list to the first; folders stay.
Status DeleteSources(const char* srcPath, const char* addList) {
  uint32_t count = 0;
  ListedPath listed;
  for (const char* cursor = addList; nextListedPath(cursor, listed);) ++count;
  auto* paths = static_cast<ListedPath*>(Allocate(sizeof(ListedPath) * size_t{count}));
  if (paths == nullptr) return Status::OutOfMemory();
  uint32_t filled = 0;
  for (const char* cursor = addList; nextListedPath(cursor, listed);) paths[filled++] = listed;
  bool allDeleted = true;
  String path;
  for (uint32_t i = count; i-- > 0;) {
    if (paths[i].fileNameLength == 0) continue;
    if (joinSourcePath(path, srcPath, paths[i]).failed() || !DeleteFileA(path.CStr())) allDeleted = false;
  }
  Free(paths);
  return allDeleted ? Status::Success() : Status::Message(kCannotDeleteSources);
}

}  // namespace

Status packFiles(const char* packedFile, const char* srcPath, const char* addList, bool move) {
  GostraConfig config;
  GetConfig(config);
  fileHandle image;
  Status result = image.Open(packedFile, true, kOpenAlways, true, true, kLargestImage,
                             Status::Code(E_UNKNOWN_FORMAT), false);
  if (result.failed()) return result;
  bool created = image.Created();
  uint64_t oldSize = image.MappedSize();

  TapeAppend append(oldSize);
  result = CheckImage(image, packedFile, append);
  if (result.ok()) result = ConvertAll(append, srcPath, addList, config);
  if (result.ok()) {
    result = Append(image, append);
    if (result.failed()) result = CutBack(image, oldSize, result);
  }
  Status closed = image.Close(true);
  if (result.ok()) result = closed;
  if (result.failed()) {
    if (created) DeleteFileA(packedFile);
    return result;
  }
  // Only now is the only other copy of the sources safe on the disk.
  return move ? DeleteSources(srcPath, addList) : Status::Success();
}
