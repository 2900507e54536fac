/*
 * Times work with the performance counter and prints results in aligned columns, flushing each
 * line so that it shows while later runs go on. Scratch folders come from a recursive delete
 * followed by a fresh create. Failures of the file calls are ignored, so a folder that doesn't
 * exist yet is no obstacle.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/host/driver.h"

namespace bench {

// `runs` must be at least 1, as the median is read by index. For an even count it is the upper
// middle time: 4 runs give times[2], the third smallest.
double MedianSeconds(int runs, const std::function<void()>& work) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    times.push_back(double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void ReportRatio(const std::string& what, double ours, double floor, double target) {
  double ratio = floor > 0 ? ours / floor : 0;
  printf("%-58s ours %9.6f s  floor %9.6f s  ratio %5.2f (target <= %.2f)%s\n", what.c_str(), ours,
         floor, ratio, target, ratio <= target ? "" : "  ** above target");
  fflush(stdout);
}

void ReportTime(const std::string& what, double seconds) {
  printf("%-58s %12.6f s\n", what.c_str(), seconds);
  fflush(stdout);
}

void RemoveTree(const std::string& folder) {
  std::wstring wide = host::FromUtf8(folder);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = wide + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(host::ToUtf8(path.c_str()));
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    // Closed before the removal below, as an open search handle can keep the folder in use.
    FindClose(search);
  }
  RemoveDirectoryW(wide.c_str());
}

std::string ScratchFolder(const std::string& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its path with a backslash, so the name follows directly.
  std::string folder = host::ToUtf8(temp) + "zxbench-" + name;
  RemoveTree(folder);
  CreateDirectoryW(host::FromUtf8(folder).c_str(), nullptr);
  return folder;
}

}  // namespace bench
