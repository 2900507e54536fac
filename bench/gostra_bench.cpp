// Gostra: opening and listing tapes of 1,000, 10,000 and 100,000 entries
// through the real 64-bit DLL (numbering off, as more than 256 entries need),
// with distinct names and with one name for all (the most duplicates); and our
// listing of the largest tape against tzxlist, an independent reader, reading
// the same file in the same run (timed natively by its own shell, without the
// cost of starting it).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/fixtures/tap_builder.h"
#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

namespace {

using fixtures::Bytes;

std::string BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return host::ToUtf8(folder.substr(0, folder.find_last_of(L'\\')).c_str());
}

bool WriteWhole(const std::string& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// `entries` pairs of a code header and a data block of 10 to 40 bytes.
Bytes Tape(uint32_t entries, bool sameName) {
  Bytes tape;
  for (uint32_t i = 0; i < entries; ++i) {
    std::string name = sameName ? "SAME" : "F" + std::to_string(i);
    Bytes data = fixtures::Pattern(10 + i % 31, static_cast<uint8_t>(i));
    Bytes header = fixtures::TapHeader(3, name, static_cast<uint16_t>(data.size()), 32768, 0x8000);
    Bytes block = fixtures::TapData(data);
    tape.insert(tape.end(), header.begin(), header.end());
    tape.insert(tape.end(), block.begin(), block.end());
  }
  return tape;
}

HANDLE Open(const host::WcxPlugin& gostra, std::string& path) {
  tOpenArchiveData data = {};
  data.ArcName = &path[0];
  return gostra.OpenArchive(&data);
}

// Open, read every header (skipping each entry), close; returns the entries seen.
uint32_t ListAll(const host::WcxPlugin& gostra, std::string& path, tHeaderData* header) {
  HANDLE handle = Open(gostra, path);
  uint32_t seen = 0;
  if (handle == nullptr) return 0;
  while (gostra.ReadHeader(handle, header) == 0) {
    gostra.ProcessFile(handle, PK_SKIP, nullptr, nullptr);
    ++seen;
  }
  gostra.CloseArchive(handle);
  return seen;
}

// tzxlist's own wall time over `tape` (a Unix path), measured by the shell that
// runs it; negative when it could not be run.
double TzxlistSeconds(const std::string& tape, const std::string& unixFolder, const std::string& folder) {
  static int calls = 0;
  std::string name = "tzxlist-time-" + std::to_string(++calls);
  std::string command = "/bin/sh -c \"s=$(date +%s%N); tzxlist '" + tape + "' >/dev/null 2>&1; e=$(date +%s%N); "
                        "echo $((e - s)) >'" + unixFolder + "/" + name + ".part'; mv '" + unixFolder + "/" + name +
                        ".part' '" + unixFolder + "/" + name + "'\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine does not follow a Unix program to its end: wait for the result file.
  std::wstring result = host::FromUtf8(folder + "\\" + name);
  for (int waited = 0; GetFileAttributesW(result.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 5) {
    if (waited > 120000) return -1;
    Sleep(5);
  }
  HANDLE file = CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char text[32] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  DeleteFileW(result.c_str());
  return atof(text) / 1e9;
}

}  // namespace

int wmain() {
  // Tapes and the plug-in's copy live where tzxlist finds them too.
  std::string unixFolder = "/tmp/zxbench-gostra-" + std::to_string(GetCurrentProcessId());
  std::string folder = "Z:" + unixFolder;
  for (char& c : folder)
    if (c == '/') c = '\\';
  bench::RemoveTree(folder);
  CreateDirectoryW(host::FromUtf8(folder).c_str(), nullptr);
  const char settings[] = "[Gostra]\r\nFileNameNumbering=0\r\n";
  WriteWhole(folder + "\\Gostra.cfg", Bytes(settings, settings + sizeof settings - 1));
  CopyFileW(host::FromUtf8(BinFolder() + "\\Gostra.wcx64").c_str(), host::FromUtf8(folder + "\\Gostra.wcx64").c_str(),
            FALSE);
  host::WcxPlugin gostra;
  std::string error;
  if (!gostra.Load(host::FromUtf8(folder + "\\Gostra.wcx64"), &error)) {
    printf("%s\n", error.c_str());
    return 1;
  }
  auto header = std::make_unique<tHeaderData>();

  printf("Opening and listing tapes of header and data pairs (median of runs):\n");
  std::string largest;
  for (bool sameName : {false, true}) {
    printf("  %s:\n", sameName ? "every entry named alike (each one a duplicate of all before)" : "distinct names");
    double perEntryFirst = 0;
    for (uint32_t entries : {1000u, 10000u, 100000u}) {
      std::string path = folder + "\\" + (sameName ? "same" : "distinct") + std::to_string(entries) + ".tap";
      WriteWhole(path, Tape(entries, sameName));
      std::string ansi = host::AnsiFromUtf8(path);
      int runs = entries >= 100000 ? 7 : 21;
      double open = bench::MedianSeconds(runs, [&] { gostra.CloseArchive(Open(gostra, ansi)); });
      uint32_t seen = 0;
      double list = bench::MedianSeconds(runs, [&] { seen = ListAll(gostra, ansi, header.get()); });
      double perEntry = 1e6 * list / entries;
      if (perEntryFirst == 0) perEntryFirst = perEntry;
      printf("    %6u entries: open+close %9.6f s   list all %9.6f s   %6.3f us per entry (x%.2f of 1,000)  %u listed\n",
             entries, open, list, perEntry, perEntry / perEntryFirst, seen);
      fflush(stdout);
      if (entries == 100000 && !sameName) largest = ansi;
    }
  }

  printf("Listing the 100,000-entry tape (200,000 blocks) against tzxlist reading it:\n");
  std::string tape = unixFolder + "/distinct100000.tap";
  std::vector<double> ours, theirs;
  // Alternate the two so that both see the same state of the machine.
  for (int round = 0; round < 7; ++round) {
    ours.push_back(bench::MedianSeconds(1, [&] { ListAll(gostra, largest, header.get()); }));
    double seconds = TzxlistSeconds(tape, unixFolder, folder);
    if (seconds < 0) {
      printf("  tzxlist could not be run (scripts/setup.sh installs fuse-emulator-utils)\n");
      break;
    }
    theirs.push_back(seconds);
  }
  if (!theirs.empty()) {
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    bench::ReportRatio("  plug-in: open, list all (floor: tzxlist reading it)", ours[ours.size() / 2],
                       theirs[theirs.size() / 2], 1.0);
  }
  FreeLibrary(gostra.module);
  bench::RemoveTree(folder);
  return 0;
}
