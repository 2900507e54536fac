// PackFiles and DeleteFiles of the Parvel packer plug-in, as a rewrite in the
// update frame: the image is checked where it lies, copied whole into the
// working copy, changed there through its mapping and written back as a whole
// when every step succeeded.
#include "parvel_wcx/update.h"

#include "bsdos/volume.h"
#include "bsdos/volume_write.h"
#include "common/file_handle.h"
#include "common/file_ops.h"
#include "common/dos_time.h"
#include "common/heap.h"
#include "common/image_update.h"
#include "common/string.h"
#include "common/system_path.h"
#include "common/wcx.h"
#include "parvel_wcx/delete_volume.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/pack_volume.h"

namespace parvel {

namespace {

const char kCannotOpenSource[] = "Error opening file or file is too large";

// The host's files below SrcPath.
class DiskSources : public PackSources {
 public:
  explicit DiskSources(const char* srcPath) : srcPath_(srcPath) {}

  bool IsDirectory(const char* entry) override {
    return SourcePath(entry).ok() && fileops::IsFolder(path_.CStr());
  }

  Status Open(const char* entry, File* out) override {
    Status status = SourcePath(entry);
    if (status.failed()) return status;
    if (file_
            .Open(path_.CStr(), FileOptions::Reading()
                                    .With(FileFlag::Sequential | FileFlag::Mapped)
                                    .AtMost(kMaxImageFileSize, Status::Plain()))
            .failed())
      return Status::Message(kCannotOpenSource);
    uint64_t lastWrite = 0;
    uint32_t dateTime = file_.GetTimes(nullptr, nullptr, &lastWrite) ? LocalDosTime(lastWrite) : 0;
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

  uint32_t Now() override { return LocalDosTimeNow(); }

 private:
  Status SourcePath(const char* entry) {
    text_.Clear();
    Status status = text_.Append(srcPath_);
    if (status.ok()) status = text_.AppendPath(entry);
    if (status.ok()) status = path_.Assign(text_.CStr());
    return status;
  }

  const char* srcPath_;
  String text_;
  SystemPath path_;
  fileHandle file_;
};

// File data goes to the copy as a write of the file: writing it through the
// mapping would fault its pages in one by one.
Status WriteToCopy(void* context, uint32_t offset, const uint8_t* bytes, uint32_t count) {
  auto* copy = static_cast<fileHandle*>(context);
  if (!copy->Seek(offset) || !copy->Write(bytes, count)) return Status::Code(E_EWRITE);
  return Status::Success();
}

// The rewrite: `change` works on the copy's volume (open, its view not yet
// built); when it succeeds the FAT is written back. `made` is the image of a
// new file, else the image's own bytes are taken.
template <typename Change>
Status ChangeImage(ImageUpdate& update, const NewImage* made, Change change) {
  fileHandle& image = update.Image();
  if (made == nullptr && image.Size() != 0 && !image.Map(false)) return Status::Code(E_EREAD);
  const uint8_t* bytes = made ? made->bytes : image.Size() == 0 ? nullptr : image.View();
  uint64_t size = made ? made->size : image.Size();
  {
    // Checked over the image itself first, so that no copy is made of a file
    // that is no image at all.
    bsdos::Volume original;
    Status status = bsdos::openVolume(original, const_cast<uint8_t*>(bytes), size, true);
    if (status.ok()) status = bsdos::CheckWritable(original);
    if (status.failed()) return status;
  }
  fileHandle* copy = nullptr;
  Status status = update.StartCopy(&copy);
  if (status.failed()) return status;
  if (!copy->Write(bytes, size) || !copy->Map(true)) return Status::Code(E_EWRITE);
  bsdos::Volume volume;
  status = bsdos::openVolume(volume, copy->MutableView(), size, true);
  volume.dataWriter = WriteToCopy;
  volume.dataWriterContext = copy;
  if (status.ok()) status = change(volume);
  if (status.ok()) bsdos::writeBackFat(volume);
  return status;
}

ImageUpdateRequest<char> RequestFor(const char* packedFile) {
  ImageUpdateRequest<char> request;
  request.imagePath = packedFile;
  request.maxSize = kMaxImageFileSize;
  return request;
}

}  // namespace

Status PackIntoImage(const char* packedFile, const char* subPath, const char* srcPath, const char* addList, int flags,
                 NewImageStep newImage) {
  ParvelConfig config;
  GetConfig(config);
  ImageUpdateRequest<char> request = RequestFor(packedFile);
  request.createMissing = true;
  request.move = (flags & PK_PACK_MOVE_FILES) != 0;
  request.srcPath = srcPath;
  request.addList = addList;
  request.removeFolders = true;
  NewImage made;
  Status status = UpdateImage(request, [&](ImageUpdate& update) {
    // A file that does not exist yet or is empty gets a new image.
    bool isNew = update.Image().Size() == 0;
    if (isNew) {
      Status prepared = newImage(config, made);
      if (prepared.failed()) return prepared;
      if (made.createOnly) update.KeepSources();
    }
    DiskSources sources(srcPath);
    return ChangeImage(update, isNew ? &made : nullptr, [&](bsdos::Volume& volume) {
      if (made.createOnly) return Status::Success();
      return PackIntoVolume(volume, config, subPath, addList, flags, sources);
    });
  });
  Free(made.bytes);
  return status;
}

Status DeleteFromImage(const char* packedFile, const char* deleteList) {
  ParvelConfig config;
  GetConfig(config);
  return UpdateImage(RequestFor(packedFile), [&](ImageUpdate& update) {
    return ChangeImage(update, nullptr, [&](bsdos::Volume& volume) {
      return DeleteFromVolume(volume, config, deleteList);
    });
  });
}

}  // namespace parvel
