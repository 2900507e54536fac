// The Parvel packer plug-in's process-wide configuration: its settings file, the
// record behind the configuration lock, and start-up.
#include <cstring>

#include "common/config_store.h"
#include "common/profile_settings.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

namespace {

ProfileSettings<char> gSettings("Parvel");
ConfigStore<ParvelConfig> gConfig(ParvelDefaults(), SaveParvelConfig, ShowError);
char gTemplatesPath[kSettingsPathSize];
void* gModule = nullptr;

}  // namespace

ParvelConfig& GetConfig(ParvelConfig& out) { return gConfig.Get(out); }

Status SetConfig(const ParvelConfig& record, bool save, bool show, WindowHandle owner) {
  return gConfig.Set(record, save, show, owner);
}

Status ChangeConfig(ConfigChange<ParvelConfig> change, bool save, bool show, WindowHandle owner) {
  return gConfig.Change(change, save, show, owner);
}

void LoadParvelConfig(ParvelConfig& out) {
  GetConfig(out);
  ReadParvelConfig(gSettings, out);
}

Status SaveParvelConfig(ParvelConfig& record, bool show, WindowHandle owner) {
  Status result = WriteParvelConfig(gSettings, record);
  if (show) ShowError(result, owner);
  return result;
}

bool ParvelStartUp(void* module) {
  gModule = module;
  gTemplatesPath[0] = 0;
  if (!gSettings.StartUp(module, kParvelSettingsFile, kParvelLongestName)) return false;
  gSettings.BesideModule(kTemplatesFolder, gTemplatesPath, sizeof gTemplatesPath);
  ParvelConfig loaded;
  LoadParvelConfig(loaded);
  (void)SetConfig(loaded, false);
  return true;
}

void* ParvelModule() { return gModule; }

const char* templatesPath() { return gTemplatesPath; }

const char* ParvelSettingsPath() { return gSettings.Path(); }

}  // namespace parvel
