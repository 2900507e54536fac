#include "parvel_wcx/file_data.h"

#include "common/fatal.h"

namespace parvel {

Status openNodeData(const bsdos::DirNode& node, bsdos::ChainReader& reader) {
  if (!node.inImage) FatalError("Not an mbd file");
  if (node.isDirectory) FatalError("Not a file");
  return bsdos::openFileData(reader, *node.volume, node.fileEntry);
}

}  // namespace parvel
