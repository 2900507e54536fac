// Loading the Lumeck plug-in on Linux: start-up runs when the library is loaded
// and again when the host hands over its services.
#include "common/plugin_load_posix.h"
#include "lumeck_wcx/lumeck_config.h"

PLUGIN_LOAD_POSIX(lumeck::LumeckStartUp)
