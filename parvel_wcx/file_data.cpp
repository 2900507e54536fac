#include "parvel_wcx/file_data.h"

#include "common/fatal.h"
#include "common/heap.h"

Status readFileData(const bsdos::DirNode& node, uint8_t** data, uint32_t* length) {
  *data = nullptr;
  *length = 0;
  if (!node.inImage) FatalError("Not an mbd file");
  if (node.isDirectory) FatalError("Not a file");
  bsdos::ChainReader reader;
  Status opened = bsdos::openFileData(reader, *node.volume, node.fileEntry);
  if (opened.failed()) return opened;
  auto* buffer = static_cast<uint8_t*>(Allocate(reader.length));
  if (buffer == nullptr) return Status::Code(E_NO_MEMORY);
  *length = bsdos::readChain(reader, buffer, reader.length);
  *data = buffer;
  return Status::Success();
}
