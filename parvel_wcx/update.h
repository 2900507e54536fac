// PackFiles and DeleteFiles of the Parvel packer plug-in: the image read whole
// into memory, changed there, and written back through a new file that
// replaces it only when every step succeeded.
#pragma once

#include "common/status.h"
#include "parvel_wcx/new_image_step.h"

namespace parvel {

// Packs AddList into the image `packedFile` (see PackFiles). A file that does
// not exist yet or is empty gets its image from `newImage`; a file created by
// this call is removed again when the packing fails. With PK_PACK_MOVE_FILES
// the sources are deleted once the image is written and closed, and not at all
// when the user chose to create the image only.
Status PackIntoImage(const char* packedFile, const char* subPath, const char* srcPath, const char* addList, int flags,
                 NewImageStep newImage);

// Deletes the paths of DeleteList from the image (see DeleteFiles).
Status DeleteFromImage(const char* packedFile, const char* deleteList);

}  // namespace parvel
