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
};

struct CallResult {
  bool threadEnded = false;   // the call ended its thread (FatalError)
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
