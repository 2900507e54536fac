// The Lumeck plug-in's reader of MBH images (common/archive_reader.h), through
// the host's Unicode entry points: every 2 MiB slot is an entry "<number>.mbd".
#pragma once
#include <cstdint>

#include "common/archive_reader.h"
#include "common/file_handle.h"
#include "common/piece_buffer.h"
#include "common/status.h"
#include "lumeck_wcx/mbh_format.h"

namespace lumeck {

struct MbhArchive {
  using Char = char16_t;

  fileHandle imageFile;
  uint32_t diskCount = 0;
  uint32_t nameWidth = 1;
  uint64_t lastWrite = 0;  // FILETIME (UTC) of the image
  uint32_t dosTime = 0;    // lastWrite in local time, DOS date << 16 | DOS time
  char16_t name[kMbhMaxNameLength + 1] = {};  // the name Describe formed last
  // A slot goes out a piece at a time: testing and extracting many disks pay
  // for the buffer once.
  PieceBuffer pieces;

  // Opens the image for reading, neither mapped nor read ahead, and reads its
  // fields (ReadImageFields).
  Status Open(const OpenRequest<char16_t>& request);
  uint32_t EntryCount() const { return diskCount; }
  Status Describe(uint32_t index, ListedEntry<char16_t>& out);
  bool IsFolder(uint32_t) const { return false; }
  // PK_TEST reads the slot; any other operation extracts it to `destName`.
  Status Extract(uint32_t index, int operation, const char16_t* destName);
  Status Close() { return imageFile.Close(true); }
};

// The disk count of an open image (14 when its size is no MBH size) and its
// last-write time, also in local DOS form (15 when it cannot be read or has no
// DOS form: before 1980).
Status ReadImageFields(fileHandle& image, uint32_t* diskCount, uint64_t* lastWrite, uint32_t* dosTime);

}  // namespace lumeck
