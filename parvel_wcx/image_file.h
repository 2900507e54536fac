// An image opened for changing: held open, unshared, while it is read and
// changed in memory, then replaced whole by a new file written beside it, so
// that a failure at any point leaves the image as it was.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/status.h"
#include "common/string.h"

class ImageFile {
 public:
  // Opens `path` for writing with `disposition` (OPEN_EXISTING or OPEN_ALWAYS):
  // 15 when it cannot be opened (a read-only image too), 14 above 64 MiB.
  Status Open(const char* path, uint32_t disposition);
  // Whether this call created the file; kept from the opening on, as closing
  // forgets it.
  bool Created() const { return created_; }
  uint64_t Size() const { return file_.Size(); }
  // Reads the whole file into `buffer` (Size() bytes): 18 on failure.
  Status ReadAll(uint8_t* buffer);
  // Writes `bytes` to a new file in the image's folder, flushes and closes it,
  // closes the image and moves the new file into its place in one step,
  // keeping the image's attributes and creation time. 19 when writing fails,
  // 17 when the image cannot be closed. On failure the image is unchanged and
  // the new file is removed.
  Status Replace(const uint8_t* bytes, uint32_t size);
  // Closes the image if it is still open (17 when that fails) and, with
  // `removeIfCreated`, deletes it when this call created it.
  Status Close(bool removeIfCreated);

 private:
  Status CreateTemporary(fileHandle& temporary, String& name);

  fileHandle file_;
  String path_;
  bool created_ = false;
};
