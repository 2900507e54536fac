// The Lumeck plug-in's process-wide configuration: its settings file (UTF-16
// profile functions), the record behind the configuration lock, and start-up.
#include <cstring>

#include "common/plugin_state.h"
#include "lumeck_wcx/lumeck_config.h"

namespace lumeck {
namespace {

// Room for any sensible count; a longer stored text is ignored, not cut.
constexpr uint32_t kCountTextSize = 64;

Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle);

PluginState<LumeckConfig, char16_t> gState("Lumeck", LumeckDefaults, SaveLumeckConfig);

// Failed writes are not reported (see WriteLumeckConfig).
Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle) {
  WriteLumeckConfig(gState.Settings(), record);
  return Status::Success();
}

// The stored disk count as text, or false when it is missing or too long.
bool ReadCountText(char16_t (&text)[kCountTextSize]) {
  uint32_t read = gState.Settings().ReadText(kNewImageDiskCount, text, kCountTextSize);
  return read > 0 && read < kCountTextSize - 1;
}

}  // namespace

LumeckConfig& GetConfig(LumeckConfig& out) { return gState.Config().Get(out); }

void StoreNewImageDefaults(uint32_t diskCount, const char16_t (&templatePath)[kTemplatePathSize]) {
  // Under one hold of the lock: two packing calls that store at once cannot
  // mix their answers.
  (void)gState.Config().Change(
      [&](LumeckConfig& record) {
        record.newImageDiskCount = diskCount;
        memcpy(record.lastMbdTemplate, templatePath, sizeof record.lastMbdTemplate);
        record.lastMbdTemplate[kTemplatePathSize - 1] = 0;
      },
      true, false, nullptr);
}

bool LumeckStartUp(void* module) {
  if (!gState.StartUp(module, kLumeckSettingsFile, kLumeckLongestName)) return false;
  LumeckConfig loaded = LumeckDefaults();
  char16_t countText[kCountTextSize];
  ReadLumeckConfig(gState.Settings(), ReadCountText(countText) ? countText : nullptr, loaded);
  (void)gState.Config().Set(loaded, false, false, nullptr);
  return true;
}

void* LumeckModule() { return gState.Module(); }

const char16_t* LumeckSettingsPath() { return gState.SettingsPath(); }

}  // namespace lumeck
