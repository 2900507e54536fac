// A plug-in's process-wide state: the module it was loaded from, its settings
// file (the profile in the plug-in's text width, common/profile_settings.h)
// and its configuration record behind the lock (common/config_store.h). Each
// packer plug-in keeps one in its state file:
//
//   PluginState<ParvelConfig, char> gState("Parvel", ParvelDefaults, SaveParvelConfig, ShowError);
//   ParvelConfig& GetConfig(ParvelConfig& out) { return gState.Config().Get(out); }
//
// It needs no setting up at run time (its constructor is constexpr), so that
// the Linux library's start-up, which runs as the library is loaded, finds it
// whole.
#pragma once
#include <cstdint>

#include "common/config_store.h"
#include "common/profile_settings.h"

template <typename Record, typename Ch>
class PluginState {
 public:
  using Defaults = typename ConfigStore<Record>::Defaults;

  constexpr PluginState(const char* section, Defaults defaults, typename ConfigStore<Record>::SaveRoutine save,
                        typename ConfigStore<Record>::ShowRoutine show = nullptr)
      : settings_(section), config_(defaults, save, show), defaults_(defaults) {}
  PluginState(const PluginState&) = delete;
  PluginState& operator=(const PluginState&) = delete;

  ConfigStore<Record>& Config() { return config_; }
  ProfileSettings<Ch>& Settings() { return settings_; }
  void* Module() const { return module_; }
  // The settings file's path; empty when start-up stopped at the path check.
  const Ch* SettingsPath() const { return settings_.Path(); }

  // The first steps of start-up: the module kept, the built-in defaults in
  // place (start-up runs again on Linux, once the host names the folder for
  // the settings), the settings path fixed next to the module. False, with
  // "Path of plugin DLL is too long." shown, when the path does not fit: the
  // defaults stay then.
  bool StartUp(void* module, const char* fileName, uint32_t longestName) {
    module_ = module;
    (void)config_.Set(defaults_(), false, false, nullptr);
    return settings_.StartUp(module, fileName, longestName);
  }

 private:
  ProfileSettings<Ch> settings_;
  ConfigStore<Record> config_;
  Defaults defaults_;
  void* module_ = nullptr;
};
