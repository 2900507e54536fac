// Answering a plug-in's dialogs from the command line: each --dialog=SCRIPT
// answers the next dialog shown. A script is a list of actions separated by
// ";", acting on the dialog's controls by their ids:
//   select ID N      select line N of a list (as a click does)
//   pick ID TEXT     select the list line that reads TEXT
//   set ID TEXT      set an edit's text as a program does
//   type ID TEXT     type TEXT into an edit (its typing limit applies)
//   click ID         press a button, check box or radio button (1 OK, 2 Cancel)
//   picture PATH     save the dialog as it is on screen (PNG)
//   show             print every control: id, class, state, text
// A dialog without a script left is cancelled.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/host/driver.h"

namespace host {

// The handler for BoxLog::onDialog that plays `scripts` in order, printing
// what it does.
std::function<void(DialogDriver&)> ScriptedDialogs(const std::vector<std::string>& scripts);

}  // namespace host
