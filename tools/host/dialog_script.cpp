/*
 * Turns command-line scripts into a handler that answers dialogs one after another. Each call
 * takes the next script, splits it at semicolons and plays the actions through the DialogDriver,
 * printing each before it runs. Play stops at the first action that cannot be done, and the
 * handler then presses control 2, as it does when no script is left. The position in the script
 * list lives on between calls, so the order in which dialogs appear decides which script each one
 * gets.
 */
#include "tools/host/dialog_script.h"

#include <memory>
#include <sstream>

#include "tools/host/command.h"

namespace host {
namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Blank pieces are dropped, so "show; ; click 1;" gives two actions. A semicolon cannot be part of
// an action's text.
std::vector<std::string> Split(const std::string& script) {
  std::vector<std::string> actions;
  std::string action;
  std::istringstream in(script);
  while (std::getline(in, action, ';'))
    if (!Trim(action).empty()) actions.push_back(Trim(action));
  return actions;
}

// Plays one action; false (with a printed reason) when it cannot be done.
bool Play(DialogDriver& dialog, const std::string& action) {
  std::istringstream in(action);
  std::string verb, rest;
  int id = 0;
  in >> verb;
  // show and picture take no control id, so they are handled before one is read.
  if (verb == "show") {
    for (const std::string& line : dialog.Describe()) Print("  " + line);
    return true;
  }
  if (verb == "picture") {
    // The rest of the line is the path, so it may contain spaces.
    std::getline(in, rest);
    std::string path = WindowsPath(Trim(rest));
    bool saved = dialog.SavePicture(path);
    Print(std::string(saved ? "  picture saved: " : "  picture NOT saved: ") + path);
    return saved;
  }
  if (!(in >> id)) {
    Print("  dialog script: no control id in '" + action + "'");
    return false;
  }
  std::getline(in, rest);
  // Removes the space after the id; spaces inside the text are kept.
  rest = Trim(rest);
  if (!dialog.Exists(id)) {
    Print("  dialog script: no control " + std::to_string(id));
    return false;
  }
  if (verb == "select") {
    // The index is zero-based, as LB_SETCURSEL takes it.
    dialog.SelectListLine(id, std::stoi(rest));
  } else if (verb == "pick") {
    std::vector<std::string> lines = dialog.ListLines(id);
    // The line must match in full, and the first of several equal lines is taken.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == rest) {
        dialog.SelectListLine(id, static_cast<int>(i));
        return true;
      }
    Print("  dialog script: list " + std::to_string(id) + " has no line '" + rest + "'");
    return false;
  } else if (verb == "set") {
    dialog.SetText(id, rest);
  } else if (verb == "type") {
    dialog.Type(id, rest);
  } else if (verb == "click") {
    if (!dialog.Click(id)) {
      Print("  dialog script: control " + std::to_string(id) + " cannot be pressed (disabled or hidden)");
      return false;
    }
  } else {
    Print("  dialog script: unknown action '" + verb + "'");
    return false;
  }
  return true;
}

}  // namespace

std::function<void(DialogDriver&)> ScriptedDialogs(const std::vector<std::string>& scripts) {
  // Held by shared pointer so that copies of the returned handler advance the same position
  // instead of each starting again at the first script.
  auto next = std::make_shared<size_t>(0);
  return [scripts, next](DialogDriver& dialog) {
    if (*next >= scripts.size()) {
      Print("  no --dialog script left: Cancel");
      dialog.Click(2);
      return;
    }
    // The position moves on before the first action runs, so a dialog opened by one of these
    // actions gets the next script, not this one again.
    for (const std::string& action : Split(scripts[(*next)++])) {
      Print("  > " + action);
      if (!Play(dialog, action)) {
        Print("  the dialog is cancelled");
        dialog.Click(2);
        return;
      }
      // An action such as a click may have closed the dialog; the remaining actions then have no
      // window to act on and are dropped.
      if (!IsWindow(dialog.window())) return;
    }
  };
}

}  // namespace host
