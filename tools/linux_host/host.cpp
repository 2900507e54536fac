// host: the command-line host for the Linux libraries of the plug-ins, the
// Linux counterpart of host.exe. See README.md for the commands.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/linux_host/driver.h"

namespace {

using namespace linux_host;

// The arguments after the command name. Options keep their leading dashes, and positional[0] is
// the plug-in's path.
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::string> options;
  // Matches the bare option or one with a value. The "=" in the prefix keeps --move from matching
  // --moved, and "--subpath=" counts as present with an empty value.
  bool Has(const std::string& name) const {
    for (const auto& option : options)
      if (option == name || option.rfind(name + "=", 0) == 0) return true;
    return false;
  }
  // The first option with a value wins. A bare "--stop-at" has no "=", so it gives the fallback.
  std::string Value(const std::string& name, const std::string& fallback = "") const {
    for (const auto& option : options)
      if (option.rfind(name + "=", 0) == 0) return option.substr(name.size() + 1);
    return fallback;
  }
};

void Print(const std::string& line) {
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
  // Flushed per line, so what was printed is already out if a later plug-in call takes the process
  // down.
  fflush(stdout);
}

// Reads positional[0], so there must be at least one positional argument. A failure is printed
// here, and callers only return 2.
bool LoadPlugin(const Arguments& arguments, Plugin& plugin) {
  LoadOptions options;
  options.configFolder = arguments.Value("--config-dir");
  options.initialize = !arguments.Has("--no-extension");
  std::string error;
  if (plugin.Load(arguments.positional[0], options, &error)) return true;
  Print("host: " + error);
  return false;
}

// The folders above `path`, as the host makes them before extracting an entry
// that lies in a folder of the archive.
void MakeParentFolders(const std::string& path) {
  // Starting at 1 skips a leading slash, and the last part is never made: /out/A/b gives /out,
  // then /out/A. The result of mkdir is ignored because the folders often exist already.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
}

int ThreadEnded() {
  Print("thread ended (exit code 10)");
  return 3;
}

// Serves list, test and extract, which differ in the operation that decide hands back for each
// entry. Status 0 needs a clean end of the archive, no failed entry and a successful close.
int WalkCommand(const Arguments& arguments, int operation) {
  // Positional arguments before the entry names: plug-in and image, and for extract the
  // destination too.
  size_t fixed = operation == PK_EXTRACT ? 3 : 2;
  if (arguments.positional.size() < fixed) return Print("host: missing arguments"), 2;
  Plugin plugin;
  if (!LoadPlugin(arguments, plugin)) return 2;
  std::string destination = operation == PK_EXTRACT ? arguments.positional[2] : "";
  std::vector<std::string> names(arguments.positional.begin() + fixed, arguments.positional.end());
  bool failed = false;
  auto decide = [&](const Entry& entry) {
    Action action;
    // A default Action is PK_SKIP, so a listing steps over every entry.
    if (operation == PK_SKIP) return action;
    // Names must equal the entry's whole name, letter case included. With no names given, every
    // entry is wanted.
    bool wanted = names.empty() || std::find(names.begin(), names.end(), entry.name) != names.end();
    // Directories are skipped even when named; their folders appear through MakeParentFolders when
    // a file in them is extracted.
    if (!wanted || S_ISDIR(entry.attr)) return action;
    action.operation = operation;
    if (operation == PK_EXTRACT) {
      action.destName = destination + "/" + entry.name;
      MakeParentFolders(action.destName);
      action.destPath = arguments.Has("--destpath");
    }
    return action;
  };
  // Testing opens the archive in extract mode as well; only a listing uses PK_OM_LIST.
  Walk walk = WalkArchive(plugin, arguments.positional[1], operation == PK_SKIP ? PK_OM_LIST : PK_OM_EXTRACT, decide);
  Print("OpenArchive: " + std::to_string(walk.openResult));
  if (walk.threadEnded) return ThreadEnded();
  if (!walk.opened) return 1;
  if (operation == PK_SKIP)
    for (const Entry& entry : walk.entries) Print(EntryLine(entry));
  // Result k belongs to entry k. Only failures are printed, and they do not stop the report.
  for (size_t k = 0; k < walk.processResults.size(); ++k) {
    if (walk.processResults[k] == 0) continue;
    failed = true;
    Print("ProcessFile " + walk.entries[k].name + ": " + std::to_string(walk.processResults[k]));
  }
  // Any code but E_END_ARCHIVE means that the headers broke off early, which makes the status 1
  // even if each processed entry succeeded.
  Print("ReadHeader: " + std::to_string(walk.endCode) + (walk.endCode == E_END_ARCHIVE ? " (end)" : ""));
  Print("CloseArchive: " + std::to_string(walk.closeResult));
  return !failed && walk.endCode == E_END_ARCHIVE && walk.closeResult == 0 ? 0 : 1;
}

