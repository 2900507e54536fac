// The Lumeck plug-in's process-wide configuration: its settings file (UTF-16
// profile functions), the record behind the configuration lock, and start-up.
#include <windows.h>

#include <cstring>

#include "common/config_store.h"
#include "common/profile_settings.h"
#include "lumeck_wcx/lumeck_config.h"

namespace {

// Room for any sensible count; a longer stored text is ignored, not cut.
constexpr DWORD kCountTextSize = 64;

Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle);

ProfileSettings<char16_t> gSettings("Lumeck");
ConfigStore<LumeckConfig> gConfig(LumeckDefaults(), SaveLumeckConfig);
void* gModule = nullptr;

// Failed writes are not reported (see WriteLumeckConfig).
Status SaveLumeckConfig(LumeckConfig& record, bool, WindowHandle) {
  WriteLumeckConfig(gSettings, record);
  return Status::Success();
}

// The stored disk count as text, or false when it is missing or too long.
bool ReadCountText(char16_t (&text)[kCountTextSize]) {
  if (!gSettings.Known()) return false;
  wchar_t key[sizeof "NewImage_DiskCount"];
  for (size_t i = 0; i < sizeof key / sizeof key[0]; ++i) key[i] = static_cast<wchar_t>(kNewImageDiskCount[i]);
  DWORD length = GetPrivateProfileStringW(L"Lumeck", key, L"", reinterpret_cast<wchar_t*>(text), kCountTextSize,
                                          reinterpret_cast<const wchar_t*>(gSettings.Path()));
  return length > 0 && length < kCountTextSize - 1;
}

}  // namespace

LumeckConfig& GetConfig(LumeckConfig& out) { return gConfig.Get(out); }

void StoreNewImageDefaults(uint32_t diskCount, const char16_t (&templatePath)[kTemplatePathSize]) {
  LumeckConfig record;
  GetConfig(record);
  record.newImageDiskCount = diskCount;
  memcpy(record.lastMbdTemplate, templatePath, sizeof record.lastMbdTemplate);
  record.lastMbdTemplate[kTemplatePathSize - 1] = 0;
  (void)gConfig.Set(record, true, false, nullptr);
}

bool LumeckStartUp(void* module) {
  gModule = module;
  if (!gSettings.StartUp(module, kLumeckSettingsFile, kLumeckLongestName)) return false;
  LumeckConfig loaded;
  GetConfig(loaded);
  char16_t countText[kCountTextSize];
  ReadLumeckConfig(gSettings, ReadCountText(countText) ? countText : nullptr, loaded);
  (void)gConfig.Set(loaded, false, false, nullptr);
  return true;
}

void* LumeckModule() { return gModule; }

const char16_t* LumeckSettingsPath() { return gSettings.Path(); }
