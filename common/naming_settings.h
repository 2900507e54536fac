// The naming options that the Parvel and Gostra plug-ins keep alike, under the
// same keys and in the same order: the "FileNamingMode" record, which pattern is
// active ("ParamsPatternN") and the two pattern texts ("ParamsPattern1",
// "ParamsPattern2"). Each plug-in names the fields of its own record; these
// functions reach them through references.
#pragma once
#include <cstdint>

#include "common/naming.h"
#include "common/settings.h"

struct NamingFields {
  FileNamingMode& mode;
  uint8_t& patternNumber;  // 1 or 2
  char (&pattern1)[kPatternTextSize];
  char (&pattern2)[kPatternTextSize];
};

// The built-in options: hexadecimal, gap mode 1, pattern 1 active, both
// built-in texts (30 spaces and the six placeholders), pattern 1 compiled.
void SetDefaultNaming(NamingFields fields);

// Reads the four keys over the fields (what is missing or invalid keeps its
// value), then compiles the active pattern into the record. A stored active text
// that does not compile is replaced by the text it had before (`previous1`,
// `previous2`); if that fails too, the state is impossible: "CFG400".
void ReadNamingKeys(Settings& settings, NamingFields fields, const char* previous1, const char* previous2);

// Writes the four keys, every one attempted, into `first` (first failure kept).
// The record goes out with its tag set; the texts as their whole blocks.
void WriteNamingKeys(Settings& settings, NamingFields fields, Status& first);
