// The Lumeck plug-in's options: the defaults offered for a new image, their keys
// in section "Lumeck" of "Lumeck.cfg" next to the plug-in, and start-up.
#pragma once
#include <cstdint>

#include "common/error_display.h"
#include "common/settings.h"
#include "common/status.h"

namespace lumeck {

constexpr uint32_t kTemplatePathSize = 260;  // 259 UTF-16 units and the terminator
constexpr uint32_t kDefaultDiskCount = 125;
// The only name the plug-in puts into its folder: "Lumeck.cfg".
constexpr uint32_t kLumeckLongestName = 10;

extern const char kLumeckSettingsFile[];  // "Lumeck.cfg"
extern const char kNewImageDiskCount[];   // "NewImage_DiskCount"

struct LumeckConfig {
  uint32_t newImageDiskCount;                 // 1 to 1,000,000,000
  char16_t lastMbdTemplate[kTemplatePathSize];  // NUL-terminated path
  bool fillFromTemplate;                      // never stored: false in the process-wide copy
};

const LumeckConfig& LumeckDefaults();

// Loading: `config` comes in holding the current record and leaves with the
// valid stored values over it; the template path is always terminated. The disk
// count comes as the stored text (null when the key is missing): read as a
// 32-bit integer, "4294967297" would wrap to 1, so it is read as digits.
void ReadLumeckConfig(Settings& settings, const char16_t* storedCount, LumeckConfig& config);
// Saving: the disk count, then the whole template-path block. A failed write is
// not reported: the second key is written anyway, and the operation that
// stored the defaults goes on.
void WriteLumeckConfig(Settings& settings, const LumeckConfig& record);

// The plug-in's process-wide state (lumeck_state.cpp).
LumeckConfig& GetConfig(LumeckConfig& out);
// Replaces the new-image defaults (the disk count and template path of a fresh
// snapshot, its other fields kept) and writes them to the settings file.
void StoreNewImageDefaults(uint32_t diskCount, const char16_t (&templatePath)[kTemplatePathSize]);
// DLL_PROCESS_ATTACH: remembers the module, fixes the settings path and installs
// the loaded record. False when the plug-in's path is too long; the built-in
// defaults stay then, and nothing is ever saved.
bool LumeckStartUp(void* module);
void* LumeckModule();
// The settings file's path; empty when start-up stopped at the path check.
const char16_t* LumeckSettingsPath();

}  // namespace lumeck
