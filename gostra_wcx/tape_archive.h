// The Gostra plug-in's reader of tape images (common/archive_reader.h). Its
// entries point into the image's mapped view, which stays mapped until the
// reader is closed.
#pragma once
#include <cstdint>

#include "common/archive_reader.h"
#include "common/file_handle.h"
#include "common/status.h"
#include "common/string.h"
#include "gostra_wcx/tape_model.h"

namespace gostra {

constexpr uint64_t kLargestImage = 0x7FFFFFFF;  // images of 2 GiB and more are refused (14)

struct TapeArchive {
  using Char = char;

  fileHandle imageFile;
  TapeModel model;             // configuration copy, dosTime and the entries
  uint32_t openMode = 0;       // the host's OpenMode, kept as given
  uint64_t lastWriteTime = 0;  // FILETIME of the image
  uint64_t creationTime = 0;
  String name;                 // the name Describe formed last

  // A snapshot of the configuration; the image opened and mapped, its times
  // read, its entries listed and their names checked.
  Status Open(const OpenRequest<char>& request);
  uint32_t EntryCount() const { return model.entries.Count(); }
  // The entry's listed name is formed here: "Filename too long" when it would
  // not fit the host's field.
  Status Describe(uint32_t index, ListedEntry<char>& out);
  bool IsFolder(uint32_t) const { return false; }
  // Tests (PK_TEST) or extracts (PK_EXTRACT, to `destName`) the entry; any
  // other operation only checks it. A failed extraction leaves no file behind.
  Status Extract(uint32_t index, int operation, const char* destName);
  Status Close() { return imageFile.Close(true); }
};

// The times of an open image: 15 when they cannot be read or the last write
// has no MS-DOS time (before 1980).
Status ReadImageTimes(fileHandle& image, uint64_t* creation, uint64_t* lastWrite, uint32_t* dosTime);

}  // namespace gostra
