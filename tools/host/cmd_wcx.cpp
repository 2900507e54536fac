// host list / test / extract: the packer plug-in's read side.
#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "tools/host/command.h"
#include "tools/host/wcx_session.h"

namespace host {
namespace {

std::string EntryLine(const WcxEntry& entry) {
  char line[96];
  snprintf(line, sizeof line, "%12" PRId64 " %12" PRId64 "  %s  0x%02X  ", entry.unpSize,
           entry.packSize, FormatDosTime(entry.fileTime).c_str(), static_cast<unsigned>(entry.attr));
  // The name and the overrun note are appended outside the 96-byte buffer, so a long name is not
  // cut.
  std::string text = line + entry.name;
  if (!entry.recordOverrun.empty()) text += "   !! " + entry.recordOverrun;
  return text;
}

const char* OperationName(int operation) {
  switch (operation) {
    case PK_SKIP: return "skip";
    case PK_TEST: return "test";
    default: return "extract";
  }
}

// Creates the folders above `path` (a Windows path), as the host does before
// it extracts an entry that sits in a folder of the archive.
void MakeParentFolders(const std::string& path) {
  std::wstring wide = FromUtf8(path);
  // The search starts at index 3 to step over a drive root. For "Z:\out\a\b.txt" it creates
  // "Z:\out" and then "Z:\out\a"; the last component is never created. Results are ignored, since
  // CreateDirectoryW also fails for a folder that already exists.
  for (size_t at = wide.find(L'\\', 3); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
}

// An empty list wants every entry. Otherwise the name must match exactly, case and folders
// included.
bool Wanted(const std::vector<std::string>& names, const std::string& name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// Carries out all three commands. The operation decides how many arguments are fixed, the open
// mode and what the callbacks do with an entry. Returns 2 for a usage or load failure, 3 when the
// thread ended, 1 for an archive failure and 0 otherwise.
int Run(const Arguments& arguments, int operation) {
  // Extraction has the destination as a third fixed argument, so its entry names begin one place
  // later.
  size_t fixed = operation == PK_EXTRACT ? 3 : 2;
  if (arguments.positional.size() < fixed) {
    Print("host: missing arguments");
    return 2;
  }
  WcxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  std::string image = WindowsPath(arguments.positional[1]);
  std::string destination = operation == PK_EXTRACT ? WindowsPath(arguments.positional[2]) : "";
  std::vector<std::string> names(arguments.positional.begin() + fixed, arguments.positional.end());
  bool passDestPath = arguments.Has("--destpath");

  WalkOptions options;
  options.ansi = arguments.Has("--ansi");
  // Testing opens in extract mode too; only a listing uses list mode.
  options.openMode = operation == PK_SKIP ? PK_OM_LIST : PK_OM_EXTRACT;
  // Set by the processed callback and read once the walk is over.
  bool failed = false;
  options.decide = [&](const WcxEntry& entry) {
    WcxAction action;
    if (operation == PK_SKIP) {
      Print(EntryLine(entry));
      return action;
    }
    // Entries not asked for, and those with attribute bit 0x10, get the action as constructed, so
    // no operation or destination is set for them.
    if (!Wanted(names, entry.name) || (entry.attr & 0x10)) return action;
    action.operation = operation;
    if (operation == PK_EXTRACT) {
      std::string target = destination + "\\" + entry.name;
      MakeParentFolders(target);
      // For "a\b.txt" and destination "Z:\out", --destpath passes the folder and the entry name
      // separately; without it destName alone carries "Z:\out\a\b.txt". The parent folders are
      // made in both cases.
      if (passDestPath) {
        action.destPath = destination;
        action.destName = entry.name;
      } else {
        action.destName = target;
      }
    }
    return action;
  };
  options.processed = [&](const WcxEntry& entry, const WcxAction& action, int result) {
    // A skip that succeeds is not printed, but one that fails is printed and counts as a failure.
    if (action.operation == PK_SKIP && result == 0) return;
    failed |= result != 0;
    std::string line = std::string("ProcessFile ") + OperationName(action.operation) + " " + entry.name;
    if (!action.destName.empty()) line += " -> " + action.destName;
    Print(line + ": " + std::to_string(result));
  };

  options.opened = [](int result) { Print("OpenArchive: " + std::to_string(result)); };

  BoxLog log;
  log.echo = true;
  WcxWalk walk = Walk(plugin, image, options, log);
  if (walk.call.threadEnded) {
    Print("thread ended (exit code " + std::to_string(walk.call.exitCode) + ")");
    return 3;
  }
  if (!walk.opened) return 1;
  Print("ReadHeader: " + std::to_string(walk.endCode) + (walk.endCode == E_END_ARCHIVE ? " (end)" : ""));
  Print("CloseArchive: " + std::to_string(walk.closeResult));
  // Success needs all three: no failed ProcessFile, a walk that ended with E_END_ARCHIVE rather
  // than some other code, and a zero close result.
  bool clean = !failed && walk.endCode == E_END_ARCHIVE && walk.closeResult == 0;
  return clean ? 0 : 1;
}

int List(const Arguments& arguments) { return Run(arguments, PK_SKIP); }
int Test(const Arguments& arguments) { return Run(arguments, PK_TEST); }
int Extract(const Arguments& arguments) { return Run(arguments, PK_EXTRACT); }

CommandRegistration listCommand("list", "list PLUGIN IMAGE [--ansi]", List);
CommandRegistration testCommand("test", "test PLUGIN IMAGE [NAME...] [--ansi]", Test);
CommandRegistration extractCommand(
    "extract", "extract PLUGIN IMAGE DESTDIR [NAME...] [--ansi] [--destpath]", Extract);

}  // namespace
}  // namespace host
