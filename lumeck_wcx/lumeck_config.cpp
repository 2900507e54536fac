/*
 * Builds the default record and moves the new-image options between a LumeckConfig and the
 * settings file. Loading overlays stored values on the record the caller passes in, so whatever is
 * missing or unusable keeps its earlier value. Saving writes both keys from one record.
 */
#include "lumeck_wcx/lumeck_config.h"

#include <cstring>

#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/mbh_format.h"

namespace lumeck {

const char kLumeckSettingsFile[] = "Lumeck.cfg";
const char kNewImageDiskCount[] = "NewImage_DiskCount";
const char kLumeckWhatItDoes[] = "Opens .mbh multi-disk images of BS-DOS floppies as archives";

namespace {

const char kNewImageLastMbdTemplate[] = "NewImage_LastMbdTemplate";

LumeckConfig MakeDefaults() {
  LumeckConfig config;
  memset(&config, 0, sizeof config);
  config.newImageDiskCount = kDefaultDiskCount;
  config.fillFromTemplate = false;
  return config;
}

}  // namespace

const LumeckConfig& LumeckDefaults() {
  // Built on the first call, so a static object in another source file can be initialised from it
  // whatever the initialisation order.
  static const LumeckConfig defaults = MakeDefaults();
  return defaults;
}

void ReadLumeckConfig(Settings& settings, const char16_t* storedCount, LumeckConfig& config) {
  int64_t count = storedCount != nullptr ? ParseDiskCount(storedCount) : -1;
  // A missing key gives -1 and keeps the caller's count, such as the default 125.
  if (count > 0) config.newImageDiskCount = static_cast<uint32_t>(count);
  char16_t path[kTemplatePathSize];
  // Read into a local buffer first: a failed read leaves the path in `config` as it was.
  if (settings.ReadRecord(kNewImageLastMbdTemplate, path, sizeof path))
    memcpy(config.lastMbdTemplate, path, sizeof path);
  config.lastMbdTemplate[kTemplatePathSize - 1] = 0;
}

void WriteLumeckConfig(Settings& settings, const LumeckConfig& record) {
  (void)settings.WriteUInt(kNewImageDiskCount, record.newImageDiskCount);
  (void)settings.WriteRecord(kNewImageLastMbdTemplate, record.lastMbdTemplate, sizeof record.lastMbdTemplate);
}

}  // namespace lumeck
