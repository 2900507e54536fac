// PackFiles, as an append in the update frame: the sources converted in
// memory, then appended to the image in one write and flushed; a failed
// append is cut back to the old end.
#include "common/heap.h"
#include "common/image_update.h"
#include "common/source_list.h"
#include "common/string.h"
#include "common/system_path.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_pack.h"
#include "gostra_wcx/tape_write.h"

namespace gostra {

namespace {

const char kEndMayBeDamaged[] =
    "Writing to the TAP image failed, and it could not be cut back to its previous length.\n"
    "The end of the image may be damaged.";

// The image as it is before anything is appended: its times readable, its
// blocks ending exactly at its end, its form known. Leaves it unmapped,
// positioned at its end.
Status CheckImage(fileHandle& image, const char* path, TapeAppend& append) {
  if (!image.Map(false)) return Status::Code(E_EOPEN);
  uint64_t creation = 0, lastWrite = 0;
  uint32_t dosTime = 0;
  Status result = ReadImageTimes(image, &creation, &lastWrite, &dosTime);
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
Status AddSource(TapeAppend& append, const PathChar* path, const ListedPath& listed, uint8_t* buffer,
                 const GostraConfig& config) {
  fileHandle source;
  Status result = source.Open(
      path, FileOptions::Reading().With(FileFlag::Sequential).AtMost(kMaxPackedFileSize, FileTooLargeToPack()));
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
  String joined;
  SystemPath path;
  ListedPath listed;
  for (const char* cursor = addList; result.ok() && NextListedPath(cursor, listed);) {
    if (listed.IsFolder()) continue;  // a tape has none
    result = append.TakeFile();
    if (result.ok()) result = JoinSourcePath(joined, srcPath, listed);
    if (result.ok()) result = path.Assign(joined.CStr());
    if (result.ok()) result = AddSource(append, path.CStr(), listed, buffer, config);
  }
  Free(buffer);
  return result;
}

// Back to the old end after a failed append; when that fails too, the user
// must learn that the image may end in a broken block.
Status CutBack(fileHandle& image, uint64_t size, Status failure) {
  if (image.Seek(static_cast<int64_t>(size)) && image.SetEnd()) return failure;
  return Status::Message(kEndMayBeDamaged).WithCode(failure.hostCode);
}

// The appended blocks in one write, and on the disk before the call succeeds.
Status Append(ImageUpdate& update, const TapeAppend& append, uint64_t oldSize) {
  fileHandle& image = update.Image();
  if (image.SeekToEnd() && image.Write(append.Data(), append.Size()) && image.Flush()) {
    update.ImageFlushed();
    return Status::Success();
  }
  return CutBack(image, oldSize, Status::Code(E_EWRITE));
}

}  // namespace

Status PackIntoTape(const char* packedFile, const char* srcPath, const char* addList, bool move) {
  GostraConfig config;
  GetConfig(config);
  ImageUpdateRequest<char> request;
  request.imagePath = packedFile;
  request.createMissing = true;
  request.sequential = true;
  request.maxSize = kLargestImage;
  request.move = move;
  request.srcPath = srcPath;
  request.addList = addList;
  return UpdateImage(request, [&](ImageUpdate& update) {
    uint64_t oldSize = update.Image().Size();
    TapeAppend append(oldSize);
    Status result = CheckImage(update.Image(), packedFile, append);
    if (result.ok()) result = ConvertAll(append, srcPath, addList, config);
    if (result.ok()) result = Append(update, append, oldSize);
    return result;
  });
}

}  // namespace gostra
