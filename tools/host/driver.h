// The pieces of the command-line host that tests share: loading a plug-in,
// running its calls on a worker thread as the file manager does, and catching
// and answering every message box the plug-in shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Drives one dialog of a plug-in as a user would, through window messages, on
// the thread that runs the dialog (from inside its modal loop, once it is on
// screen). Control ids are those of the dialog's template.
class DialogDriver {
 public:
  explicit DialogDriver(HWND dialog) : dialog_(dialog) {}
  HWND window() const { return dialog_; }
  HWND Control(int id) const { return GetDlgItem(dialog_, id); }

  std::string Caption() const;
  std::string Text(int id) const;  // UTF-8
  bool Exists(int id) const { return Control(id) != nullptr; }
  bool Enabled(int id) const;
  bool Visible(int id) const;
  bool Checked(int id) const;
  std::vector<std::string> ListLines(int id) const;
  int ListSelection(int id) const;         // -1 when none
  int ListHorizontalExtent(int id) const;  // pixels
  // Whether the control's font is bold (weight 700 or more).
  bool Bold(int id) const;

  // Selects a list line and sends the notification a click sends (LBN_SELCHANGE).
  void SelectListLine(int id, int index);
  // Sets an edit's text as a program does (WM_SETTEXT; the edit notifies its
  // change, and its typing limit does not apply).
  void SetText(int id, const std::string& text);
  // Replaces an edit's text by typing it, character by character (WM_CHAR):
  // the edit's typing limit applies.
  void Type(int id, const std::string& text);
  // Presses a button, check box or radio button (BM_CLICK); false when the
  // control is missing, hidden or disabled, as a user could not press it either.
  bool Click(int id);
  // Sends WM_COMMAND with a notification code from a control, as it would.
  void Command(int id, int notification);

  // Saves the dialog as it is on screen to a PNG file; false on failure.
  bool SavePicture(const std::string& path) const;
  // One line per control: id, class, state and text.
  std::vector<std::string> Describe() const;

 private:
  HWND dialog_;
};

struct CaughtBox {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8, line breaks as they are
  HWND owner = nullptr;
  bool ownedByHostWindow = false;
  bool isMessageBox = true;  // false for a dialog, which is cancelled
};

// Records (and optionally prints) the boxes caught during worker calls.
struct BoxLog {
  std::vector<CaughtBox> boxes;
  bool echo = false;          // print "[caption] text" as each box is caught
  std::deque<int> answers;    // button ids for the next boxes; else the default
  // Called for every dialog (not a message box) once it is on screen, on the
  // thread that runs it; it is expected to end the dialog (OK, Cancel). Without
  // it, or when it leaves the dialog open, the dialog is cancelled.
  std::function<void(DialogDriver&)> onDialog;
  int dialogsLeftOpen = 0;    // dialogs that onDialog did not end
  // Leaves every box and dialog without a driver to a person at the display.
  bool interactive = false;
  // A call that has not ended after this long is stopped (its thread
  // terminated) and reported as timed out.
  DWORD timeoutMs = 120000;
};

struct CallResult {
  bool threadEnded = false;   // the call ended its thread (FatalError)
  bool timedOut = false;      // the call did not end in time and was stopped
  DWORD exitCode = 0;
};

// The stand-in for the file manager's main window: visible and unowned, so that
// the plug-ins parent their boxes to it. Made on the first call's thread.
HWND HostWindow();

// Runs `call` on a new worker thread that catches every message box shown on
// it; this thread pumps messages until the worker ends.
CallResult RunOnWorker(const std::function<void()>& call, BoxLog& log);

// Runs `call` on this thread with the same catching of message boxes. For what
// the file manager does on its own thread: it loads plug-ins there, and a box
// shown while the system's loader lock is held must not wait for another
// thread that may need that lock to pump its messages.
void RunHere(const std::function<void()>& call, BoxLog& log);

// "[caption] text" with line breaks written as \n, one line per box.
std::string FormatBox(const CaughtBox& box);

std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(const char16_t* text);
std::string AnsiToUtf8(const char* text);
std::wstring FromUtf8(const std::string& text);
std::string AnsiFromUtf8(const std::string& text);

// MS-DOS date << 16 | time as "YYYY-MM-DD hh:mm:ss".
std::string FormatDosTime(uint32_t dosTime);

}  // namespace host
