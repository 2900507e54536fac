// host configure: the plug-in's configuration dialog, opened as the file manager
// opens it: ConfigurePacker on the user-interface thread, over the main window.
#include <windows.h>

#include "tools/host/command.h"
#include "tools/host/dialog_script.h"
#include "tools/host/wcx_session.h"

namespace host {
namespace {

int Configure(const Arguments& arguments) {
  if (arguments.positional.size() != 1) {
    Print("host: configure takes the plug-in");
    return 2;
  }
  WcxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  if (plugin.ConfigurePacker == nullptr) {
    Print("host: the plug-in has no ConfigurePacker");
    return 2;
  }
  BoxLog log;
  log.echo = true;
  // Without scripts a person answers the dialog on the display.
  std::vector<std::string> scripts = arguments.Values("--dialog");
  if (!scripts.empty()) log.onDialog = ScriptedDialogs(scripts);
  log.interactive = scripts.empty();
  RunHere([&] { plugin.ConfigurePacker(HostWindow(), plugin.module); }, log);
  Print("ConfigurePacker returned");
  return 0;
}

CommandRegistration configureCommand("configure", "configure PLUGIN [--dialog=SCRIPT]...", Configure);

}  // namespace
}  // namespace host
