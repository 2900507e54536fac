#include <cstring>

#include "common/dos_time.h"
#include "parvel_wcx/archive.h"
#include "parvel_wcx/file_data.h"

namespace parvel {

namespace {

// The entry's MS-DOS date and time, read as local time, as a file time.
bool EntryFileTime(const bsdos::DirNode& node, uint64_t* out) {
  return FileTimeOfLocalDosTime(WithDayInMonth(bsdos::entryDateTime(node)), out);
}

}  // namespace

Status ArchiveHandle::Open(const OpenRequest<char>& request) {
  GetConfig(config);
  FileOptions options =
      FileOptions::Reading().With(FileFlag::Mapped).AtMost(kMaxImageFileSize, Status::Refused(E_UNKNOWN_FORMAT, bsdos::kLargerThanAnyDisk));
  Status opened = imageFile.Open(request.path, options);
  if (opened.failed()) return opened;
  return PrepareListing(volume, imageFile.MutableView(), imageFile.MappedSize(), config, headers);
}

Status ArchiveHandle::Describe(uint32_t index, ListedEntry<char>& out) const {
  const HeaderItem& item = *headers.At(index);
  out.name = item.path;
  out.packedSize = out.unpackedSize = static_cast<uint32_t>(item.length);
  out.dosTime = item.dateTime;
  out.folder = item.node->isDirectory;
  return Status::Success();
}

Status ArchiveHandle::Extract(uint32_t index, int operation, const char* destName) {
  const bsdos::DirNode& node = *headers.At(index)->node;
  return operation == PK_EXTRACT ? ExtractEntry(node, destName) : TestEntry(node);
}

// Testing reads the whole chain as extracting does, without writing it.
Status TestEntry(const bsdos::DirNode& node) {
  bsdos::ChainReader reader;
  Status result = OpenNodeData(node, reader);
  const uint8_t* bytes = nullptr;
  while (result.ok() && bsdos::ReadChainRun(reader, &bytes) != 0) {
  }
  return result;
}

// The file's bytes go out straight from the mapped image, one run of
// consecutive sectors per write: no buffer to allocate and fill first.
Status ExtractEntry(const bsdos::DirNode& node, const char* target) {
  bsdos::ChainReader reader;
  Status result = OpenNodeData(node, reader);
  if (result.failed()) return result;
  // CREATE_NEW never overwrites; a copy that fails part-way is deleted again
  // rather than left looking like the real file.
  fileHandle out;
  result = out.Open(target, FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose));
  if (result.failed()) return result;
  bool written = true;
  const uint8_t* bytes = nullptr;
  while (written) {
    uint32_t count = bsdos::ReadChainRun(reader, &bytes);
    if (count == 0) break;
    written = out.Write(bytes, count);
  }
  uint64_t lastWrite = 0;
  written = written && EntryFileTime(node, &lastWrite) && out.SetTimes(nullptr, nullptr, &lastWrite);
  Status closed = out.Close(written);
  if (!written || closed.failed()) result = Status::Code(E_EWRITE);
  return result;
}

}  // namespace parvel
