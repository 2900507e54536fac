// The open tape image: the handle the host holds between OpenArchive and
// CloseArchive. Its entries point into the image's mapped view, which stays
// mapped until the record is freed.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/status.h"
#include "common/wcx.h"
#include "gostra_wcx/tape_model.h"

constexpr uint32_t kArchivePathSize = 260;  // 259 characters and the terminator
constexpr uint64_t kLargestImage = 0x7FFFFFFF;  // images of 2 GiB and more are refused (14)

struct TapeArchive {
  fileHandle imageFile;
  TapeModel model;              // configuration copy, dosTime and the entries
  uint32_t cursor = 0;          // the entry ReadHeader reports and ProcessFile acts on
  uint32_t openMode = 0;        // the host's OpenMode, kept as given
  uint64_t lastWriteTime = 0;   // FILETIME of the image
  uint64_t creationTime = 0;
  char archivePath[kArchivePathSize] = {};
};

extern const char kArchivePathTooLong[];  // "Archive path too long"

// The image path must fit the host's field: "Archive path too long" (shown) otherwise.
Status checkArchivePath(const char* path);

// The times of an open image: 15 when they cannot be read or the last write
// has no MS-DOS time (before 1980).
Status readImageTimes(fileHandle& image, uint64_t* creation, uint64_t* lastWrite, uint32_t* dosTime);

// OpenArchive and CloseArchive as the host calls them: a new record on the
// guarded heap with a snapshot of the configuration, the image opened and
// listed; a failure is shown and its code put into `data->OpenResult`. Closing
// frees the record and gives the result of closing the image. Without
// `listEntries` the image is only outlined (deleting walks it again itself),
// with the same checks and failures.
TapeArchive* openArchive(tOpenArchiveData* data, bool listEntries = true);
Status closeArchive(TapeArchive* archive);

// Opens and maps the image at `path`, reads its times, lists it and checks the
// names (or only outlines it); the model's configuration must be set. On
// failure the caller frees the record, which closes the image if it is still open.
Status openTape(TapeArchive& archive, const char* path, bool listEntries = true);

// Tests (PK_TEST) or extracts (PK_EXTRACT, to `destName`) one entry; any other
// operation only checks it. A failed extraction leaves no file behind.
Status processEntry(const TapeArchive& archive, const TapeEntry& entry, int operation, const char* destName);
