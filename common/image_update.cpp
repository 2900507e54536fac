#include "common/image_update.h"

#include "common/fatal.h"
#include "common/file_ops.h"

ImageUpdate::~ImageUpdate() {
  copy_.Discard();
  if (image_.IsOpen()) (void)image_.Close(true);
}

template <typename Ch>
Status ImageUpdate::Open(const ImageUpdateRequest<Ch>& request) {
  Status result = imagePath_.Assign(request.imagePath);
  if (result.failed()) return result;
  // The system refuses to open a read-only file for writing; said here as
  // well, for an account that the system lets write anyway, since the image
  // may be replaced rather than written in place.
  if (fileops::IsReadOnly(imagePath_.CStr())) return Status::Code(E_EOPEN);
  FileOptions options = FileOptions::Writing(request.createMissing ? kOpenAlways : kOpenExisting)
                            .AtMost(request.maxSize, request.tooLarge);
  if (request.sequential) options = options.With(FileFlag::Sequential);
  result = image_.Open(imagePath_.CStr(), options);
  created_ = result.ok() && image_.Created();
  return result;
}

template Status ImageUpdate::Open<char>(const ImageUpdateRequest<char>&);
template Status ImageUpdate::Open<char16_t>(const ImageUpdateRequest<char16_t>&);

Status ImageUpdate::StartCopy(fileHandle** copy) {
  *copy = nullptr;
  if (copyStarted_) FatalError("Working copy started twice");
  uint64_t creation = 0;
  bool haveCreation = image_.GetTimes(&creation, nullptr, nullptr);
  Status result = copy_.Create(imagePath_.CStr());
  if (result.failed()) return result;
  copyStarted_ = true;
  // A copy without it is still the image.
  if (haveCreation) (void)copy_.File().SetTimes(&creation, nullptr, nullptr);
  *copy = &copy_.File();
  return Status::Success();
}

Status ImageUpdate::CommitCopy() {
  Status result = copy_.Close();
  // The image is replaced only once nothing holds it open.
  KeepFirstFailure(result, image_.Close(true));
  if (result.ok() && !copy_.Replace()) result = Status::Code(E_EWRITE);
  if (result.ok()) copyStarted_ = false;
  return result;
}

Status ImageUpdate::Finish(Status result) {
  if (result.ok() && copyStarted_) {
    result = CommitCopy();
  } else if (result.ok()) {
    if (!imageFlushed_ && !image_.Flush()) result = Status::Code(E_EWRITE);
    KeepFirstFailure(result, image_.Close(true));
  }
  if (result.ok()) return result;
  copyStarted_ = false;
  copy_.Discard();
  if (image_.IsOpen()) (void)image_.Close(true);
  if (created_) (void)fileops::RemoveFile(imagePath_.CStr());
  created_ = false;
  return result;
}
