// The listing of an opened .mbd image, prepared whole when the archive is
// opened: one host record per node below the start node, in tree pre-order,
// with every host path, size and time, so that ReadHeader only copies a record.
#pragma once
#include <cstdint>

#include "bsdos/view.h"
#include "common/list.h"
#include "common/status.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

// The host's text fields: 259 characters and the terminator.
constexpr uint32_t kHostPathSize = 260;
// Larger files are refused before their bytes are looked at.
constexpr uint64_t kMaxImageFileSize = 67108864;

// One listed node and what ReadHeader tells the host of it.
struct HeaderItem {
  bsdos::DirNode* node;
  int32_t length;     // a file's data length, -1 when its chain is invalid; 0 for folders
  uint32_t dateTime;  // local MS-DOS date and time
  char path[kHostPathSize];  // the host path below the start node
};

// The prepared records in listing order; owns them.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList();

  Status Add(HeaderItem* item);  // frees `item` when it cannot be added
  HeaderItem* At(uint32_t index) const { return items_.At(index); }
  uint32_t Count() const { return items_.Count(); }

 private:
  List<HeaderItem> items_;
};

// Opens the volume over `image` (with the directory-table check), builds the
// view in the configured mode, chooses the start node, numbers duplicate names
// and prepares the records. A host path that does not fit its field fails with
// the shown message "Path too long".
Status PrepareListing(bsdos::Volume& volume, uint8_t* image, uint64_t size, const ParvelConfig& config,
                      HeaderList& headers);

}  // namespace parvel
