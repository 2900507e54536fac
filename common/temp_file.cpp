/*
 * Makes a uniquely named copy beside the target and moves it into place or removes it. exists_
 * records that a copy made here is on the disk; it is set only after a successful open, so Discard
 * cannot remove a file that belongs to someone else.
 */
#include "common/temp_file.h"

#include "common/file_ops.h"
#include "common/string.h"
#include "common/unique.h"

namespace {

// A fresh name is tried this often when the one drawn already exists.
constexpr int kNameAttempts = 5;

// ".<unique number>.temp" after the target's name: beside it, so that the
// replacement is a rename within one folder.
Status AppendSuffix(SystemPath& path) {
  // Holds the dot, up to 20 digits and a terminator, which the zero-filled rest of the array
  // supplies.
  char number[kMaxDecimalDigits + 2] = {'.'};
  WriteDecimal(number + 1, StirWithTime());
  Status result = path.Append(number);
  if (result.ok()) result = path.Append(".temp");
  return result;
}

}  // namespace

Status TempFile::Create(const char* target) { return CreateAny(target); }
Status TempFile::Create(const char16_t* target) { return CreateAny(target); }

template <typename Ch>
Status TempFile::CreateAny(const Ch* target) {
  Discard();
  Status result = target_.Assign(target);
  for (int attempt = 0; attempt < kNameAttempts && result.ok(); ++attempt) {
    result = path_.Assign(target_.CStr());
    if (result.ok()) result = AppendSuffix(path_);
    if (result.failed()) break;
    result = file_.Open(path_.CStr(), FileOptions::Writing(kCreateNew).With(FileFlag::Sequential));
    if (result.ok() || !fileops::IsAlreadyExists(file_.LastError())) break;
    result = Status::Success();  // the name is taken: another one is drawn
  }
  // After five taken names the loop ends with a successful result but no open file; this turns
  // that into a failure.
  if (result.ok() && !file_.IsOpen()) result = Status::Code(E_ECREATE);
  if (result.failed()) {
    lastError_ = file_.LastError();
    return result.WithCode(E_ECREATE);
  }
  exists_ = true;
  return Status::Success();
}

Status TempFile::Close() {
  // Stops at the first step that fails, yet the file is closed below in either case.
  bool written = file_.FlushView() && file_.Unmap() && file_.Flush();
  if (!written) lastError_ = file_.LastError();
  Status closed = file_.Close(true);
  if (closed.failed() && lastError_ == 0) lastError_ = file_.LastError();
  return written ? closed : Status::Code(E_EWRITE);
}

bool TempFile::Replace() {
  if (!fileops::ReplaceWith(path_.CStr(), target_.CStr())) {
    lastError_ = fileops::LastError();
    return false;
  }
  // The name now belongs to the target, so the destructor must find nothing to discard.
  exists_ = false;
  return true;
}

Status TempFile::Keep(const char* failedText) {
  Status closed = Close();
  // A failed Close skips Replace, leaving the target as it was.
  if (closed.ok() && Replace()) return Status::Success();
  Discard();
  // Discard leaves lastError_ alone, so the original error is reported.
  return Status::OsError(lastError_, failedText);
}

void TempFile::Discard() {
  if (!exists_) return;
  exists_ = false;
  if (file_.IsOpen()) (void)file_.Close(true);
  (void)fileops::RemoveFile(path_.CStr());
}
