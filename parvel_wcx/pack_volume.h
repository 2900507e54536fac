// Packing the host's files and directories into an image in memory: the
// directory view built as the listing builds it, the target found from
// SubPath, each AddList entry's directories found or created, and each file
// added from the bytes of its source. What the sources are (files on the
// host's disk) is the caller's; so is writing the image back.
#pragma once
#include <cstdint>

#include "bsdos/volume.h"
#include "common/status.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

// The sources of one packing call: SrcPath on the host's disk, as the AddList
// entries name them (relative paths).
class PackSources {
 public:
  struct File {
    const uint8_t* bytes;  // valid until Close; null when empty
    uint32_t size;
    uint32_t dateTime;     // its last-write time, local, in MS-DOS form
  };
  // Whether the entry names an existing directory.
  virtual bool IsDirectory(const char* entry) = 0;
  // Opens a source file: the shown message "Error opening file or file is too
  // large" when it cannot be opened or holds more than 64 MiB; 15 (no
  // message) when its last-write time has no MS-DOS form.
  virtual Status Open(const char* entry, File* out) = 0;
  // Closes the file of the last Open (17 when that fails).
  virtual Status Close() = 0;
  // The local time in MS-DOS form for new directories; 0 when it has none.
  virtual uint32_t Now() = 0;

 protected:
  ~PackSources() = default;
};

// Packs into `volume`, which is open over a writable buffer and has no view
// yet. `subPath` null is the top of the archive; `addList` holds NUL-terminated
// relative paths ended by an empty one (a directory's ends with a separator);
// `flags` may hold PK_PACK_SAVE_PATHS. In Plain view a lone entry "NNN\name\"
// (three digits) makes directory NNN named so, and nothing else is done.
// The first failure ends the packing; the buffer is then not to be saved.
Status PackIntoVolume(bsdos::Volume& volume, const ParvelConfig& config, const char* subPath, const char* addList,
                      int flags, PackSources& sources);

}  // namespace parvel
