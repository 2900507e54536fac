// Start-up of a plug-in's Linux library: once when the library is loaded
// (settings beside the library), and again when the host hands over its
// services in ExtensionInitialize (settings in the host's configuration
// folder). `startUp` is the plug-in's start-up (PluginState::StartUp puts the
// built-in defaults back first); it gets an address inside the library, by
// which it finds its file.
#pragma once
#include "common/host_extension.h"
#include "common/host_services.h"

#define PLUGIN_LOAD_POSIX(startUp)                                                                  \
  namespace {                                                                                      \
  __attribute__((constructor)) void StartUpAtLoad() { startUp(reinterpret_cast<void*>(&StartUpAtLoad)); } \
  }                                                                                                \
  extern "C" void ExtensionInitialize(tExtensionStartupInfo* startupInfo) {                      \
    host_services::Take(startupInfo);                                                              \
    startUp(reinterpret_cast<void*>(&StartUpAtLoad));                                              \
  }