// Turns the result of Pack or Delete into an exit status: -2 gives 3, -1 gives 2, 0 gives 0, and
// any other plug-in result gives 1.
int Report(const char* name, int result) {
  if (result == -2) return ThreadEnded();
  if (result == -1) return Print(std::string("host: the plug-in has no ") + name), 2;
  Print(std::string(name) + ": " + std::to_string(result));
  return result == 0 ? 0 : 1;
}

int PackCommand(const Arguments& arguments) {
  if (arguments.positional.size() < 3) return Print("host: missing arguments"), 2;
  Plugin plugin;
  if (!LoadPlugin(arguments, plugin)) return 2;
  // The host passes the source folder with its final separator.
  std::string src = arguments.positional[2];
  // An empty folder stays empty, since adding a slash would turn it into the root.
  if (!src.empty() && src.back() != '/') src += '/';
  std::string subPath = arguments.Value("--subpath");
  int flags = (arguments.Has("--move") ? PK_PACK_MOVE_FILES : 0) | (arguments.Has("--save-paths") ? PK_PACK_SAVE_PATHS : 0);
  std::vector<std::string> names(arguments.positional.begin() + 3, arguments.positional.end());
  Progress progress;
  progress.echo = arguments.Has("--progress");
  // Progress calls count from 1, so the default 0 stops none of them.
  progress.stopAt = std::stoi(arguments.Value("--stop-at", "0"));
  // Without the wide export the call falls back to the 8-bit one, and Report names the one used.
  bool eightBit = arguments.Has("--ansi") || !plugin.PackFilesW;
  // Without --subpath the pointer is null, for the top of the archive; "--subpath=" passes an
  // empty string instead.
  int result = Pack(plugin, arguments.positional[1], src, arguments.Has("--subpath") ? subPath.c_str() : nullptr,
                    names, flags, &progress, eightBit);
  return Report(eightBit ? "PackFiles" : "PackFilesW", result);
}

int DeleteCommand(const Arguments& arguments) {
  if (arguments.positional.size() < 2) return Print("host: missing arguments"), 2;
  Plugin plugin;
  if (!LoadPlugin(arguments, plugin)) return 2;
  std::vector<std::string> names(arguments.positional.begin() + 2, arguments.positional.end());
  bool eightBit = arguments.Has("--ansi") || !plugin.DeleteFilesW;
  return Report(eightBit ? "DeleteFiles" : "DeleteFilesW", Delete(plugin, arguments.positional[1], names, eightBit));
}

int ConfigureCommand(const Arguments& arguments) {
  if (arguments.positional.empty()) return Print("host: missing arguments"), 2;
  Plugin plugin;
  if (!LoadPlugin(arguments, plugin)) return 2;
  if (plugin.ConfigurePacker == nullptr) return Print("host: the plug-in has no ConfigurePacker"), 2;
  // On the host's own thread, as its options dialog calls it.
  plugin.ConfigurePacker(nullptr, plugin.library);
  // The export returns nothing, so this line says only that the call came back.
  Print("ConfigurePacker: done");
  return 0;
}

