// A column of all eight fields of the Parvel content plug-in for folders of
// 10, 100 and 1,000 disk images, through the real 64-bit DLL as the file
// manager loads it. The floor opens, maps and closes the same files as often
// as the column asks for values (once per file and field, as nothing is kept
// between calls), in the same process, runs interleaved.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/fixtures/mbd_image.h"
#include "tools/host/driver.h"
#include "tools/host/wdx_session.h"

namespace {

constexpr int kFields = 8;
constexpr int kRuns = 7;
constexpr size_t kHeadSectors = 16;  // boot sector, FAT, directory table, a few files

std::string BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return host::ToUtf8(folder.substr(0, folder.find_last_of(L'\\')).c_str());
}

// A valid image whose first sectors are written and whose free rest is left
// to the file system (sparse), so that 1,000 full-size images take little room.
bool WriteImage(const std::wstring& path, int number) {
  fixtures::MbdBuilder disk(number % 4 == 0 ? fixtures::kFormat82x11x2Big : fixtures::kFormat82x11x2);
  disk.AddDirectory(0, "BENCH", 0);
  fixtures::MbdFile file;
  file.name = "f" + std::to_string(number);
  file.data.assign(1000 + static_cast<size_t>(number % 3000), static_cast<uint8_t>(number));
  disk.AddFile(0, file);
  std::vector<uint8_t> image = disk.Build();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(handle, image.data(), kHeadSectors * 1024, &written, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(image.size());
  ok = ok && SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  CloseHandle(handle);
  return ok && written == kHeadSectors * 1024;
}

// What every call of the plug-in must do at least: open, size, map, unmap, close.
bool OpenMapClose(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) != 0;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  ok = ok && view != nullptr;
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  CloseHandle(file);
  return ok;
}

int gFailures = 0;

void Column(const host::WdxPlugin& plugin, const std::vector<std::wstring>& files) {
  uint8_t value[256];
  for (const auto& file : files) {
    for (int field = 0; field < kFields; ++field) {
      int result = plugin.ContentGetValueW(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(file.c_str())),
                                           field, 0, value, sizeof value, 0);
      if (result <= 0) ++gFailures;
    }
  }
}

void Floor(const std::vector<std::wstring>& files, int timesPerFile) {
  for (const auto& file : files)
    for (int i = 0; i < timesPerFile; ++i)
      if (!OpenMapClose(file)) ++gFailures;
}

double Seconds(const std::function<void()>& work) { return bench::MedianSeconds(1, work); }

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int wmain() {
  host::WdxPlugin plugin;
  std::string error;
  if (!plugin.Load(host::FromUtf8(BinFolder() + "\\Parvel.wdx64"), &error)) {
    printf("cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  std::string folder = bench::ScratchFolder("wdx");
  std::vector<std::wstring> all;
  for (int i = 0; i < 1000; ++i) {
    std::wstring path = host::FromUtf8(folder + "\\disk" + std::to_string(i) + ".mbd");
    if (!WriteImage(path, i)) {
      printf("cannot write %s\n", host::ToUtf8(path.c_str()).c_str());
      return 1;
    }
    all.push_back(path);
  }

  for (size_t count : {10u, 100u, 1000u}) {
    std::vector<std::wstring> files(all.begin(), all.begin() + count);
    Column(plugin, files);  // warm the cache and the loader
    std::vector<double> ours, floor, single;
    for (int run = 0; run < kRuns; ++run) {
      floor.push_back(Seconds([&] { Floor(files, kFields); }));
      ours.push_back(Seconds([&] { Column(plugin, files); }));
      single.push_back(Seconds([&] { Floor(files, 1); }));
    }
    std::string what = "8 fields of " + std::to_string(count) + " images (floor: 8 opens per image)";
    bench::ReportRatio(what, Median(ours), Median(floor), 1.5);
    bench::ReportTime("  for reference, one open, map and close per image", Median(single));
  }
  bench::RemoveTree(folder);
  if (gFailures != 0) {
    printf("%d calls failed\n", gFailures);
    return 1;
  }
  return 0;
}
