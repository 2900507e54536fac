// Loading the Lumeck plug-in on Linux.
#include "common/plugin_load_posix.h"
#include "lumeck_wcx/lumeck_config.h"

namespace {
void Restart(void* module) { lumeck::LumeckStartUp(module); }
}  // namespace

PLUGIN_LOAD_POSIX(Restart)