// Asks for the field list once, then reads those fields from each file, with a separate worker per
// file.
int FieldsCommand(const Arguments& arguments) {
  if (arguments.positional.size() < 2) return Print("host: missing arguments"), 2;
  Plugin plugin;
  if (!LoadPlugin(arguments, plugin)) return 2;
  // The size of the value buffer the host offers.
  int maxlen = std::stoi(arguments.Value("--maxlen", "2049"));
  bool ansi = arguments.Has("--ansi");
  struct Field {
    int index, type;
    std::string name;
  };
  std::vector<Field> fields;
  // Zeroed, so the line below prints an empty string when the export is absent.
  char detect[2048] = {};
  bool survived = RunOnWorker([&] {
    if (plugin.ContentGetDetectString) plugin.ContentGetDetectString(detect, sizeof detect);
    // Field indexes run from 0 until the plug-in answers ft_nomorefields.
    for (int index = 0;; ++index) {
      char name[2048] = {}, units[2048] = {};
      int type = plugin.ContentGetSupportedField(index, name, units, sizeof name);
      if (type == ft_nomorefields) break;
      fields.push_back({index, type, name});
    }
  });
  if (!survived) return ThreadEnded();
  Print(std::string("ContentGetDetectString: ") + detect);
  int status = 0;
  for (size_t i = 1; i < arguments.positional.size(); ++i) {
    const std::string& file = arguments.positional[i];
    Print(file);
    std::vector<FieldValue> values;
    // If this thread ends, the values gathered for the file are dropped and later files are not
    // tried.
    survived = RunOnWorker([&] {
      for (const Field& field : fields) values.push_back(GetValue(plugin, file, field.index, maxlen, ansi));
    });
    if (!survived) return ThreadEnded();
    // Values were pushed in the order of fields, so index f pairs them.
    for (size_t f = 0; f < values.size(); ++f) {
      char line[160];
      // A longer line is cut to 159 characters, still terminated.
      snprintf(line, sizeof line, "  %2d %-18s %-22s [%d]", fields[f].index, fields[f].name.c_str(),
               values[f].text.c_str(), values[f].result);
      Print(line);
      // Searches the full value, not the cut line. One hit sets the status, but the remaining
      // fields and files are still printed.
      if (values[f].text.find("!!") != std::string::npos) status = 1;
    }
  }
  return status;
}

int Usage() {
  Print("usage: host COMMAND PLUGIN ARGUMENTS... [--config-dir=DIR] [--no-extension]");
  Print("  host list      PLUGIN IMAGE");
  Print("  host test      PLUGIN IMAGE [NAME...]");
  Print("  host extract   PLUGIN IMAGE DESTDIR [NAME...] [--destpath]");
  Print("  host pack      PLUGIN IMAGE SRCDIR NAME... [--subpath=P] [--move] [--save-paths] [--progress] [--stop-at=N]");
  Print("                 [--ansi]");
  Print("  host delete    PLUGIN IMAGE NAME... [--ansi]");
  Print("  host configure PLUGIN");
  Print("  host fields    WDX FILE... [--ansi] [--maxlen=N]");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    // Options may stand anywhere after the command, before or after the positional arguments.
    if (argument.rfind("--", 0) == 0)
      arguments.options.push_back(argument);
    else
      arguments.positional.push_back(argument);
  }
  if (arguments.positional.empty()) return Usage();
  // Set before a plug-in is loaded, so boxes shown during its initialisation are printed too.
  Boxes().echo = true;
  std::string command = argv[1];
  if (command == "list") return WalkCommand(arguments, PK_SKIP);
  if (command == "test") return WalkCommand(arguments, PK_TEST);
  if (command == "extract") return WalkCommand(arguments, PK_EXTRACT);
  if (command == "pack") return PackCommand(arguments);
  if (command == "delete") return DeleteCommand(arguments);
  if (command == "configure") return ConfigureCommand(arguments);
  if (command == "fields") return FieldsCommand(arguments);
  return Usage();
}
