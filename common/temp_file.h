// A working copy of a file, made beside it: "<target>.<number>.temp", new and
// empty, written by its owner, then either kept by moving it over the target
// in one step or discarded. The update frame's working copy of an image and
// the settings file written anew on Linux are such copies.
//
//   TempFile copy;
//   Status made = copy.Create(target);          // 16 when no name can be had
//   ... copy.File().Write(...) ...
//   Status kept = copy.Keep();                  // flushed, closed, over the target
//
// A copy neither kept nor discarded is discarded by the destructor.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/status.h"
#include "common/system_path.h"

class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Discard(); }

  // Makes the copy beside `target`, open for writing (and reading), read and
  // written front to back. A name that is taken is drawn again a few times.
  Status Create(const char* target);
  Status Create(const char16_t* target);

  fileHandle& File() { return file_; }
  const PathChar* Path() { return path_.CStr(); }
  // The OS error of the failure that ended Create, Close or Replace.
  uint32_t LastError() const { return lastError_; }

  // The first step of keeping it: what was written (through a mapping, too) is
  // on the disk and the file is closed. 19 when a flush fails, 17 when the
  // close does.
  Status Close();
  // The second: the closed copy takes the target's place (fileops::ReplaceWith).
  // False, with LastError set, when it could not; the copy is then still there.
  bool Replace();
  // Both steps; a failure is the OS error's status with `failedText`.
  Status Keep(const char* failedText);
  // Removes the copy (closed first when still open); nothing when there is none.
  void Discard();

 private:
  template <typename Ch>
  Status CreateAny(const Ch* target);

  fileHandle file_;
  SystemPath target_;
  SystemPath path_;
  bool exists_ = false;
  uint32_t lastError_ = 0;
};
