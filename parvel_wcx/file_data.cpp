/*
 * Opens a file node's data chain for reading, after sending directories and nodes outside the
 * image to FatalError.
 */
#include "parvel_wcx/file_data.h"

#include "common/fatal.h"

namespace parvel {

Status OpenNodeData(const bsdos::DirNode& node, bsdos::ChainReader& reader) {
  if (!node.inImage) FatalError("Not an mbd file");
  if (node.isDirectory) FatalError("Not a file");
  return bsdos::OpenFileData(reader, *node.volume, node.fileEntry);
}

}  // namespace parvel
