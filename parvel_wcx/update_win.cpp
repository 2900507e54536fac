#include <windows.h>

#include <cstring>

#include "bsdos/volume.h"
#include "bsdos/volume_write.h"
#include "common/heap.h"
#include "common/list.h"
#include "common/string.h"
#include "common/wcx.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/image_file.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"
#include "parvel_wcx/update.h"

namespace {

const char kCannotOpenSource[] = "Error opening file or file is too large";

bool ToDosDateTime(const FILETIME& local, uint32_t* out) {
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return false;
  *out = uint32_t{date} << 16 | time;
  return true;
}

// The host's files below SrcPath.
class DiskSources : public PackSources {
 public:
  explicit DiskSources(const char* srcPath) : srcPath_(srcPath) {}

  bool IsDirectory(const char* entry) override {
    if (SourcePath(entry).failed()) return false;
    DWORD attributes = GetFileAttributesA(path_.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  Status Open(const char* entry, File* out) override {
    Status status = SourcePath(entry);
    if (status.failed()) return status;
    if (file_.Open(path_.CStr(), false, kOpenExisting, true, true, kMaxImageFileSize, Status::Plain(), false).failed())
      return Status::Message(kCannotOpenSource);
    uint64_t lastWrite = 0;
    FILETIME utc, local;
    uint32_t dateTime = 0;
    if (file_.GetTimes(nullptr, nullptr, &lastWrite)) {
      utc.dwLowDateTime = static_cast<DWORD>(lastWrite);
      utc.dwHighDateTime = static_cast<DWORD>(lastWrite >> 32);
      if (!FileTimeToLocalFileTime(&utc, &local) || !ToDosDateTime(local, &dateTime)) dateTime = 0;
    }
    if (dateTime == 0) {
      (void)file_.Close(true);
      return Status::Code(E_EOPEN);
    }
    out->bytes = file_.IsEmptyMapping() ? nullptr : file_.View();
    out->size = static_cast<uint32_t>(file_.Size());
    out->dateTime = dateTime;
    return Status::Success();
  }

  Status Close() override { return file_.Close(true); }

  uint32_t Now() override {
    SYSTEMTIME now;
    FILETIME local;
    uint32_t dateTime = 0;
    GetLocalTime(&now);
    if (!SystemTimeToFileTime(&now, &local) || !ToDosDateTime(local, &dateTime)) return 0;
    return dateTime;
  }

 private:
  Status SourcePath(const char* entry) {
    path_.Clear();
    Status status = path_.Append(srcPath_);
    if (status.ok()) status = path_.AppendPath(entry);
    return status;
  }

  const char* srcPath_;
  String path_;
  fileHandle file_;
};

// Move mode: the sources go once the image is safe, the last entry first (a
// directory's files before the directory); every one is tried.
Status DeleteSources(const char* srcPath, const char* addList) {
  PtrList entries;
  for (const char* entry = addList; *entry != 0; entry += strlen(entry) + 1) {
    Status added = entries.Add(const_cast<char*>(entry));
    if (added.failed()) return added;
  }
  bool failed = false;
  String path;
  for (uint32_t k = entries.Count(); k-- > 0;) {
    const char* entry = static_cast<const char*>(entries.At(k));
    size_t length = strlen(entry);
    bool directory = length > 0 && IsPathSeparator(entry[length - 1]);
    path.Clear();
    if (path.Append(srcPath).failed() || path.AppendPath(entry).failed()) {
      failed = true;
      continue;
    }
    if (directory) path.RemoveLast();
    BOOL removed = directory ? RemoveDirectoryA(path.CStr()) : DeleteFileA(path.CStr());
    if (!removed) failed = true;
  }
  return failed ? Status::Message("Error deleting source files/directories") : Status::Success();
}

// Changes the image through its working copy: `change` works on the copy's
// volume (open, its view not yet built); when it succeeds the FAT is written
// back and the copy takes the image's place.
template <typename Change>
Status ChangeImage(ImageFile& image, const NewImage* made, Change change) {
  {
    // Checked over the image itself first, so that no copy is made of a file
    // that is no image at all.
    bsdos::Volume original;
    const uint8_t* bytes = made ? made->bytes : image.Bytes();
    uint64_t size = made ? made->size : image.Size();
    Status status = bsdos::openVolume(original, const_cast<uint8_t*>(bytes), size, true);
    if (status.ok()) status = bsdos::checkWritable(original);
    if (status.failed()) return status;
  }
  uint8_t* copy = nullptr;
  Status status = image.StartCopy(made ? made->bytes : nullptr, made ? made->size : 0, &copy);
  if (status.failed()) return status;
  {
    bsdos::Volume volume;
    status = bsdos::openVolume(volume, copy, made ? made->size : image.Size(), true);
    // File data goes to the copy as a write of the file: writing it through
    // the mapping would fault its pages in one by one.
    volume.dataWriter = [](void* context, uint32_t offset, const uint8_t* bytes, uint32_t count) {
      return static_cast<ImageFile*>(context)->WriteAt(offset, bytes, count);
    };
    volume.dataWriterContext = &image;
    if (status.ok()) status = change(volume);
    if (status.failed()) return status;
    bsdos::writeBackFat(volume);
  }
  return image.Commit();
}

}  // namespace

Status packFiles(const char* packedFile, const char* subPath, const char* srcPath, const char* addList, int flags,
                 NewImageStep newImage) {
  ParvelConfig config;
  GetConfig(config);
  ImageFile image;
  NewImage made;
  bool written = false;
  Status status = image.Open(packedFile, kOpenAlways);
  bool isNew = status.ok() && image.Size() == 0;
  if (isNew) status = newImage(config, made);
  if (status.ok()) {
    DiskSources sources(srcPath);
    status = ChangeImage(image, isNew ? &made : nullptr, [&](bsdos::Volume& volume) {
      if (made.createOnly) return Status::Success();
      return packIntoVolume(volume, config, subPath, addList, flags, sources);
    });
    written = status.ok();
  }
  Free(made.bytes);
  // An image this call created goes again unless it was written whole.
  Status closed = image.Close(!written);
  if (status.ok()) status = closed;
  if (status.ok() && (flags & PK_PACK_MOVE_FILES) && !made.createOnly) status = DeleteSources(srcPath, addList);
  return status;
}

Status deleteFiles(const char* packedFile, const char* deleteList) {
  ParvelConfig config;
  GetConfig(config);
  ImageFile image;
  Status status = image.Open(packedFile, kOpenExisting);
  if (status.ok()) {
    status = ChangeImage(image, nullptr, [&](bsdos::Volume& volume) {
      return deleteFromVolume(volume, config, deleteList);
    });
  }
  KeepFirstFailure(status, image.Close(false));
  return status;
}
