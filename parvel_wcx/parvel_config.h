// The Parvel packer plug-in's options: the configuration record, its built-in
// defaults, its keys in section "Parvel" of "Parvel.cfg" next to the plug-in, and
// start-up.
#pragma once
#include <cstdint>

#include "bsdos/disk_formats.h"
#include "bsdos/view_options.h"
#include "common/config_store.h"
#include "common/error_display.h"
#include "common/naming.h"
#include "common/settings.h"
#include "common/status.h"

namespace parvel {

using bsdos::kDirStructPlain;  // a plain list of all directories
using bsdos::kDirStructTree;   // the tree built from parent links
// The longest name the plug-in puts into its folder: "mbd_templates".
constexpr uint32_t kParvelLongestName = 13;

extern const char kParvelSettingsFile[];  // "Parvel.cfg"
extern const char kTemplatesFolder[];     // "mbd_templates"

struct ParvelConfig {
  uint32_t DirStructViewMode;   // kDirStructPlain or kDirStructTree
  bool AutoEnterDir0;           // tree view: directory 0's contents at the top level
  bool ShowDeleted;             // list deleted entries too
  uint8_t ParamsPatternN;       // the active pattern: 1 or 2
  ::FileNamingMode FileNamingMode;
  char ParamsPattern1[kPatternTextSize];  // NUL-terminated texts
  char ParamsPattern2[kPatternTextSize];
  uint32_t NewImageFormat;      // index into the disk formats, 0..8
  char NewImageTemplate[bsdos::kTemplateNameSize];
};

// The built-in defaults (with pattern 1 compiled into FileNamingMode).
const ParvelConfig& ParvelDefaults();
// The options of the directory view in a configuration.
bsdos::ViewOptions ViewOptionsOf(const ParvelConfig& config);

// The steps of loading that read the settings: `config` comes in holding the
// current record and leaves with the valid stored values over it. A stored active
// pattern that does not compile is replaced by the text it had before.
void ReadParvelConfig(Settings& settings, ParvelConfig& config);
// The steps of saving: every key in the fixed order, each one attempted, the
// first failure the result.
Status WriteParvelConfig(Settings& settings, ParvelConfig& record);

// The plug-in's process-wide state (parvel_state.cpp).
ParvelConfig& GetConfig(ParvelConfig& out);
Status SetConfig(const ParvelConfig& record, bool save, bool show = false, WindowHandle owner = nullptr);
// Applies `change` to the current record under the configuration lock; with
// `save` then saves the record as it is (the latest), and with `show` shows a
// failed save over `owner`. For writers of some of the fields (the dialog's
// options, the new-image choices), so that none undoes what another stored:
//   ChangeConfig([&](ParvelConfig& c) { c.NewImageFormat = format; ... }, true);
Status ChangeConfig(ConfigChange<ParvelConfig> change, bool save, bool show = false, WindowHandle owner = nullptr);
// The current record overlaid with the settings file.
void LoadParvelConfig(ParvelConfig& out);
// The save routine of SetConfig; with `show` a failure is shown over `owner`.
Status SaveParvelConfig(ParvelConfig& record, bool show, WindowHandle owner);
// DLL_PROCESS_ATTACH: remembers the module, fixes the settings and templates paths
// and installs the loaded record. False when the plug-in's path is too long; the
// built-in defaults stay then.
bool ParvelStartUp(void* module);
void* ParvelModule();
// The folder "mbd_templates" next to the plug-in, without a trailing separator;
// empty when start-up stopped at the path check.
const char* templatesPath();
// The settings file's path; empty when start-up stopped at the path check.
const char* ParvelSettingsPath();

}  // namespace parvel
