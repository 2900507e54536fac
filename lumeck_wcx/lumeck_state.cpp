// The Lumeck plug-in's process-wide configuration: its settings file (UTF-16
// profile functions), the record behind the configuration lock, and start-up.
#include <cstring>

#include "common/config_store.h"
#include "common/profile_settings.h"
#include "lumeck_wcx/lumeck_config.h"

namespace lumeck {

namespace {

// Room for any sensible count; a longer stored text is ignored, not cut.
constexpr uint32_t kCountTextSize = 64;
const char kSection[] = "Lumeck";

Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle);

ProfileSettings<char16_t> gSettings(kSection);
ConfigStore<LumeckConfig> gConfig(LumeckDefaults(), SaveLumeckConfig);
void* gModule = nullptr;

// Failed writes are not reported (see WriteLumeckConfig).
Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle) {
  WriteLumeckConfig(gSettings, record);
  return Status::Success();
}

// The stored disk count as text, or false when it is missing or too long.
bool ReadCountText(char16_t (&text)[kCountTextSize]) {
  uint32_t read = gSettings.ReadText(kNewImageDiskCount, text, kCountTextSize);
  return read > 0 && read < kCountTextSize - 1;
}

}  // namespace

LumeckConfig& GetConfig(LumeckConfig& out) { return gConfig.Get(out); }

void StoreNewImageDefaults(uint32_t diskCount, const char16_t (&templatePath)[kTemplatePathSize]) {
  // Under one hold of the lock: two packing calls that store at once cannot
  // mix their answers.
  (void)gConfig.Change(
      [&](LumeckConfig& record) {
        record.newImageDiskCount = diskCount;
        memcpy(record.lastMbdTemplate, templatePath, sizeof record.lastMbdTemplate);
        record.lastMbdTemplate[kTemplatePathSize - 1] = 0;
      },
      true, false, nullptr);
}

bool LumeckStartUp(void* module) {
  gModule = module;
  // The built-in defaults, also when start-up runs again (the Linux host
  // names another settings folder after loading).
  (void)gConfig.Set(LumeckDefaults(), false, false, nullptr);
  if (!gSettings.StartUp(module, kLumeckSettingsFile, kLumeckLongestName)) return false;
  LumeckConfig loaded = LumeckDefaults();
  char16_t countText[kCountTextSize];
  ReadLumeckConfig(gSettings, ReadCountText(countText) ? countText : nullptr, loaded);
  (void)gConfig.Set(loaded, false, false, nullptr);
  return true;
}

void* LumeckModule() { return gModule; }

const char16_t* LumeckSettingsPath() { return gSettings.Path(); }

}  // namespace lumeck
