// host fields: every column value of a content plug-in for every file.
#include <windows.h>

#include <cstdio>

#include "tools/host/command.h"
#include "tools/host/driver.h"
#include "tools/host/wdx_session.h"

namespace host {
namespace {

// The buffer holds at most 159 characters, and snprintf cuts a longer line there. The overrun note
// is added afterwards, so it stays visible however long the value is.
std::string FieldLine(const WdxField& field, const WdxValue& value) {
  char line[160];
  snprintf(line, sizeof line, "  %2d %-18s %-22s [%d %s]", field.index, field.name.c_str(),
           FormatWdxValue(value).c_str(), value.result, WdxCodeName(value.result).c_str());
  std::string text = line;
  if (!value.overrun.empty()) text += "   !! " + value.overrun;
  return text;
}

// Asks the plug-in for its fields once, then reads each of them for every file. Returns 2 for a
// usage or load failure and 3 as soon as a worker thread ends early.
int Fields(const Arguments& arguments) {
  if (arguments.positional.size() < 2) {
    Print("host: missing arguments");
    return 2;
  }
  WdxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  ValueOptions options;
  options.ansi = arguments.Has("--ansi");
  options.maxlen = std::stoi(arguments.Value("--maxlen", "2048"));

  BoxLog log;
  log.echo = true;
  std::vector<WdxField> fields;
  std::string detect;
  // The plug-in is called on a worker so that a thread it ends is reported as an outcome. Results
  // are printed only after the worker is done.
  CallResult call = RunOnWorker(
      [&] {
        detect = DetectString(plugin);
        fields = SupportedFields(plugin);
      },
      log);
  if (call.threadEnded) {
    Print("thread ended (exit code " + std::to_string(call.exitCode) + ")");
    return 3;
  }
  Print("ContentGetDetectString: " + detect);
  for (const WdxField& field : fields)
    Print("ContentGetSupportedField " + std::to_string(field.index) + ": \"" + field.name + "\" " +
          WdxCodeName(field.type) + (field.units.empty() ? "" : " units " + field.units));

  int status = 0;  // 1 when a plug-in wrote past its buffer
  for (size_t i = 1; i < arguments.positional.size(); ++i) {
    std::string file = WindowsPath(arguments.positional[i]);
    Print(file);
    std::vector<WdxValue> values;
    // A separate worker run serves each file. Values are appended in the order of the fields,
    // which lets values[f] be paired with fields[f] below.
    call = RunOnWorker(
        [&] {
          for (const WdxField& field : fields) values.push_back(GetValue(plugin, file, field.index, options));
        },
        log);
    // Bounded by the values obtained, not by the fields: if the thread ends during the fourth of
    // five fields, three values exist. They are printed before the early end is reported, which
    // shows how far the plug-in got.
    for (size_t f = 0; f < values.size(); ++f) {
      Print(FieldLine(fields[f], values[f]));
      // An overrun changes the exit status but does not stop the remaining fields and files.
      if (!values[f].overrun.empty()) status = 1;
    }
    if (call.threadEnded) {
      Print("thread ended (exit code " + std::to_string(call.exitCode) + ")");
      return 3;
    }
  }
  return status;
}

CommandRegistration fieldsCommand("fields", "fields WDX FILE... [--ansi] [--maxlen=N]", Fields);

}  // namespace
}  // namespace host
