/*
 * Runs every registered sample maker on one output folder and reports which failed.
 * SampleRegistration objects fill the table during static initialisation, so it is complete when
 * wmain walks it in name order. Makers can write their images through WriteWholeFile.
 */
#include <windows.h>

#include <cstdio>
#include <map>

#include "tools/host/driver.h"
#include "tools/samples/samples.h"

namespace samples {
namespace {
std::map<std::string, Maker>& Makers() {
  // Created on first use, so registrations work whatever order the source files' statics are
  // initialised in.
  static std::map<std::string, Maker> makers;
  return makers;
}
}  // namespace

SampleRegistration::SampleRegistration(const char* name, Maker make) { Makers()[name] = make; }

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = bytes.empty() ||
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace samples

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_samples FOLDER\n");
    return 2;
  }
  std::string folder = host::ToUtf8(argv[1]);
  // A Unix path is moved to drive Z: /tmp/out becomes Z:\tmp\out.
  if (!folder.empty() && folder[0] == '/') {
    folder = "Z:" + folder;
    for (char& c : folder)
      if (c == '/') c = '\\';
  }
  int failures = 0;
  for (const auto& maker : samples::Makers()) {
    bool made = maker.second(folder);
    printf("  %s: %s\n", maker.first.c_str(), made ? "made" : "FAILED");
    failures += made ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
