#include "parvel_wcx/parvel_config.h"

#include <cstring>

#include "common/fatal.h"

const char kParvelSettingsFile[] = "Parvel.cfg";
const char kTemplatesFolder[] = "mbd_templates";

namespace {

const char kDirStructViewMode[] = "DirStructViewMode";
const char kAutoEnterDir0[] = "AutoEnterDir0";
const char kShowDeleted[] = "ShowDeleted";
const char kFileNamingMode[] = "FileNamingMode";
const char kParamsPatternN[] = "ParamsPatternN";
const char kParamsPattern1[] = "ParamsPattern1";
const char kParamsPattern2[] = "ParamsPattern2";
const char kNewImageFormat[] = "NewImageFormat";
const char kNewImageTemplate[] = "NewImageTemplate";

constexpr int kPatternIndent = 30;
const char kPattern1Tail[] = "<len> <start> <vars> <body> <flag> <attr>";
const char kPattern2Tail[] = "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";

void SetIndentedText(char (&out)[kPatternTextSize], const char* tail) {
  memset(out, ' ', kPatternIndent);
  strcpy(out + kPatternIndent, tail);
}

ParvelConfig MakeDefaults() {
  ParvelConfig config;
  memset(&config, 0, sizeof config);
  config.DirStructViewMode = kDirStructTree;
  config.AutoEnterDir0 = true;
  config.ShowDeleted = false;
  config.ParamsPatternN = 1;
  config.FileNamingMode.tag = FileNamingMode::kTag;
  config.FileNamingMode.decimal = 0;
  config.FileNamingMode.gapMode = 1;
  SetIndentedText(config.ParamsPattern1, kPattern1Tail);
  SetIndentedText(config.ParamsPattern2, kPattern2Tail);
  if (!CompilePattern(config.ParamsPattern1, config.FileNamingMode.compiledPattern)) FatalError("CFG400");
  config.NewImageFormat = 0;
  return config;
}

void ForceTerminated(char* text, size_t size) { text[size - 1] = 0; }

}  // namespace

const ParvelConfig& ParvelDefaults() {
  static const ParvelConfig defaults = MakeDefaults();
  return defaults;
}

void ReadParvelConfig(Settings& settings, ParvelConfig& config) {
  const ParvelConfig previous = config;

  int view = settings.ReadInt(kDirStructViewMode);
  if (view == int{kDirStructPlain} || view == int{kDirStructTree})
    config.DirStructViewMode = static_cast<uint32_t>(view);
  config.AutoEnterDir0 = settings.ReadBool(kAutoEnterDir0, config.AutoEnterDir0);
  config.ShowDeleted = settings.ReadBool(kShowDeleted, config.ShowDeleted);

  FileNamingMode naming;
  if (settings.ReadRecord(kFileNamingMode, &naming, sizeof naming) && naming.tag == FileNamingMode::kTag)
    config.FileNamingMode = naming;

  int active = settings.ReadInt(kParamsPatternN);
  if (active == 1 || active == 2) config.ParamsPatternN = static_cast<uint8_t>(active);

  char text[kPatternTextSize];
  if (settings.ReadRecord(kParamsPattern1, text, sizeof text)) memcpy(config.ParamsPattern1, text, sizeof text);
  ForceTerminated(config.ParamsPattern1, kPatternTextSize);
  if (settings.ReadRecord(kParamsPattern2, text, sizeof text)) memcpy(config.ParamsPattern2, text, sizeof text);
  ForceTerminated(config.ParamsPattern2, kPatternTextSize);

  // The compiled pattern is always made from the active text; a text that does
  // not compile is replaced by the one the record had before loading.
  bool second = config.ParamsPatternN == 2;
  char* pattern = second ? config.ParamsPattern2 : config.ParamsPattern1;
  const char* before = second ? previous.ParamsPattern2 : previous.ParamsPattern1;
  if (!CompilePattern(pattern, config.FileNamingMode.compiledPattern)) {
    memcpy(pattern, before, kPatternTextSize);
    if (!CompilePattern(pattern, config.FileNamingMode.compiledPattern)) FatalError("CFG400");
  }

  int format = settings.ReadInt(kNewImageFormat);
  if (static_cast<uint32_t>(format) < kNewImageFormatCount) config.NewImageFormat = static_cast<uint32_t>(format);

  char name[kTemplateNameSize];
  if (settings.ReadRecord(kNewImageTemplate, name, sizeof name)) memcpy(config.NewImageTemplate, name, sizeof name);
  ForceTerminated(config.NewImageTemplate, kTemplateNameSize);
}

Status WriteParvelConfig(Settings& settings, ParvelConfig& record) {
  record.FileNamingMode.tag = FileNamingMode::kTag;
  Status first;
  KeepFirstFailure(first, settings.WriteUInt(kDirStructViewMode, record.DirStructViewMode));
  KeepFirstFailure(first, settings.WriteBool(kAutoEnterDir0, record.AutoEnterDir0));
  KeepFirstFailure(first, settings.WriteBool(kShowDeleted, record.ShowDeleted));
  KeepFirstFailure(first, settings.WriteRecord(kFileNamingMode, &record.FileNamingMode, sizeof record.FileNamingMode));
  KeepFirstFailure(first, settings.WriteUInt(kParamsPatternN, record.ParamsPatternN));
  // Text fields go out as their whole blocks, bytes after the NUL included.
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern1, record.ParamsPattern1, kPatternTextSize));
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern2, record.ParamsPattern2, kPatternTextSize));
  KeepFirstFailure(first, settings.WriteUInt(kNewImageFormat, record.NewImageFormat));
  KeepFirstFailure(first, settings.WriteRecord(kNewImageTemplate, record.NewImageTemplate, kTemplateNameSize));
  return first;
}
