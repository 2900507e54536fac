// host pack / delete: the packer plug-in's write side, one call each, as the
// file manager makes them.
#include <windows.h>

#include "tools/host/command.h"
#include "tools/host/dialog_script.h"
#include "tools/host/wcx_session.h"

namespace host {
namespace {

// Turns an outcome into the exit status: 3 when the thread ended, 2 when the function is absent, 0
// for result 0 and 1 for any other result. The thread is checked first, so its exit code is
// reported in place of a result.
int Report(const char* name, const CallOutcome& outcome) {
  if (outcome.call.threadEnded) {
    Print("thread ended (exit code " + std::to_string(outcome.call.exitCode) + ")");
    return 3;
  }
  if (outcome.result == -1) {
    Print(std::string("host: the plug-in has no ") + name);
    return 2;
  }
  Print(std::string(name) + ": " + std::to_string(outcome.result));
  return outcome.result == 0 ? 0 : 1;
}

int PackCommand(const Arguments& arguments) {
  if (arguments.positional.size() < 3) {
    Print("host: missing arguments");
    return 2;
  }
  WcxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  PackRequest request;
  request.image = WindowsPath(arguments.positional[1]);
  // The file manager passes the source folder with its final backslash.
  request.srcPath = WindowsPath(arguments.positional[2]);
  // "C:\src" becomes "C:\src\", a path that already ends in a backslash is left as it is, and an
  // empty path stays empty.
  if (!request.srcPath.empty() && request.srcPath.back() != '\\') request.srcPath += '\\';
  // Presence is kept apart from the text because Value gives "" both for an absent option and for
  // one with an empty value.
  request.hasSubPath = arguments.Has("--subpath");
  request.subPath = arguments.Value("--subpath");
  // Names start at the fourth argument. Only three are required, so the list may be empty.
  request.names.assign(arguments.positional.begin() + 3, arguments.positional.end());
  if (arguments.Has("--move")) request.flags |= PK_PACK_MOVE_FILES;
  if (arguments.Has("--save-paths")) request.flags |= PK_PACK_SAVE_PATHS;
  request.ansi = arguments.Has("--ansi");

  BoxLog log;
  log.echo = true;
  log.onDialog = ScriptedDialogs(arguments.Values("--dialog"));
  ProgressLog progress;
  progress.echo = arguments.Has("--progress");
  progress.stopAtCall = std::stoi(arguments.Value("--stop-at", "0"));
  CallOutcome outcome = Pack(plugin, request, log, &progress);
  // The wide name is reported only when --ansi is absent and the plug-in exports PackFilesW.
  return Report(request.ansi || !plugin.PackFilesW ? "PackFiles" : "PackFilesW", outcome);
}

int DeleteCommand(const Arguments& arguments) {
  if (arguments.positional.size() < 2) {
    Print("host: missing arguments");
    return 2;
  }
  WcxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  std::vector<std::string> names(arguments.positional.begin() + 2, arguments.positional.end());
  bool ansi = arguments.Has("--ansi");
  BoxLog log;
  log.echo = true;
  CallOutcome outcome = Delete(plugin, WindowsPath(arguments.positional[1]), names, ansi, log);
  // As for packing, the 8-bit name is reported when it was asked for or when there is no wide
  // export.
  return Report(ansi || !plugin.DeleteFilesW ? "DeleteFiles" : "DeleteFilesW", outcome);
}

// Constructing this object at namespace scope registers the command during static initialisation,
// so PackCommand can stay private to its source.
CommandRegistration packCommand(
    "pack",
    "pack PLUGIN IMAGE SRCDIR [NAME...] [--subpath=P] [--move] [--save-paths] [--ansi] "
    "[--progress] [--stop-at=N] [--dialog=SCRIPT]...",
    PackCommand);
CommandRegistration deleteCommand("delete", "delete PLUGIN IMAGE NAME... [--ansi]", DeleteCommand);

}  // namespace
}  // namespace host
