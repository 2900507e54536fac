// Changing MBH images, the work of PackFilesW: disks replaced in place in an
// existing image, or a new image of as many disks as the user asks for, each
// empty or filled from one disk image.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/wcx.h"
#include "lumeck_wcx/mbh_format.h"

namespace lumeck {

struct PackRequest {
  const char16_t* packedFile;  // the image
  const char16_t* subPath;     // must be empty: an image has no folders
  const char16_t* srcPath;     // the folder of the sources
  const char16_t* addList;     // names, each ended by a zero, the list by an empty name
  bool move;                   // delete the sources once the image is safe
  tProcessDataProcW progress;  // may be null
};

// Room for the messages that packing composes (a missing disk's number).
struct PackMessages {
  char text[kPackedNameMessageSize];
};

// Does the whole call. A failed creation leaves no file behind; sources are
// deleted (move mode) only after the image is written and closed. A composed
// message lives in `messages`, which must outlive the result.
Status PackIntoImage(const PackRequest& request, PackMessages& messages);

}  // namespace lumeck
