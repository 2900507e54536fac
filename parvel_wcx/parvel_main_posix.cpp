// Loading the Parvel packer plug-in on Linux: start-up runs when the library is loaded
// and again when the host hands over its services.
#include "common/plugin_load_posix.h"
#include "parvel_wcx/parvel_config.h"

PLUGIN_LOAD_POSIX(parvel::ParvelStartUp)
