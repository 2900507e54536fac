/*
 * Sets the naming record, both pattern texts and the active pattern's number to defaults, and
 * moves them to and from four settings keys. The fields must hold usable values before
 * ReadNamingKeys, because a missing key leaves its field unchanged. Loading rebuilds the compiled
 * pattern from the active text, whatever the stored record held.
 */
#include "common/naming_settings.h"

#include <cstring>

#include "common/fatal.h"
#include "common/legacy_texts.h"

namespace {

const char kFileNamingMode[] = "FileNamingMode";
const char kParamsPatternN[] = "ParamsPatternN";
const char kParamsPattern1[] = "ParamsPattern1";
const char kParamsPattern2[] = "ParamsPattern2";

// AppendFileHostName turns leading spaces into the gap: with gapMode 1, these 30 put 31 spaces
// before the parameters.
constexpr int kPatternIndent = 30;
const char kPattern1Tail[] = "<len> <start> <vars> <body> <flag> <attr>";
const char kPattern2Tail[] = "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>";

void SetIndentedText(char (&out)[kPatternTextSize], const char* tail) {
  memset(out, 0, kPatternTextSize);
  memset(out, ' ', kPatternIndent);
  // The longer tail has 65 characters, so 95 of the 200 bytes are filled and the zeros after them
  // end the text.
  strcpy(out + kPatternIndent, tail);
}

void ReadText(Settings& settings, const char* key, char (&field)[kPatternTextSize]) {
  char text[kPatternTextSize];
  // The local block keeps a failed read from disturbing the current text.
  if (settings.ReadRecord(key, text, sizeof text)) memcpy(field, text, sizeof text);
  field[kPatternTextSize - 1] = 0;  // never read past the block
}

}  // namespace

void SetDefaultNaming(NamingFields fields) {
  memset(&fields.mode, 0, sizeof fields.mode);
  fields.mode.tag = FileNamingMode::kTag;
  fields.mode.decimal = 0;
  fields.mode.gapMode = 1;
  fields.patternNumber = 1;
  SetIndentedText(fields.pattern1, kPattern1Tail);
  SetIndentedText(fields.pattern2, kPattern2Tail);
  if (!CompilePattern(fields.pattern1, fields.mode.compiledPattern)) FatalError(legacy_text::kPatternsDoNotCompile);
}

void ReadNamingKeys(Settings& settings, NamingFields fields, const char* previous1, const char* previous2) {
  FileNamingMode mode;
  if (settings.ReadRecord(kFileNamingMode, &mode, sizeof mode) && mode.tag == FileNamingMode::kTag)
    fields.mode = mode;

  int active = settings.ReadInt(kParamsPatternN);
  if (active == 1 || active == 2) fields.patternNumber = static_cast<uint8_t>(active);

  ReadText(settings, kParamsPattern1, fields.pattern1);
  ReadText(settings, kParamsPattern2, fields.pattern2);

  // The compiled pattern is always made from the active text.
  bool second = fields.patternNumber == 2;
  char* pattern = second ? fields.pattern2 : fields.pattern1;
  const char* before = second ? previous2 : previous1;
  // Only the active text is checked; the other may be stored uncompilable until it is chosen.
  // `before` must be a full 200-byte block separate from the fields, since ReadText may already
  // have overwritten those.
  if (!CompilePattern(pattern, fields.mode.compiledPattern)) {
    memcpy(pattern, before, kPatternTextSize);
    if (!CompilePattern(pattern, fields.mode.compiledPattern)) FatalError(legacy_text::kPatternsDoNotCompile);
  }
}

void WriteNamingKeys(Settings& settings, NamingFields fields, Status& first) {
  fields.mode.tag = FileNamingMode::kTag;
  // Every key is written even when an earlier write fails.
  KeepFirstFailure(first, settings.WriteRecord(kFileNamingMode, &fields.mode, sizeof fields.mode));
  KeepFirstFailure(first, settings.WriteUInt(kParamsPatternN, fields.patternNumber));
  // Text fields go out as their whole blocks, bytes after the NUL included.
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern1, fields.pattern1, kPatternTextSize));
  KeepFirstFailure(first, settings.WriteRecord(kParamsPattern2, fields.pattern2, kPatternTextSize));
}
