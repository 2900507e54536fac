// Changing tape images: appending files (PackFiles) and deleting entries
// (DeleteFiles). Either the whole change reaches the disk or the image keeps
// its bytes.
#pragma once

#include "common/status.h"

namespace gostra {

// Appends the files of `addList` (relative to `srcPath`) to the image, which is
// created when missing. Everything is converted in memory first; a failed
// write is cut back to the old end, and an image that the call created is
// removed again on failure. With `move`, the sources are deleted only once the
// image is written, flushed and closed.
Status PackIntoTape(const char* packedFile, const char* srcPath, const char* addList, bool move);

// Deletes the entries that `deleteList` names from the image: the image is
// opened with the checks (and failures) of opening it for listing, the kept
// entries are written to a working copy next to it, which replaces it once it
// is on the disk. On failure the image keeps its bytes and no copy is left.
Status DeleteFromTape(const char* packedFile, const char* deleteList);

}  // namespace gostra
