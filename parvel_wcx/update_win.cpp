#include <windows.h>

#include <cstring>

#include "bsdos/volume.h"
#include "common/heap.h"
#include "common/wcx.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/image_file.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"
#include "parvel_wcx/update.h"

namespace {

const char kCannotOpenSource[] = "Error opening file or file is too large";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
  uint32_t count = 0;
  for (const char* entry = addList; *entry != 0; entry += strlen(entry) + 1) ++count;
  bool failed = false;
  for (uint32_t k = count; k-- > 0;) {
    const char* entry = addList;
    for (uint32_t i = 0; i < k; ++i) entry += strlen(entry) + 1;
    String path;
    size_t length = strlen(entry);
    bool directory = length > 0 && IsSeparator(entry[length - 1]);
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

// The image's bytes in a heap block, read from the file or made new.
struct ImageBytes {
  ~ImageBytes() { Free(bytes); }
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
};

Status ReadImage(ImageFile& image, ImageBytes& out) {
  out.bytes = static_cast<uint8_t*>(Allocate(image.Size()));
  if (out.bytes == nullptr) return Status::OutOfMemory();
  out.size = static_cast<uint32_t>(image.Size());
  return image.ReadAll(out.bytes);
}

// The changed image goes back into its file: the FAT written into both
// copies, then the whole buffer through a file that replaces the image.
Status SaveImage(ImageFile& image, bsdos::Volume& volume, const ImageBytes& bytes) {
  bsdos::writeBackFat(volume);
  return image.Replace(bytes.bytes, bytes.size);
}

}  // namespace

Status packFiles(const char* packedFile, const char* subPath, const char* srcPath, const char* addList, int flags,
                 NewImageStep newImage) {
  ParvelConfig config;
  GetConfig(config);
  ImageFile image;
  ImageBytes bytes;
  bool createOnly = false;
  bool written = false;
  Status status = image.Open(packedFile, kOpenAlways);
  if (status.ok() && image.Size() == 0) {
    NewImage made;
    status = newImage(config, made);
    bytes.bytes = made.bytes;
    bytes.size = made.size;
    createOnly = made.createOnly;
  } else if (status.ok()) {
    status = ReadImage(image, bytes);
  }
  if (status.ok()) {
    bsdos::Volume volume;
    status = bsdos::openVolume(volume, bytes.bytes, bytes.size, true);
    if (status.ok() && !createOnly) {
      DiskSources sources(srcPath);
      status = packIntoVolume(volume, config, subPath, addList, flags, sources);
    }
    if (status.ok()) status = SaveImage(image, volume, bytes);
    written = status.ok();
  }
  // An image this call created goes again unless it was written whole.
  Status closed = image.Close(!written);
  if (status.ok()) status = closed;
  if (status.ok() && (flags & PK_PACK_MOVE_FILES) && !createOnly) status = DeleteSources(srcPath, addList);
  return status;
}

Status deleteFiles(const char* packedFile, const char* deleteList) {
  ParvelConfig config;
  GetConfig(config);
  ImageFile image;
  ImageBytes bytes;
  Status status = image.Open(packedFile, kOpenExisting);
  if (status.ok()) status = ReadImage(image, bytes);
  if (status.ok()) {
    bsdos::Volume volume;
    status = bsdos::openVolume(volume, bytes.bytes, bytes.size, true);
    if (status.ok()) status = deleteFromVolume(volume, config, deleteList);
    if (status.ok()) status = SaveImage(image, volume, bytes);
  }
  KeepFirstFailure(status, image.Close(false));
  return status;
}
