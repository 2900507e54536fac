// Loading the Parvel packer plug-in on Linux.
#include "common/plugin_load_posix.h"
#include "parvel_wcx/parvel_config.h"

namespace {
void Restart(void* module) {
  (void)parvel::SetConfig(parvel::ParvelDefaults(), false);
  parvel::ParvelStartUp(module);
}
}  // namespace

PLUGIN_LOAD_POSIX(Restart)
