// What the directory view is built and named with. The plug-in takes these from
// its own configuration; the view knows nothing of where they come from.
#pragma once
#include <cstdint>

#include "common/naming.h"

namespace bsdos {

constexpr uint32_t kDirStructPlain = 1;  // a plain list of all directory slots
constexpr uint32_t kDirStructTree = 2;   // the tree built from parent links

struct ViewOptions {
  uint32_t mode;        // kDirStructPlain or kDirStructTree
  bool autoEnterDir0;   // Tree view: a lone directory 0 is the start node
  bool showDeleted;     // deleted file entries become nodes too
  FileNamingMode naming;
};

}  // namespace bsdos
