// Gostra: opening and listing tapes of 1,000, 10,000 and 100,000 entries
// through the real 64-bit DLL (numbering off, as more than 256 entries need),
// with distinct names and with one name for all (the most duplicates); and our
// listing of the largest tape against tzxlist, an independent reader, reading
// the same file in the same run (timed natively by its own shell, without the
// cost of starting it). Then the writing side: deleting half of the entries of
// the same tapes, the largest against copying the file raw, and appending
// 10,000 small files against reading them and writing the same bytes raw.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/fixtures/tap_builder.h"
#include "tests/fixtures/tzx_builder.h"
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

// The two forms of tape: what a tape's files are called and how its blocks are held.
struct Form {
  const char* ext;  // ".tap" or ".tzx"
  bool tzx;
};
constexpr Form kForms[] = {{".tap", false}, {".tzx", true}};

// `entries` pairs of a code header and a data block of 10 to 40 bytes.
Bytes TapTape(uint32_t entries, bool sameName) {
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

Bytes Tape(uint32_t entries, bool sameName, const Form& form) {
  Bytes tap = TapTape(entries, sameName);
  return form.tzx ? fixtures::TzxFromTap(tap) : tap;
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

// Opening and listing, with distinct names and with one name for all; then
// the largest against tzxlist reading it.
void ListAndCompare(const host::WcxPlugin& gostra, const std::string& folder, const std::string& unixFolder,
                    const Form& form) {
  auto header = std::make_unique<tHeaderData>();

  printf("Opening and listing %s tapes of header and data pairs (median of runs):\n", form.ext);
  std::string largest;
  for (bool sameName : {false, true}) {
    printf("  %s:\n", sameName ? "every entry named alike (each one a duplicate of all before)" : "distinct names");
    double perEntryFirst = 0;
    for (uint32_t entries : {1000u, 10000u, 100000u}) {
      std::string path = folder + "\\" + (sameName ? "same" : "distinct") + std::to_string(entries) + form.ext;
      WriteWhole(path, Tape(entries, sameName, form));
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

  printf("Listing the 100,000-entry %s tape (200,000 blocks) against tzxlist reading it:\n", form.ext);
  std::string tape = unixFolder + "/distinct100000" + form.ext;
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
                       theirs[theirs.size() / 2], 0.5);
  }
}

double Seconds(const std::function<void()>& work) { return bench::MedianSeconds(1, work); }

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A copy of the file, written and flushed: the floor of any change that
// rewrites a file and makes sure it is on the disk.
void CopyRaw(const std::wstring& from, const std::wstring& to, bool flush) {
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size;
  GetFileSizeEx(in, &size);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD done = 0;
  ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(in);
  HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  if (flush) FlushFileBuffers(out);
  CloseHandle(out);
}

// DeleteFiles with every other entry of the distinct-name tapes named (the
// tape is put back before every run, outside the timing).
void DeleteHalf(const host::WcxPlugin& gostra, const std::string& folder, const Form& form) {
  printf("Deleting every other entry (half of them) of %s tapes through DeleteFiles (median of runs):\n", form.ext);
  double perEntryFirst = 0;
  double largestOurs = 0, largestCopy = 0, largestCopyFlushed = 0;
  for (uint32_t entries : {1000u, 10000u, 100000u}) {
    std::string path = folder + "\\distinct" + std::to_string(entries) + form.ext;
    std::wstring original = host::FromUtf8(path);
    if (GetFileAttributesW(original.c_str()) == INVALID_FILE_ATTRIBUTES) WriteWhole(path, Tape(entries, false, form));
    std::string image = folder + "\\deleting" + form.ext;
    std::wstring wideImage = host::FromUtf8(image);
    // The delete list as the file manager passes it: names ended by an empty one.
    std::string names;
    for (uint32_t i = 0; i < entries; i += 2) names += "F" + std::to_string(i) + ".C" + '\0';
    names += '\0';
    std::string ansiImage = host::AnsiFromUtf8(image);
    int runs = entries >= 100000 ? 7 : 15;
    std::vector<double> ours, copies, flushed;
    for (int run = 0; run < runs; ++run) {
      CopyFileW(original.c_str(), wideImage.c_str(), FALSE);
      int result = -1;
      ours.push_back(Seconds([&] { result = gostra.DeleteFiles(&ansiImage[0], &names[0]); }));
      if (result != 0) printf("  DeleteFiles returned %d\n", result);
      std::wstring copy = host::FromUtf8(folder + "\\copy" + form.ext);
      copies.push_back(Seconds([&] { CopyRaw(original, copy, false); }));
      flushed.push_back(Seconds([&] { CopyRaw(original, copy, true); }));
    }
    double perEntry = 1e6 * Median(ours) / entries;
    if (perEntryFirst == 0) perEntryFirst = perEntry;
    printf("  %6u entries: %9.6f s   %6.3f us per entry (x%.2f of 1,000)\n", entries, Median(ours), perEntry,
           perEntry / perEntryFirst);
    fflush(stdout);
    largestOurs = Median(ours);
    largestCopy = Median(copies);
    largestCopyFlushed = Median(flushed);
  }
  bench::ReportRatio("  100,000 entries (floor: copying the file raw and flushing it)", largestOurs,
                     largestCopyFlushed, 2.0);
  bench::ReportRatio("  100,000 entries (floor: copying the file raw, no flush)", largestOurs, largestCopy, 2.0);
}

// PackFiles of 10,000 files of 10 to 40 bytes into a new tape, against reading
// the same files and writing the same bytes (the tape it makes) raw, flushed.
void AppendSmallFiles(const host::WcxPlugin& gostra, const std::string& folder, const Form& form) {
  printf("Appending 10,000 small files to a new %s tape through PackFiles (median of 7 runs):\n", form.ext);
  std::string src = folder + "\\small";
  CreateDirectoryW(host::FromUtf8(src).c_str(), nullptr);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 10000; ++i) {
    names.push_back("S" + std::to_string(i) + ".C");
    WriteWhole(src + "\\" + names.back(), fixtures::Pattern(10 + i % 31, static_cast<uint8_t>(i)));
  }
  std::string image = folder + "\\appended" + form.ext;
  std::wstring wideImage = host::FromUtf8(image);
  std::vector<double> ours, floor;
  std::vector<uint8_t> buffer(65536);
  std::string addList;
  for (const std::string& name : names) addList += name + '\0';
  addList += '\0';
  std::string ansiImage = host::AnsiFromUtf8(image), srcPath = host::AnsiFromUtf8(src + "\\");
  for (int run = 0; run < 7; ++run) {
    DeleteFileW(wideImage.c_str());
    int result = -1;
    ours.push_back(
        Seconds([&] { result = gostra.PackFiles(&ansiImage[0], nullptr, &srcPath[0], &addList[0], 0); }));
    if (result != 0) printf("  PackFiles returned %d\n", result);
    HANDLE made = CreateFileW(wideImage.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size;
    GetFileSizeEx(made, &size);
    std::vector<uint8_t> tape(static_cast<size_t>(size.QuadPart));
    DWORD done = 0;
    ReadFile(made, tape.data(), static_cast<DWORD>(tape.size()), &done, nullptr);
    CloseHandle(made);
    std::wstring raw = host::FromUtf8(folder + "\\raw" + form.ext);
    floor.push_back(Seconds([&] {
      for (const std::string& name : names) {
        HANDLE in = CreateFileW(host::FromUtf8(src + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr);
        CloseHandle(in);
      }
      HANDLE out = CreateFileW(raw.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      WriteFile(out, tape.data(), static_cast<DWORD>(tape.size()), &done, nullptr);
      FlushFileBuffers(out);
      CloseHandle(out);
    }));
  }
  bench::ReportRatio("  10,000 files (floor: reading them, writing the tape raw)", Median(ours), Median(floor), 1.5);
}

// Ten entries among `blocks` tiny blocks of other kinds (pauses, group ends,
// texts of one character), listed: the walk past them must grow no faster than
// their number.
void ListAmongOtherBlocks(const host::WcxPlugin& gostra, const std::string& folder) {
  printf("Listing TZX tapes of 10 entries among tiny blocks of other kinds (median of runs):\n");
  auto header = std::make_unique<tHeaderData>();
  const Bytes kinds[] = {fixtures::TzxBlock(0x20, {0, 0}), fixtures::TzxBlock(0x22, {}), fixtures::TzxBlock(0x30, {1, 'x'})};
  double perBlockFirst = 0;
  for (uint32_t blocks : {1000u, 10000u, 100000u}) {
    std::vector<Bytes> parts;
    Bytes tap = TapTape(10, false);
    Bytes entries = fixtures::TzxFromTap(tap);
    for (uint32_t i = 0; i < blocks; ++i) parts.push_back(kinds[i % 3]);
    Bytes tape = fixtures::TzxFile(parts);
    tape.insert(tape.end(), entries.begin() + 10, entries.end());
    std::string path = folder + "\\among" + std::to_string(blocks) + ".tzx";
    WriteWhole(path, tape);
    std::string ansi = host::AnsiFromUtf8(path);
    uint32_t seen = 0;
    double list = bench::MedianSeconds(blocks >= 100000 ? 7 : 21, [&] { seen = ListAll(gostra, ansi, header.get()); });
    double perBlock = 1e9 * list / blocks;
    if (perBlockFirst == 0) perBlockFirst = perBlock;
    printf("  %6u blocks: open, list all %9.6f s   %6.1f ns per block (x%.2f of 1,000)  %u listed\n", blocks, list,
           perBlock, perBlock / perBlockFirst, seen);
    fflush(stdout);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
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
  // Parts may be chosen by name: list, delete, append, blocks (all by default).
  auto wanted = [&](const wchar_t* part) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (wcscmp(argv[i], part) == 0) return true;
    return false;
  };
  for (const Form& form : kForms) {
    if (wanted(L"list")) ListAndCompare(gostra, folder, unixFolder, form);
    if (wanted(L"delete")) DeleteHalf(gostra, folder, form);
    if (wanted(L"append")) AppendSmallFiles(gostra, folder, form);
  }
  if (wanted(L"blocks")) ListAmongOtherBlocks(gostra, folder);

  FreeLibrary(gostra.module);
  bench::RemoveTree(folder);
  return 0;
}
