// The commands of the command-line host. Each cmd_*.cpp registers its own.
#pragma once
#include <string>
#include <vector>

#include "tools/host/driver.h"

namespace host {

struct Arguments {
  std::vector<std::string> positional;         // UTF-8
  std::vector<std::string> options;            // "--name" or "--name=value"
  bool Has(const std::string& name) const;
  // The value of "--name=value", or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  // All values of a repeated "--name=value".
  std::vector<std::string> Values(const std::string& name) const;
};

using CommandFunction = int (*)(const Arguments& arguments);

struct CommandRegistration {
  CommandRegistration(const char* name, const char* usage, CommandFunction run);
};

// A path from the command line as Windows sees it: Unix paths (from the
// shell around wine64) become paths on drive Z:.
std::string WindowsPath(const std::string& path);

// Prints a line (UTF-8) to standard output.
void Print(const std::string& line);

// Loads the plug-in named on the command line (a WcxPlugin or WdxPlugin);
// false, with the reason printed, when it cannot be used.
template <typename Plugin>
bool LoadNamedPlugin(const std::string& path, Plugin& plugin) {
  std::string error;
  if (plugin.Load(FromUtf8(WindowsPath(path)), &error)) return true;
  Print("host: " + error);
  return false;
}

}  // namespace host
