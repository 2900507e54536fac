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

// The image, checked where it lies before a copy is made of it (so that no
// copy is made of a file that is no image at all), copied whole into the
// working copy, which is then mapped.
Status CopyImage(ImageUpdate& update, fileHandle** copy) {
  fileHandle& image = update.Image();
  if (image.Size() != 0 && !image.Map(false)) return Status::Code(E_EREAD);
  const uint8_t* bytes = image.Size() == 0 ? nullptr : image.View();
  bsdos::Volume original;
  Status status = bsdos::openVolume(original, const_cast<uint8_t*>(bytes), image.Size(), true);
  if (status.ok()) status = bsdos::CheckWritable(original);
  if (status.ok()) status = update.StartCopy(copy);
  if (status.failed()) return status;
  if (!(*copy)->Write(bytes, image.Size()) || !(*copy)->Map(true)) return Status::Code(E_EWRITE);
  return Status::Success();
}

// A new image, made straight in the working copy: the copy gets its length
// first (zeros, which cost nothing until written), its runs of sectors are
// written to it as a file, and only the boot sector and the FAT go through its
// mapping. Then checked as an image read from a file is.
Status MakeImage(ImageUpdate& update, NewImage& made, fileHandle** copy) {
  Status status = update.StartCopy(copy);
  if (status.failed()) return status;
  fileHandle& file = **copy;
  if (!file.Seek(made.size) || !file.SetEnd() || !file.Map(true)) return Status::Code(E_EWRITE);
  status = made.Build(file.MutableView(), WriteToCopy, &file);
  bsdos::Volume built;
  if (status.ok()) status = bsdos::openVolume(built, file.MutableView(), made.size, true);
  if (status.ok()) status = bsdos::CheckWritable(built);
  return status;
}

// The rewrite: `change` works on the copy's volume (open, its view not yet
// built); when it succeeds the FAT is written back. `made` is a new image to
// make, else the image's own bytes are taken.
template <typename Change>
Status ChangeImage(ImageUpdate& update, NewImage* made, Change change) {
  fileHandle* copy = nullptr;
  Status status = made != nullptr ? MakeImage(update, *made, &copy) : CopyImage(update, &copy);
  if (status.failed()) return status;
  bsdos::Volume volume;
  status = bsdos::openVolume(volume, copy->MutableView(), copy->MappedSize(), true);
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
  return UpdateImage(request, [&](ImageUpdate& update) {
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
