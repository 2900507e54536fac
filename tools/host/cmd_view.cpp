// host view: a lister (viewer) plug-in showing one file in a window of ours, as
// the file manager's lister shows it (F3): the plug-in's answer, the text it
// copies (select all, then copy) and, on request, a picture of what it drew.
#include <windows.h>

#include <cstdio>

#include "tools/host/command.h"
#include "tools/host/driver.h"
#include "tools/host/wlx_session.h"

namespace host {
namespace {

bool ParseSize(const std::string& text, int* width, int* height) {
  return sscanf(text.c_str(), "%dx%d", width, height) == 2 && *width > 0 && *height > 0 && *width <= 8192 &&
         *height <= 8192;
}

void PrintCommand(const WlxPlugin& plugin, HWND window, const char* name, int command) {
  if (!plugin.ListSendCommand) return;
  Print(std::string("ListSendCommand ") + name + ": " + WlxCodeName(plugin.ListSendCommand(window, command, 0)));
}

int View(const Arguments& arguments) {
  if (arguments.positional.size() != 2) {
    Print("host: view takes a plug-in and a file");
    return 2;
  }
  int width = 640, height = 480;
  if (!ParseSize(arguments.Value("--size", "640x480"), &width, &height)) {
    Print("host: --size takes WIDTHxHEIGHT");
    return 2;
  }
  WlxPlugin plugin;
  if (!LoadNamedPlugin(arguments.positional[0], plugin)) return 2;
  int flags = (arguments.Has("--fit") ? lcp_fittowindow : 0) | (arguments.Has("--center") ? lcp_center : 0);
  Print("ListGetDetectString: " + plugin.DetectString());

  // The lister's window and the plug-in's calls on this thread, as the file
  // manager makes them on its own; boxes shown are caught.
  ListerWindow lister(width, height);
  std::string file = WindowsPath(arguments.positional[1]);
  HWND window = nullptr;
  BoxLog log;
  log.echo = true;
  RunHere([&] { window = plugin.Open(lister.window(), file, flags); }, log);
  if (window == nullptr) {
    Print("ListLoad: declined " + file);
    return 1;
  }
  Print("ListLoad: shown " + file);
  int status = 0;
  lister.Hold(window);
  PumpMessages(100);
  // The picture first: what a user sees before selecting anything.
  std::string path = arguments.Value("--picture");
  if (!path.empty()) {
    Picture picture;
    if (CaptureClient(lister.window(), &picture) && SavePicture(picture, WindowsPath(path))) {
      Print("picture: " + path + " (" + std::to_string(picture.width) + "x" + std::to_string(picture.height) + ")");
    } else {
      Print("host: no picture of the window");
      status = 2;
    }
  }

  EmptyTheClipboard();
  PrintCommand(plugin, window, "lc_selectall", lc_selectall);
  PrintCommand(plugin, window, "lc_copy", lc_copy);
  std::string text = ClipboardText();
  Picture copied;
  if (!text.empty()) {
    Print("text (" + std::to_string(text.size()) + " bytes):");
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    fwrite(plain.data(), 1, plain.size(), stdout);
    if (!plain.empty() && plain.back() != '\n') Print("");
  } else if (ClipboardBitmap(&copied)) {
    Print("bitmap " + std::to_string(copied.width) + "x" + std::to_string(copied.height));
  }

  if (plugin.ListCloseWindow)
    plugin.ListCloseWindow(window);
  else
    DestroyWindow(window);
  return status;
}

CommandRegistration viewCommand("view", "view WLX FILE [--picture=PATH] [--size=WxH] [--fit] [--center]", View);

}  // namespace
}  // namespace host
