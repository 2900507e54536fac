// View options for the BS-DOS unit tests: a view mode with the built-in naming
// (pattern 1, hexadecimal, gap mode 1).
#pragma once
#include <cstring>
#include <string>

#include "bsdos/view_options.h"

inline bsdos::ViewOptions TestViewOptions(uint32_t mode, bool showDeleted = false, bool autoEnter = true) {
  bsdos::ViewOptions options;
  memset(&options, 0, sizeof options);
  options.mode = mode;
  options.showDeleted = showDeleted;
  options.autoEnterDir0 = autoEnter;
  options.naming.tag = FileNamingMode::kTag;
  options.naming.gapMode = 1;
  std::string pattern = std::string(30, ' ') + "<len> <start> <vars> <body> <flag> <attr>";
  CompilePattern(pattern.c_str(), options.naming.compiledPattern);
  return options;
}
