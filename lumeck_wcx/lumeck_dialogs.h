// The Lumeck plug-in's two dialogs: its configuration (what it is and where its
// settings live; it has no options) and the questions for a new image.
#pragma once
#include <cstdint>

#include "common/dialog_logic.h"
#include "lumeck_wcx/lumeck_config.h"

namespace lumeck {

// The message line of the new-image dialog while the disk count is not usable.
extern const char kDiskCountMessage[];

// What the about text says the plug-in does.
extern const char kLumeckWhatItDoes[];

// Shows the configuration dialog over `parent` (from `module`'s resources on
// Windows). A host that draws no dialogs gets, in a message box, what the
// plug-in is and where its settings lie.
void RunConfigDialog(WindowHandle parent, ModuleHandle module);

// Asks for a new image's disk count and template, starting from `config`;
// returns 1 (OK, `config` then holds the answers), 2 (Cancel) or 0 / -1 when
// the dialog could not be shown. `config` is unchanged unless OK. A host that
// draws no dialogs takes `config` as it is: the stored defaults, and the one
// disk image copied alone when there is one.
intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module);

// The configuration dialog: the about text and the settings file's path, the
// message line hidden; OK or Cancel ends it, nothing is stored.
class LumeckConfigLogic : public DialogLogic {
 public:
  void Init(DialogControls& c) override;
  void Command(DialogControls& c, int id, DialogNotice notice) override;
};

// The new-image dialog: the disk count (1 to 1000000000, digits only) decides
// the size line, the message line and whether OK can be pressed; the box
// whether the template path can be edited. On OK `config` takes the answers.
class LumeckNewImageLogic : public DialogLogic {
 public:
  explicit LumeckNewImageLogic(const LumeckConfig& start) : config(start) {}

  LumeckConfig config;  // the dialog's copy, read back on OK

  bool BoldMessageLine() const override { return true; }
  void Init(DialogControls& c) override;
  void Command(DialogControls& c, int id, DialogNotice notice) override;

 private:
  // Reads the controls into the copy; false while the count is not usable.
  bool ReadControls(DialogControls& c);
  void Update(DialogControls& c);
};

}  // namespace lumeck
