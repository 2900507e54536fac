/*
 * Carries the platform-neutral life of a file. Opening copies the path, opens the file, checks its
 * size and maps it on request; a step that fails after the system open closes the handle again.
 * Closing undoes this in reverse order and may delete the file. The error code outlives Close, so
 * it can still be read after a failed Open.
 */
#include "common/file_handle.h"

#include "common/heap.h"
#include "common/legacy_texts.h"

fileHandle::~fileHandle() {
  if (isOpen_) (void)Close(false);
  Reset();
}

void fileHandle::Reset() {
  Free(path_);
  handle_ = 0;
  created_ = false;
  size_ = 0;
  mapping_ = 0;
  view_ = nullptr;
  mappedSize_ = 0;
  lastError_ = 0;
  path_ = nullptr;
  pathWide_ = false;
  deleteOnClose_ = false;
  isOpen_ = false;
}

void fileHandle::Record(uint32_t error) {
  // Keeps the first error, so that a failing cleanup cannot hide the cause.
  if (lastError_ == 0) lastError_ = error;
}

Status fileHandle::Open(const char* path, const FileOptions& options) { return OpenAny(path, options); }
Status fileHandle::Open(const char16_t* path, const FileOptions& options) { return OpenAny(path, options); }

template <typename Ch>
Status fileHandle::OpenAny(const Ch* path, const FileOptions& options) {
  // Refused before Reset, which would zero a live handle and leak it.
  if (handle_ != 0 || mapping_ != 0) return Status::Message(legacy_text::kFileHandleOpen);
  Reset();
  Status failure = Status::Code(options.Creates() ? E_ECREATE : E_EOPEN);
  Status kept = KeepPath(path);
  if (kept.failed()) return kept;
  deleteOnClose_ = Has(options.flags, FileFlag::DeleteOnClose);
  if (!OpenSystem(options)) {
    // Opened, but not a file this class can hold.
    if (handle_ != 0) (void)Close(!created_);
    created_ = false;
    deleteOnClose_ = false;
    return failure;
  }
  // From here on a failure closes with `keep` set to !created_: unless created_ is set, the file
  // stays on disk even under DeleteOnClose.
  if (!QuerySize(size_)) {
    (void)Close(!created_);
    return failure;
  }
  if (size_ > options.maxSize) {
    (void)Close(!created_);
    return options.tooLarge;
  }
  if (Has(options.flags, FileFlag::Mapped) && !Map(options.write)) {
    (void)Close(!created_);
    return failure;
  }
  isOpen_ = true;
  return Status::Success();
}

Status fileHandle::Close(bool keep) {
  // View, handle, name, in this order: Windows does not delete a file that is still mapped. A
  // failing step does not stop the later ones.
  bool ok = Unmap();
  if (handle_ != 0) {
    if (!CloseSystem()) ok = false;
    if (deleteOnClose_ && !keep && !DeletePath()) ok = false;
  }
  handle_ = 0;
  size_ = 0;
  deleteOnClose_ = false;
  created_ = false;
  isOpen_ = false;
  Free(path_);
  path_ = nullptr;
  return ok ? Status::Success() : Status::Code(E_ECLOSE);
}
