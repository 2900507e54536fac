// The Parvel packer plug-in's reader of .mbd images (common/archive_reader.h):
// opened complete, the listing prepared whole, and afterwards only read.
#pragma once
#include <cstdint>

#include "bsdos/volume.h"
#include "common/archive_reader.h"
#include "common/file_handle.h"
#include "common/status.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

struct ArchiveHandle {
  using Char = char;

  bsdos::Volume volume;  // with the directory view; image points into imageFile's view
  fileHandle imageFile;  // read-only and mapped
  ParvelConfig config;   // the snapshot taken at open
  HeaderList headers;    // in listing order

  // The configuration snapshot, the image opened read-only and mapped (15
  // when it cannot be opened, 14 above 64 MiB) and the prepared listing.
  Status Open(const OpenRequest<char>& request);
  uint32_t EntryCount() const { return headers.Count(); }
  Status Describe(uint32_t index, ListedEntry<char>& out) const;
  bool IsFolder(uint32_t index) const { return headers.At(index)->node->isDirectory; }
  // PK_EXTRACT extracts the file; any other operation tests it.
  Status Extract(uint32_t index, int operation, const char* destName);
  Status Close() { return imageFile.Close(true); }
};

// PK_TEST: reads the entry's data. PK_EXTRACT: writes it to a new file at
// `target` (16 when that cannot be created) and gives the file the entry's
// date and time as local time (19 when writing or setting the time fails; the
// file is then removed). 13 for a live entry whose chain is invalid.
Status TestEntry(const bsdos::DirNode& node);
Status ExtractEntry(const bsdos::DirNode& node, const char* target);

}  // namespace parvel
