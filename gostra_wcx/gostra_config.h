// The Gostra plug-in's options: the configuration record, its built-in defaults,
// its keys in section "Gostra" of "Gostra.cfg" next to the plug-in, and start-up.
#pragma once
#include <cstdint>

#include "common/error_display.h"
#include "common/naming.h"
#include "common/settings.h"
#include "common/status.h"

namespace gostra {

// How entries of the TR-DOS form are prefixed with their position.
constexpr uint32_t kNumberingNone = 0;
constexpr uint32_t kNumberingHex = 1;      // two upper-case hexadecimal digits
constexpr uint32_t kNumberingDecimal = 2;  // three decimal digits
constexpr uint32_t kSeparatorSize = 9;     // at most 8 characters and a NUL
// The only name the plug-in puts into its folder: "Gostra.cfg".
constexpr uint32_t kGostraLongestName = 10;

extern const char kGostraSettingsFile[];  // "Gostra.cfg"

struct GostraConfig {
  bool parvelCompatible;            // name entries in the BS-DOS (Parvel) form
  uint32_t numbering;               // TR-DOS form: kNumbering*
  char separator[kSeparatorSize];   // between number prefix and name; byte 8 is 0
  bool smartLength;                 // packing hobeta files: length from the header
  bool detectHobeta;                // packing: "$" extensions may be hobeta files
  bool extractHobeta;               // TR-DOS form: extract as hobeta files
  FileNamingMode namingMode;        // the BS-DOS form; pattern compiled at load
  uint8_t patternNumber;            // 1 or 2
  char pattern1[kPatternTextSize];  // NUL-terminated pattern texts
  char pattern2[kPatternTextSize];
};

// The built-in defaults (with pattern 1 compiled into namingMode).
const GostraConfig& GostraDefaults();

// The steps of loading that read the settings: `config` comes in holding the
// current record and leaves with the valid stored values over it. A stored
// selected pattern that does not compile is replaced by the text it had before.
void ReadGostraConfig(Settings& settings, GostraConfig& config);
// The steps of saving: every key in the fixed order, each one attempted, the
// first failure the result.
Status WriteGostraConfig(Settings& settings, GostraConfig& record);

// The plug-in's process-wide state (gostra_state.cpp).
GostraConfig& GetConfig(GostraConfig& out);
Status SetConfig(const GostraConfig& record, bool save, bool show = false, WindowHandle owner = nullptr);
// The current record overlaid with the settings file.
GostraConfig loadConfig();
// The save routine of SetConfig; with `show` a failure is shown over `owner`.
Status saveConfig(GostraConfig& record, bool show, WindowHandle owner);
// DLL_PROCESS_ATTACH: remembers the module, fixes the settings path and installs
// the loaded record. False when the plug-in's path is too long; the built-in
// defaults stay then.
bool GostraStartUp(void* module);
void* GostraModule();
// The settings file's path; empty when start-up stopped at the path check.
const char* GostraSettingsPath();

}  // namespace gostra
