#include "common/image_update.h"

#include "common/fatal.h"
#include "common/file_ops.h"
#include "common/string.h"
#include "common/unique.h"

namespace {

// A fresh name is tried this often when the one drawn already exists.
constexpr int kCopyNameAttempts = 5;

// "<image>.<unique number>.temp": beside the image, so that the replacement is
// a rename within one folder.
Status AppendCopySuffix(SystemPath& path) {
  char number[kMaxDecimalDigits + 2] = {'.'};
  WriteDecimal(number + 1, StirWithTime());
  Status result = path.Append(number);
  if (result.ok()) result = path.Append(".temp");
  return result;
}

}  // namespace

ImageUpdate::~ImageUpdate() {
  DiscardCopy();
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
  result = image_.Open(imagePath_.CStr(), true, request.createMissing ? kOpenAlways : kOpenExisting,
                       request.sequential, false, request.maxSize, request.tooLarge, false);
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
  Status result = Status::Code(E_ECREATE);
  for (int attempt = 0; attempt < kCopyNameAttempts; ++attempt) {
    result = copyPath_.Assign(imagePath_.CStr());
    if (result.ok()) result = AppendCopySuffix(copyPath_);
    if (result.failed()) break;
    result = copy_.Open(copyPath_.CStr(), true, kCreateNew, true, false, kNoSizeLimit, Status::Success(), false);
    if (result.ok() || !fileops::IsAlreadyExists(copy_.LastError())) break;
  }
  if (result.failed()) {
    result.hostCode = E_ECREATE;
    return result;
  }
  copyStarted_ = true;
  // A copy without it is still the image.
  if (haveCreation) (void)copy_.SetTimes(&creation, nullptr, nullptr);
  *copy = &copy_;
  return Status::Success();
}

Status ImageUpdate::CommitCopy() {
  bool written = copy_.FlushView() && copy_.Unmap() && copy_.Flush();
  Status result = copy_.Close(true);
  if (!written) result = Status::Code(E_EWRITE);
  // The image is replaced only once nothing holds it open.
  KeepFirstFailure(result, image_.Close(true));
  if (result.ok() && !fileops::ReplaceWith(copyPath_.CStr(), imagePath_.CStr())) result = Status::Code(E_EWRITE);
  if (result.ok()) copyStarted_ = false;
  return result;
}

void ImageUpdate::DiscardCopy() {
  if (!copyStarted_) return;
  copyStarted_ = false;
  if (copy_.IsOpen()) (void)copy_.Close(true);
  (void)fileops::RemoveFile(copyPath_.CStr());
}

Status ImageUpdate::Finish(Status result) {
  if (result.ok() && copyStarted_) {
    result = CommitCopy();
  } else if (result.ok()) {
    if (!imageFlushed_ && !image_.Flush()) result = Status::Code(E_EWRITE);
    KeepFirstFailure(result, image_.Close(true));
  }
  if (result.ok()) return result;
  DiscardCopy();
  if (image_.IsOpen()) (void)image_.Close(true);
  if (created_) (void)fileops::RemoveFile(imagePath_.CStr());
  created_ = false;
  return result;
}
