// Changing tape images: appending files (PackFiles) and deleting entries
// (DeleteFiles). Either the whole change reaches the disk or the image keeps
// its bytes.
#pragma once

#include "common/status.h"
#include "gostra_wcx/tape_archive.h"

// Appends the files of `addList` (relative to `srcPath`) to the image, which is
// created when missing. Everything is converted in memory first; a failed
// write is cut back to the old end, and an image that the call created is
// removed again on failure. With `move`, the sources are deleted only once the
// image is written, flushed and closed.
Status packFiles(const char* packedFile, const char* srcPath, const char* addList, bool move);

// Writes the entries of the open `archive` that `deleteList` does not name to a
// new temporary file next to the image, flushes it, closes the archive and
// replaces the image with it. Takes the archive: it is closed and freed in
// every case. On failure the image keeps its bytes and the temporary file is gone.
Status deleteEntries(TapeArchive* archive, const char* deleteList);
