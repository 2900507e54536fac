// Deleting entries of an image in memory by the host paths the listing shows:
// files, empty directories ("A\"), and directories or "CYCLE" groups with
// everything in them ("A\*.*"). Writing the image back is the caller's.
#pragma once

#include "bsdos/volume.h"
#include "common/status.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

// Deletes the paths of `deleteList` (NUL-terminated, ended by an empty one)
// from `volume`, which is open over a writable buffer and has no view yet; the
// view is built with `config` as the listing builds it. The first failure ends
// the deleting; the buffer is then not to be saved.
Status DeleteFromVolume(bsdos::Volume& volume, const ParvelConfig& config, const char* deleteList);

}  // namespace parvel
