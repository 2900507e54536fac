#include "gostra_wcx/gostra_config.h"

#include <cstring>

#include "common/fatal.h"

const char kGostraSettingsFile[] = "Gostra.cfg";

namespace {

const char kParvelCompatible[] = "ParvelCompatible";
const char kFileNameNumbering[] = "FileNameNumbering";
const char kFileNameNumberingSeparator[] = "FileNameNumberingSeparator";
const char kSmartLenDetect[] = "SmartLenDetect";
const char kDetectHobeta[] = "DetectHobeta";
const char kExtractHobeta[] = "ExtractHobeta";
const char kFileNamingMode[] = "FileNamingMode";
const char kParamsPatternN[] = "ParamsPatternN";
const char kParamsPattern1[] = "ParamsPattern1";
const char kParamsPattern2[] = "ParamsPattern2";

constexpr int kPatternIndent = 30;
const char kPattern1Tail[] = "<len> <start> <vars> <body> <flag> <attr>";
const char kPattern2Tail[] = "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";
const char kDefaultSeparator[] = "!   ";

void SetIndentedText(char (&out)[kPatternTextSize], const char* tail) {
  memset(out, ' ', kPatternIndent);
  strcpy(out + kPatternIndent, tail);
}

GostraConfig MakeDefaults() {
  GostraConfig config;
  memset(&config, 0, sizeof config);
  config.parvelCompatible = false;
  config.numbering = kNumberingDecimal;
  strcpy(config.separator, kDefaultSeparator);
  config.smartLength = true;
  config.detectHobeta = true;
  config.extractHobeta = false;
  config.namingMode.tag = FileNamingMode::kTag;
  config.namingMode.decimal = 0;
  config.namingMode.gapMode = 1;
  config.patternNumber = 1;
  SetIndentedText(config.pattern1, kPattern1Tail);
  SetIndentedText(config.pattern2, kPattern2Tail);
  if (!CompilePattern(config.pattern1, config.namingMode.compiledPattern)) FatalError("CFG400");
  return config;
}

}  // namespace

const GostraConfig& GostraDefaults() {
  static const GostraConfig defaults = MakeDefaults();
  return defaults;
}

void ReadGostraConfig(Settings& settings, GostraConfig& config) {
  const GostraConfig previous = config;

  config.parvelCompatible = settings.ReadBool(kParvelCompatible, config.parvelCompatible);

  int numbering = settings.ReadIntOr(kFileNameNumbering, static_cast<int>(config.numbering));
  if (numbering < 0) numbering = static_cast<int>(kNumberingNone);
  if (numbering > static_cast<int>(kNumberingDecimal)) numbering = static_cast<int>(kNumberingDecimal);
  config.numbering = static_cast<uint32_t>(numbering);

  char separator[kSeparatorSize];
  if (settings.ReadRecord(kFileNameNumberingSeparator, separator, sizeof separator))
    memcpy(config.separator, separator, sizeof separator);
  config.separator[kSeparatorSize - 1] = 0;

  config.smartLength = settings.ReadBool(kSmartLenDetect, config.smartLength);
  config.detectHobeta = settings.ReadBool(kDetectHobeta, config.detectHobeta);
  config.extractHobeta = settings.ReadBool(kExtractHobeta, config.extractHobeta);

  FileNamingMode naming;
  if (settings.ReadRecord(kFileNamingMode, &naming, sizeof naming) && naming.tag == FileNamingMode::kTag)
    config.namingMode = naming;

  int selected = settings.ReadInt(kParamsPatternN);
  if (selected == 1 || selected == 2) config.patternNumber = static_cast<uint8_t>(selected);

  char text[kPatternTextSize];
  if (settings.ReadRecord(kParamsPattern1, text, sizeof text)) memcpy(config.pattern1, text, sizeof text);
  config.pattern1[kPatternTextSize - 1] = 0;
  if (settings.ReadRecord(kParamsPattern2, text, sizeof text)) memcpy(config.pattern2, text, sizeof text);
  config.pattern2[kPatternTextSize - 1] = 0;

  // The compiled pattern is always made from the selected text; a text that does
  // not compile is replaced by the one the record had before loading.
  bool second = config.patternNumber == 2;
  char* pattern = second ? config.pattern2 : config.pattern1;
  const char* before = second ? previous.pattern2 : previous.pattern1;
  if (!CompilePattern(pattern, config.namingMode.compiledPattern)) {
    memcpy(pattern, before, kPatternTextSize);
    if (!CompilePattern(pattern, config.namingMode.compiledPattern)) FatalError("CFG400");
  }
}

Status WriteGostraConfig(Settings& settings, GostraConfig& record) {
  record.namingMode.tag = FileNamingMode::kTag;
  Status first;
  KeepFirstFailure(first, settings.WriteBool(kParvelCompatible, record.parvelCompatible));
  KeepFirstFailure(first, settings.WriteUInt(kFileNameNumbering, record.numbering));
  KeepFirstFailure(first, settings.WriteRecord(kFileNameNumberingSeparator, record.separator, kSeparatorSize));
  KeepFirstFailure(first, settings.WriteBool(kSmartLenDetect, record.smartLength));
  KeepFirstFailure(first, settings.WriteBool(kDetectHobeta, record.detectHobeta));
  KeepFirstFailure(first, settings.WriteBool(kExtractHobeta, record.extractHobeta));
  KeepFirstFailure(first, settings.WriteRecord(kFileNamingMode, &record.namingMode, sizeof record.namingMode));
  KeepFirstFailure(first, settings.WriteUInt(kParamsPatternN, record.patternNumber));
  // Text fields go out as their whole blocks, bytes after the NUL included.
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern1, record.pattern1, kPatternTextSize));
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern2, record.pattern2, kPatternTextSize));
  return first;
}
