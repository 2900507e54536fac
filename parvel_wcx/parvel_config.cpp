/*
 * Supplies the built-in defaults of the configuration record and moves the record between memory
 * and a Settings object. Reading is an overlay: an accepted stored value replaces its field, and
 * otherwise the field keeps what the caller put there, so the record must be filled before
 * ReadParvelConfig. Writing uses the same key constants, which keeps the two directions in step.
 * Both pass the naming fields to shared helpers through Naming.
 */
#include "parvel_wcx/parvel_config.h"

#include <cstring>

#include "common/naming_settings.h"

namespace parvel {

const char kParvelSettingsFile[] = "Parvel.cfg";
const char kTemplatesFolder[] = "mbd_templates";

namespace {

const char kDirStructViewMode[] = "DirStructViewMode";
const char kAutoEnterDir0[] = "AutoEnterDir0";
const char kShowDeleted[] = "ShowDeleted";
const char kNewImageFormat[] = "NewImageFormat";
const char kNewImageTemplate[] = "NewImageTemplate";

// The result refers to the fields of `config` and holds no copies: SetDefaultNaming stores through
// it, so `config` must outlive it.
NamingFields Naming(ParvelConfig& config) {
  return NamingFields{config.FileNamingMode, config.ParamsPatternN, config.ParamsPattern1, config.ParamsPattern2};
}

ParvelConfig MakeDefaults() {
  ParvelConfig config;
  // Also empties the template name, which is not set below; it has to come before the other fields
  // are filled.
  memset(&config, 0, sizeof config);
  config.DirStructViewMode = kDirStructTree;
  config.AutoEnterDir0 = true;
  config.ShowDeleted = false;
  SetDefaultNaming(Naming(config));
  config.NewImageFormat = 0;
  return config;
}

void ForceTerminated(char* text, size_t size) { text[size - 1] = 0; }

}  // namespace

const ParvelConfig& ParvelDefaults() {
  static const ParvelConfig defaults = MakeDefaults();
  return defaults;
}

bsdos::ViewOptions ViewOptionsOf(const ParvelConfig& config) {
  bsdos::ViewOptions options;
  options.mode = config.DirStructViewMode;
  options.autoEnterDir0 = config.AutoEnterDir0;
  options.showDeleted = config.ShowDeleted;
  options.naming = config.FileNamingMode;
  return options;
}

void ReadParvelConfig(Settings& settings, ParvelConfig& config) {
  // Copied before anything is overwritten, because ReadNamingKeys needs the old pattern texts
  // beside the fields it changes.
  const ParvelConfig previous = config;

  int view = settings.ReadInt(kDirStructViewMode);
  if (view == int{kDirStructPlain} || view == int{kDirStructTree})
    config.DirStructViewMode = static_cast<uint32_t>(view);
  config.AutoEnterDir0 = settings.ReadBool(kAutoEnterDir0, config.AutoEnterDir0);
  config.ShowDeleted = settings.ReadBool(kShowDeleted, config.ShowDeleted);

  ReadNamingKeys(settings, Naming(config), previous.ParamsPattern1, previous.ParamsPattern2);

  int format = settings.ReadInt(kNewImageFormat);
  // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is refused like a
  // number past the last format.
  if (static_cast<uint32_t>(format) < bsdos::kFormatNumbers) config.NewImageFormat = static_cast<uint32_t>(format);

  // Read into a local buffer, so that a failed read leaves the previous name. The record is raw
  // bytes and may lack a NUL, hence the forced terminator.
  char name[bsdos::kTemplateNameSize];
  if (settings.ReadRecord(kNewImageTemplate, name, sizeof name)) memcpy(config.NewImageTemplate, name, sizeof name);
  ForceTerminated(config.NewImageTemplate, bsdos::kTemplateNameSize);
}

Status WriteParvelConfig(Settings& settings, ParvelConfig& record) {
  Status first;
  KeepFirstFailure(first, settings.WriteUInt(kDirStructViewMode, record.DirStructViewMode));
  KeepFirstFailure(first, settings.WriteBool(kAutoEnterDir0, record.AutoEnterDir0));
  KeepFirstFailure(first, settings.WriteBool(kShowDeleted, record.ShowDeleted));
  WriteNamingKeys(settings, Naming(record), first);
  KeepFirstFailure(first, settings.WriteUInt(kNewImageFormat, record.NewImageFormat));
  KeepFirstFailure(first, settings.WriteRecord(kNewImageTemplate, record.NewImageTemplate, bsdos::kTemplateNameSize));
  return first;
}

}  // namespace parvel
