// An image opened for changing. The image itself is only read: it is held
// open, unshared, while a working copy beside it (a new file in the same
// folder, mapped into memory) is changed; the copy then replaces the image in
// one step. So a failure at any point leaves the image as it was, and the
// image's bytes never pass through a buffer of their own.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/status.h"
#include "common/string.h"

class ImageFile {
 public:
  // Opens `path` for writing with `disposition` (OPEN_EXISTING or OPEN_ALWAYS)
  // and maps what it holds for reading: 15 when it cannot be opened (a
  // read-only image too), 14 above 64 MiB.
  Status Open(const char* path, uint32_t disposition);
  // Whether this call created the file; kept from the opening on, as closing
  // forgets it.
  bool Created() const { return created_; }
  uint64_t Size() const { return image_.Size(); }
  // The image's bytes, read-only (Size() of them; none for an empty file).
  const uint8_t* Bytes() const { return Size() == 0 ? nullptr : image_.View(); }

  // Makes the working copy from `bytes` (`size` of them; the image's own when
  // null), with the image's creation time, and maps it for changing: 19 when
  // it cannot be written.
  Status StartCopy(const uint8_t* bytes, uint32_t size, uint8_t** copy);
  // Writes `count` bytes at `offset` of the working copy through the file
  // rather than its mapping (which shows them too): 19 when that fails.
  Status WriteAt(uint32_t offset, const uint8_t* bytes, uint32_t count);
  // Flushes the working copy to disk and moves it into the image's place,
  // keeping the image's attributes: 19 when that fails, 17 when the image
  // cannot be closed. The image is unchanged unless this succeeds.
  Status Commit();
  // Closes what is still open (17 when the image cannot be closed), removes a
  // working copy that was not committed and, with `removeIfCreated`, the image
  // when this call created it.
  Status Close(bool removeIfCreated);

 private:
  Status CreateCopy();

  fileHandle image_;
  fileHandle copy_;
  String path_;
  String copyPath_;
  bool created_ = false;
};
