// The Parvel packer plug-in's open archive: the handle the host holds between
// OpenArchive and CloseArchive, created complete at open and afterwards only
// moved on from entry to entry.
#pragma once
#include <cstdint>

#include "bsdos/volume.h"
#include "common/file_handle.h"
#include "common/status.h"
#include "parvel_wcx/listing.h"
#include "parvel_wcx/parvel_config.h"

struct ArchiveHandle {
  bsdos::Volume volume;   // with the directory view; image points into imageFile's view
  fileHandle imageFile;   // read-only and mapped
  ParvelConfig config;    // the snapshot taken at open
  HeaderList headers;     // in listing order
  uint32_t currentIndex;  // the entry ReadHeader describes and ProcessFile consumes
};

// Fills a new handle: the configuration snapshot, the image opened read-only
// and mapped (15 when it cannot be opened, 14 above 64 MiB) and the prepared
// listing. An archive path that does not fit the host's field fails with the
// shown message "Archive path too long".
Status openArchive(ArchiveHandle& archive, const char* arcName);

// PK_TEST: reads the entry's data. PK_EXTRACT: writes it to a new file at
// `target` (16 when that cannot be created) and gives the file the entry's
// date and time as local time (19 when writing or setting the time fails; the
// file is then removed). 13 for a live entry whose chain is invalid.
Status testEntry(const bsdos::DirNode& node);
Status extractEntry(const bsdos::DirNode& node, const char* target);
