#include "tools/host/driver.h"

#include <cstdio>
#include <set>

namespace host {
namespace {

// State of the worker thread that is running a plug-in call.
thread_local BoxLog* tLog = nullptr;
thread_local HHOOK tHook = nullptr;
thread_local std::set<HWND>* tHandled = nullptr;

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(length + 1, L'\0');
  GetWindowTextW(window, &text[0], length + 1);
  text.resize(length);
  return text;
}

bool IsDialogClass(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return wcscmp(name, L"#32770") == 0;
}

int DefaultButton(HWND box) {
  static const int kOrder[] = {IDOK, IDYES, IDRETRY, IDIGNORE, IDNO, IDCANCEL, IDABORT};
  for (int id : kOrder)
    if (GetDlgItem(box, id) != nullptr) return id;
  return IDCANCEL;
}

void Press(HWND box, int id) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

constexpr UINT_PTR kDriveTimer = 0x5A11;
constexpr UINT_PTR kLeftOpenTimer = 0x5A12;

// A dialog still running a while after its driver returned is cancelled.
void CALLBACK CancelLeftOpen(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (tLog != nullptr) ++tLog->dialogsLeftOpen;
  Press(window, IDCANCEL);
}

void CALLBACK DriveDialog(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (tLog == nullptr || !tLog->onDialog) return;
  // A dialog may be activated before it is shown (when a box that it raised
  // while filling its controls closes): wait until it is on screen.
  if (!IsWindowVisible(window)) {
    SetTimer(window, kDriveTimer, 10, DriveDialog);
    return;
  }
  // Test programs run side by side on one display: a window that another of
  // them maps takes the display's focus, and with it this dialog's activation
  // (and its focused control). A user works in the dialog in front of them, so
  // it is driven active; activating it puts the focus back where the dialog
  // itself had it.
  if (GetActiveWindow() != window) SetActiveWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DialogDriver driver(window);
  std::function<void(DialogDriver&)> drive = tLog->onDialog;
  drive(driver);
  if (IsWindow(window)) SetTimer(window, kLeftOpenTimer, 2000, CancelLeftOpen);
}

void Catch(HWND window) {
  if (tHandled->count(window) != 0 || !IsDialogClass(window)) return;
  tHandled->insert(window);
  CaughtBox box;
  box.caption = ToUtf8(WindowText(window).c_str());
  box.owner = GetWindow(window, GW_OWNER);
  box.ownedByHostWindow = box.owner != nullptr && box.owner == HostWindow();
  // A message box holds its text in the static control 0xFFFF.
  HWND textControl = GetDlgItem(window, 0xFFFF);
  box.isMessageBox = textControl != nullptr;
  if (box.isMessageBox) box.text = ToUtf8(WindowText(textControl).c_str());
  tLog->boxes.push_back(box);
  if (tLog->echo) {
    std::string line = FormatBox(box) + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
  }
  if (tLog->interactive && (box.isMessageBox || !tLog->onDialog)) return;
  if (!box.isMessageBox && tLog->onDialog) {
    // Driven once the dialog is on screen: a timer fires only when the modal
    // loop has nothing else to do, after the dialog has been painted.
    SetTimer(window, kDriveTimer, 10, DriveDialog);
    return;
  }
  int answer = IDCANCEL;
  if (box.isMessageBox) {
    answer = DefaultButton(window);
    if (!tLog->answers.empty()) {
      answer = tLog->answers.front();
      tLog->answers.pop_front();
    }
  }
  Press(window, answer);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && tLog != nullptr && IsWindow(window)) Catch(window);
  if (code == HCBT_DESTROYWND && tHandled != nullptr) tHandled->erase(window);
  return CallNextHookEx(tHook, code, wParam, lParam);
}

struct WorkerStart {
  const std::function<void()>* call;
  BoxLog* log;
};

// Runs `call` with every box shown on this thread caught into `log`.
void CatchingBoxes(const std::function<void()>& call, BoxLog& log) {
  std::set<HWND> handled;
  BoxLog* outerLog = tLog;
  std::set<HWND>* outerHandled = tHandled;
  HHOOK outerHook = tHook;
  tLog = &log;
  tHandled = &handled;
  tHook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  call();
  UnhookWindowsHookEx(tHook);
  tLog = outerLog;
  tHandled = outerHandled;
  tHook = outerHook;
}

DWORD WINAPI WorkerMain(LPVOID parameter) {
  auto* start = static_cast<WorkerStart*>(parameter);
  CatchingBoxes(*start->call, *start->log);
  return 0;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND HostWindow() {
  static HWND window = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZxPluginHostMain";
    RegisterClassW(&windowClass);
    HWND made = CreateWindowExW(0, L"ZxPluginHostMain", L"Plug-in host", WS_OVERLAPPEDWINDOW,
                                10, 10, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    ShowWindow(made, SW_SHOWNORMAL);
    return made;
  }();
  return window;
}

CallResult RunOnWorker(const std::function<void()>& call, BoxLog& log) {
  HostWindow();
  WorkerStart start{&call, &log};
  HANDLE worker = CreateThread(nullptr, 0, WorkerMain, &start, 0, nullptr);
  DWORD started = GetTickCount();
  CallResult result;
  for (;;) {
    DWORD spent = GetTickCount() - started;
    DWORD left = spent >= log.timeoutMs ? 0 : log.timeoutMs - spent;
    DWORD woke = MsgWaitForMultipleObjects(1, &worker, FALSE, left, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_TIMEOUT) {
      // Nothing else can end a call that hangs; the test reports it.
      TerminateThread(worker, 0xDEAD);
      WaitForSingleObject(worker, INFINITE);
      result.timedOut = true;
      break;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  GetExitCodeThread(worker, &result.exitCode);
  CloseHandle(worker);
  // The worker returns 0 only from WorkerMain; any other code means the plug-in
  // ended the thread itself.
  result.threadEnded = !result.timedOut && result.exitCode != 0;
  return result;
}

void RunHere(const std::function<void()>& call, BoxLog& log) {
  HostWindow();
  CatchingBoxes(call, log);
}

std::string FormatBox(const CaughtBox& box) {
  std::string line = "[" + box.caption + "] ";
  if (!box.isMessageBox) return line + "(dialog)";
  for (char c : box.text) {
    if (c == '\n')
      line += "\\n";
    else if (c != '\r')
      line += c;
  }
  return line;
}

std::string ToUtf8(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  out.resize(bytes > 0 ? bytes - 1 : 0);
  return out;
}

std::string ToUtf8(const char16_t* text) { return ToUtf8(reinterpret_cast<const wchar_t*>(text)); }

std::string AnsiToUtf8(const char* text) {
  int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(units > 0 ? units : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
  return ToUtf8(wide.c_str());
}

std::wstring FromUtf8(const std::string& text) {
  int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(units > 0 ? units : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], units);
  out.resize(units > 0 ? units - 1 : 0);
  return out;
}

std::string AnsiFromUtf8(const std::string& text) {
  std::wstring wide = FromUtf8(text);
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  out.resize(bytes > 0 ? bytes - 1 : 0);
  return out;
}

std::string FormatDosTime(uint32_t dosTime) {
  unsigned date = dosTime >> 16, time = dosTime & 0xFFFF;
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
           (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

}  // namespace host
