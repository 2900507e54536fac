/*
 * Builds the default options and moves a record between memory and the settings keys. Reading
 * overlays the stored values on the record passed in, so that record supplies the fallback for
 * each key, and it brings the numbering and the separator into their valid form. Writing goes
 * through the same keys and reports the first failure.
 */
#include "gostra_wcx/gostra_config.h"

#include <cstring>

#include "common/naming_settings.h"

namespace gostra {

const char kGostraSettingsFile[] = "Gostra.cfg";

namespace {

const char kParvelCompatible[] = "ParvelCompatible";
const char kFileNameNumbering[] = "FileNameNumbering";
const char kFileNameNumberingSeparator[] = "FileNameNumberingSeparator";
const char kSmartLenDetect[] = "SmartLenDetect";
const char kDetectHobeta[] = "DetectHobeta";
const char kExtractHobeta[] = "ExtractHobeta";

const char kDefaultSeparator[] = "!   ";

NamingFields Naming(GostraConfig& config) {
  return NamingFields{config.namingMode, config.patternNumber, config.pattern1, config.pattern2};
}

GostraConfig MakeDefaults() {
  GostraConfig config;
  // Clears the whole record first, so the separator bytes behind its text are zero too; all nine
  // of them are written to the settings.
  memset(&config, 0, sizeof config);
  config.parvelCompatible = false;
  config.numbering = kNumberingDecimal;
  strcpy(config.separator, kDefaultSeparator);
  config.smartLength = true;
  config.detectHobeta = true;
  config.extractHobeta = false;
  SetDefaultNaming(Naming(config));
  return config;
}

}  // namespace

const GostraConfig& GostraDefaults() {
  // Built on the first call and shared by later ones.
  static const GostraConfig defaults = MakeDefaults();
  return defaults;
}

void ReadGostraConfig(Settings& settings, GostraConfig& config) {
  // Copied before any key is read, because ReadNamingKeys needs the earlier pattern texts after
  // `config` has begun to change.
  const GostraConfig previous = config;

  config.parvelCompatible = settings.ReadBool(kParvelCompatible, config.parvelCompatible);

  int numbering = settings.ReadIntOr(kFileNameNumbering, static_cast<int>(config.numbering));
  // A stored number outside the range moves to the nearest end: -1 becomes 0, 7 becomes 2.
  if (numbering < 0) numbering = static_cast<int>(kNumberingNone);
  if (numbering > static_cast<int>(kNumberingDecimal)) numbering = static_cast<int>(kNumberingDecimal);
  config.numbering = static_cast<uint32_t>(numbering);

  // Read into a local buffer, so a failed read leaves the old separator whole.
  char separator[kSeparatorSize];
  if (settings.ReadRecord(kFileNameNumberingSeparator, separator, sizeof separator))
    memcpy(config.separator, separator, sizeof separator);
  // The stored nine bytes need not contain a NUL; this one bounds the text to eight characters.
  config.separator[kSeparatorSize - 1] = 0;

  config.smartLength = settings.ReadBool(kSmartLenDetect, config.smartLength);
  config.detectHobeta = settings.ReadBool(kDetectHobeta, config.detectHobeta);
  config.extractHobeta = settings.ReadBool(kExtractHobeta, config.extractHobeta);

  ReadNamingKeys(settings, Naming(config), previous.pattern1, previous.pattern2);
}

Status WriteGostraConfig(Settings& settings, GostraConfig& record) {
  // Keeps the earliest failure while the later keys are still written.
  Status first;
  KeepFirstFailure(first, settings.WriteBool(kParvelCompatible, record.parvelCompatible));
  KeepFirstFailure(first, settings.WriteUInt(kFileNameNumbering, record.numbering));
  KeepFirstFailure(first, settings.WriteRecord(kFileNameNumberingSeparator, record.separator, kSeparatorSize));
  KeepFirstFailure(first, settings.WriteBool(kSmartLenDetect, record.smartLength));
  KeepFirstFailure(first, settings.WriteBool(kDetectHobeta, record.detectHobeta));
  KeepFirstFailure(first, settings.WriteBool(kExtractHobeta, record.extractHobeta));
  WriteNamingKeys(settings, Naming(record), first);
  return first;
}

}  // namespace gostra
