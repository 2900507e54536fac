// The Parvel packer plug-in's process-wide configuration: its settings file, the
// record behind the configuration lock, and start-up.
#include "common/plugin_state.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {
namespace {

// SaveParvelConfig is handed in as a callback and in turn writes through this object's Settings.
PluginState<ParvelConfig, char> gState("Parvel", ParvelDefaults, SaveParvelConfig, ShowError);
char gTemplatesPath[kSettingsPathSize];

}  // namespace

ParvelConfig& GetConfig(ParvelConfig& out) { return gState.Config().Get(out); }

Status SetConfig(const ParvelConfig& record, bool save, bool show, WindowHandle owner) {
  return gState.Config().Set(record, save, show, owner);
}

Status ChangeConfig(ConfigChange<ParvelConfig> change, bool save, bool show, WindowHandle owner) {
  return gState.Config().Change(change, save, show, owner);
}

// The current record is fetched first because ReadParvelConfig leaves a field as it is when its
// stored value is not accepted.
void LoadParvelConfig(ParvelConfig& out) {
  GetConfig(out);
  ReadParvelConfig(gState.Settings(), out);
}

Status SaveParvelConfig(ParvelConfig& record, bool show, WindowHandle owner) {
  Status result = WriteParvelConfig(gState.Settings(), record);
  if (show) ShowError(result, owner);
  return result;
}

// The templates path is emptied first, so an early return leaves it empty. gState must have
// started before its Settings build a path or read the file. The loaded record is installed
// without saving, so start-up does not write it back.
bool ParvelStartUp(void* module) {
  gTemplatesPath[0] = 0;
  if (!gState.StartUp(module, kParvelSettingsFile, kParvelLongestName)) return false;
  gState.Settings().BesideModule(kTemplatesFolder, gTemplatesPath, sizeof gTemplatesPath);
  ParvelConfig loaded;
  LoadParvelConfig(loaded);
  (void)SetConfig(loaded, false);
  return true;
}

void* ParvelModule() { return gState.Module(); }

// Points at a static buffer that each start-up fills anew; callers must not free it.
const char* templatesPath() { return gTemplatesPath; }

const char* ParvelSettingsPath() { return gState.SettingsPath(); }

}  // namespace parvel
