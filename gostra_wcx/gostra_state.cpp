// The Gostra plug-in's process-wide configuration: its settings file, the record
// behind the configuration lock, and start-up.
#include "common/plugin_state.h"
#include "gostra_wcx/gostra_config.h"

namespace gostra {
namespace {

// Holds the one shared record; saveConfig is handed over here as the routine that Set uses for
// saving.
PluginState<GostraConfig, char> gState("Gostra", GostraDefaults, saveConfig, ShowError);

}  // namespace

GostraConfig& GetConfig(GostraConfig& out) { return gState.Config().Get(out); }

Status SetConfig(const GostraConfig& record, bool save, bool show, WindowHandle owner) {
  return gState.Config().Set(record, save, show, owner);
}

GostraConfig loadConfig() {
  GostraConfig config;
  // Starting from the current record lets a key that is not stored keep its present value.
  GetConfig(config);
  ReadGostraConfig(gState.Settings(), config);
  return config;
}

Status saveConfig(GostraConfig& record, bool show, WindowHandle owner) {
  Status result = WriteGostraConfig(gState.Settings(), record);
  // The result is returned whether or not it was shown.
  if (show) ShowError(result, owner);
  return result;
}

bool GostraStartUp(void* module) {
  // The settings path must be fixed before loadConfig reads from it. The loaded record is then
  // installed without saving, as it has just come from the file.
  if (!gState.StartUp(module, kGostraSettingsFile, kGostraLongestName)) return false;
  (void)SetConfig(loadConfig(), false);
  return true;
}

void* GostraModule() { return gState.Module(); }

const char* GostraSettingsPath() { return gState.SettingsPath(); }

}  // namespace gostra
