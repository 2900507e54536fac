// Start-up of a plug-in's Linux library: once when the library is loaded
// (settings beside the library), and again when the host hands over its
// services in ExtensionInitialize (settings in the host's configuration
// folder). `restart` puts the built-in defaults back and runs the plug-in's
// start-up with an address inside the library, by which it finds its file.
#pragma once
#include "common/host_extension.h"
#include "common/host_services.h"

#define PLUGIN_LOAD_POSIX(restart)                                                                  \
  namespace {                                                                                      \
  __attribute__((constructor)) void StartUpAtLoad() { restart(reinterpret_cast<void*>(&StartUpAtLoad)); } \
  }                                                                                                \
  extern "C" void ExtensionInitialize(tExtensionStartupInfo* startupInfo) {                      \
    host_services::Take(startupInfo);                                                              \
    restart(reinterpret_cast<void*>(&StartUpAtLoad));                                              \
  }
