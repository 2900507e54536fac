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

Arguments Split(const std::vector<std::string>& words) {
  Arguments arguments;
  for (const std::string& word : words) {
    if (word.rfind("--", 0) == 0)
      arguments.options.push_back(word);
    else
      arguments.positional.push_back(word);
  }
  return arguments;
}

// batch FILE: runs every line of FILE (UTF-8; a command and its arguments
// separated by tabs) in this one process, each between "@@ begin N" and
// "@@ end N CODE" lines: one Wine start for many commands.
int RunBatch(const Arguments& arguments) {
  if (arguments.positional.size() != 1) return Print("host: batch takes one file"), 2;
  FILE* file = _wfopen(FromUtf8(WindowsPath(arguments.positional[0])).c_str(), L"rb");
  if (file == nullptr) return Print("host: cannot read " + arguments.positional[0]), 2;
  std::string text;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  fclose(file);
  int worst = 0, index = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> words;
    for (size_t at = 0;;) {
      size_t tab = line.find('\t', at);
      words.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    Print("@@ begin " + std::to_string(index));
    auto found = Commands().find(words[0]);
    int code = 2;
    if (found == Commands().end() || words[0] == "batch")
      Print("host: no command " + words[0]);
    else
      code = found->second.run(Split(std::vector<std::string>(words.begin() + 1, words.end())));
    Print("@@ end " + std::to_string(index++) + " " + std::to_string(code));
    if (code > worst) worst = code;
  }
  return worst;
}

CommandRegistration batch("batch", "batch FILE   (one command a line, arguments separated by tabs)", RunBatch);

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
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) words.push_back(ToUtf8(argv[i]));
  return found->second.run(Split(words));
}
