// Loading the Gostra plug-in on Linux: start-up runs when the library is loaded
// and again when the host hands over its services.
#include "common/plugin_load_posix.h"
#include "gostra_wcx/gostra_config.h"

PLUGIN_LOAD_POSIX(gostra::GostraStartUp)
