// host.exe: a small stand-in for the file manager that loads a plug-in DLL and
// drives its exports as the file manager does. See README.md for the commands.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <map>

#include "tools/host/command.h"
#include "tools/host/driver.h"

namespace host {
namespace {

struct Command {
  const char* usage;
  CommandFunction run;
};

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

int Usage() {
  Print("usage: host COMMAND ARGUMENTS...");
  for (const auto& command : Commands()) Print(std::string("  host ") + command.second.usage);
  return 2;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run) {
  Commands()[name] = Command{usage, run};
}

bool Arguments::Has(const std::string& name) const {
  for (const auto& option : options)
    if (option == name || option.rfind(name + "=", 0) == 0) return true;
  return false;
}

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  for (const auto& option : options)
    if (option.rfind(name + "=", 0) == 0) return option.substr(name.size() + 1);
  return fallback;
}

std::vector<std::string> Arguments::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& option : options)
    if (option.rfind(name + "=", 0) == 0) values.push_back(option.substr(name.size() + 1));
  return values;
}

std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

void Print(const std::string& line) {
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

}  // namespace host

int wmain(int argc, wchar_t** argv) {
  using namespace host;
  // Plain line ends: the output is read on the Unix side of Wine.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) return Usage();
  auto found = Commands().find(ToUtf8(argv[1]));
  if (found == Commands().end()) return Usage();
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    std::string argument = ToUtf8(argv[i]);
    if (argument.rfind("--", 0) == 0)
      arguments.options.push_back(argument);
    else
      arguments.positional.push_back(argument);
  }
  return found->second.run(arguments);
}
