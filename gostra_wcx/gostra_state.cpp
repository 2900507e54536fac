// The Gostra plug-in's process-wide configuration: its settings file, the record
// behind the configuration lock, and start-up.
#include "common/config_store.h"
#include "common/profile_settings.h"
#include "gostra_wcx/gostra_config.h"

namespace gostra {

namespace {

ProfileSettings<char> gSettings("Gostra");
ConfigStore<GostraConfig> gConfig(GostraDefaults(), saveConfig, ShowError);
void* gModule = nullptr;

}  // namespace

GostraConfig& GetConfig(GostraConfig& out) { return gConfig.Get(out); }

Status SetConfig(const GostraConfig& record, bool save, bool show, WindowHandle owner) {
  return gConfig.Set(record, save, show, owner);
}

GostraConfig loadConfig() {
  GostraConfig config;
  GetConfig(config);
  ReadGostraConfig(gSettings, config);
  return config;
}

Status saveConfig(GostraConfig& record, bool show, WindowHandle owner) {
  Status result = WriteGostraConfig(gSettings, record);
  if (show) ShowError(result, owner);
  return result;
}

bool GostraStartUp(void* module) {
  gModule = module;
  if (!gSettings.StartUp(module, kGostraSettingsFile, kGostraLongestName)) return false;
  (void)SetConfig(loadConfig(), false);
  return true;
}

void* GostraModule() { return gModule; }

const char* GostraSettingsPath() { return gSettings.Path(); }

}  // namespace gostra
