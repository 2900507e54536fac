#include "parvel_wcx/config_dialog.h"

#include <cstring>

#include "common/host_name_dialog.h"

void CopyDialogOptions(const ParvelConfig& edited, ParvelConfig& current) {
  current.DirStructViewMode = edited.DirStructViewMode;
  current.AutoEnterDir0 = edited.AutoEnterDir0;
  current.ShowDeleted = edited.ShowDeleted;
  current.ParamsPatternN = edited.ParamsPatternN;
  current.FileNamingMode = edited.FileNamingMode;
  memcpy(current.ParamsPattern1, edited.ParamsPattern1, sizeof current.ParamsPattern1);
  memcpy(current.ParamsPattern2, edited.ParamsPattern2, sizeof current.ParamsPattern2);
}

const char kParvelWhatItDoes[] = "Opens BS-DOS floppy disk images (.mbd) as archives";

namespace {

bool EntersDir0(const ParvelConfig& config) {
  return config.AutoEnterDir0 && config.DirStructViewMode == kDirStructTree;
}

}  // namespace

bool RestartNeeded(const ParvelConfig& edited, const ParvelConfig& stored) {
  return edited.DirStructViewMode != stored.DirStructViewMode ||
         HostNamesDiffer(edited.FileNamingMode, stored.FileNamingMode) || edited.ShowDeleted != stored.ShowDeleted ||
         EntersDir0(edited) != EntersDir0(stored);
}
