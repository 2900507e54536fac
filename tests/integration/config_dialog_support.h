// What the tests of the plug-ins' configuration dialogs share: a copy of a
// plug-in with its settings file, ConfigurePacker run as the file manager runs
// it, and the boxes and listings that follow.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/integration/support.h"

namespace it {

// A copy of a plug-in (`dll`, e.g. IT_DLL("Gostra.wcx")) in a scratch folder of its
// own, loaded after its settings file (section `section`) was written.
struct ConfiguredPlugin {
  ConfiguredPlugin(const std::string& dll, const std::string& section, const std::vector<std::string>& settings)
      : copy(folder.path(), dll, section, settings), settingsPath(folder.Path(section + ".cfg")) {
    EXPECT_TRUE(copy.loadLog().boxes.empty());
  }
  ScratchFolder folder;
  PluginCopy copy;
  std::string settingsPath;
};

// ConfigurePacker over the host window on this thread (the file manager's
// user-interface thread), its dialog driven by `drive`; boxes go to `log`.
inline void Configure(const ConfiguredPlugin& plugin, host::BoxLog& log,
                      const std::function<void(host::DialogDriver&)>& drive) {
  bool driven = false;
  log.onDialog = [&](host::DialogDriver& d) {
    driven = true;
    drive(d);
  };
  host::RunHere([&] { plugin.copy.plugin().ConfigurePacker(host::HostWindow(), plugin.copy.module()); }, log);
  EXPECT_TRUE(driven) << "the dialog did not appear";
  EXPECT_EQ(log.dialogsLeftOpen, 0);
}

// The message boxes (not the dialogs) as "[caption] text".
inline std::vector<std::string> MessageBoxes(const host::BoxLog& log) {
  std::vector<std::string> boxes;
  for (const auto& box : log.boxes)
    if (box.isMessageBox) boxes.push_back(host::FormatBox(box));
  return boxes;
}

// The boxes of a save that failed because another program held the settings
// file: the system's text, then the plug-in's message; both over the host window.
inline void ExpectSharingViolationShown(const host::BoxLog& log, const std::string& caption) {
  char* system = nullptr;
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                 ERROR_SHARING_VIOLATION, 0, reinterpret_cast<char*>(&system), 0, nullptr);
  ASSERT_NE(system, nullptr);
  std::string systemText = "[" + caption + "] " + host::AnsiToUtf8(system);
  LocalFree(system);
  while (!systemText.empty() && (systemText.back() == '\n' || systemText.back() == '\r')) systemText.pop_back();
  std::vector<std::string> boxes = MessageBoxes(log);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].substr(0, systemText.size()), systemText);
  EXPECT_EQ(boxes[1], "[" + caption + "] Error saving settings.");
  for (const auto& box : log.boxes) EXPECT_TRUE(box.ownedByHostWindow);
}

// Holds a file open without sharing, as another program may: writes fail.
// (The read-only attribute would not do under Wine run as root.)
inline HANDLE HoldWithoutSharing(const std::string& path) {
  HANDLE held = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(held, INVALID_HANDLE_VALUE);
  return held;
}

// The names a listing of `image` gives.
inline std::vector<std::string> Listing(const ConfiguredPlugin& plugin, const std::string& image) {
  host::BoxLog log;
  host::WcxWalk walk = host::Walk(plugin.copy.plugin(), image, host::WalkOptions(), log);
  EXPECT_EQ(walk.openResult, 0);
  EXPECT_TRUE(log.boxes.empty());
  std::vector<std::string> names;
  for (const auto& entry : walk.entries) names.push_back(entry.name);
  return names;
}

inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace it
