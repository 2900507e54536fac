// Loading the Gostra plug-in on Linux.
#include "common/plugin_load_posix.h"
#include "gostra_wcx/gostra_config.h"

namespace {
void Restart(void* module) {
  (void)gostra::SetConfig(gostra::GostraDefaults(), false);
  gostra::GostraStartUp(module);
}
}  // namespace

PLUGIN_LOAD_POSIX(Restart)
