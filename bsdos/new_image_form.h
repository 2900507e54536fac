// Linux: the new-image dialog as Double Commander draws it (template 102).
#pragma once
#include "bsdos/new_image_ids.h"

namespace bsdos {
extern const char kNewImageForm[];
}  // namespace bsdos
