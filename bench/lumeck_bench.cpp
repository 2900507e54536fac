// Lumeck: opening and listing images of 10 to 1,000,000 disks (sparse files),
// and extracting one disk against a plain read-and-write of the same 2 MiB.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

namespace {

constexpr uint64_t kSlot = 2097152;

void MakeSparse(const std::wstring& path, uint64_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
}

HANDLE Open(const host::WcxPlugin& lumeck, std::wstring& path) {
  tOpenArchiveDataW data = {};
  data.ArcName = reinterpret_cast<WcxChar16*>(&path[0]);
  return lumeck.OpenArchiveW(&data);
}

// Open, read every header (skipping each disk), close; returns the disks seen.
uint32_t ListAll(const host::WcxPlugin& lumeck, std::wstring& path, tHeaderDataExW* header) {
  HANDLE handle = Open(lumeck, path);
  uint32_t seen = 0;
  while (lumeck.ReadHeaderExW(handle, header) == 0) {
    lumeck.ProcessFileW(handle, PK_SKIP, nullptr, nullptr);
    ++seen;
  }
  lumeck.CloseArchive(handle);
  return seen;
}

void PlainCopy(const std::wstring& image, uint64_t offset, const std::wstring& target, void* buffer) {
  HANDLE in = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  SetFilePointerEx(in, at, nullptr, FILE_BEGIN);
  DWORD done = 0;
  ReadFile(in, buffer, kSlot, &done, nullptr);
  FILETIME written;
  GetFileTime(in, nullptr, nullptr, &written);
  HANDLE out = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  WriteFile(out, buffer, kSlot, &done, nullptr);
  SetFileTime(out, nullptr, nullptr, &written);
  CloseHandle(out);
  CloseHandle(in);
}

}  // namespace

int wmain() {
  host::WcxPlugin lumeck;
  std::string error;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring bin(self);
  bin = bin.substr(0, bin.find_last_of(L'\\'));
  if (!lumeck.Load(bin + L"\\Lumeck.wcx64", &error)) {
    printf("%s\n", error.c_str());
    return 1;
  }
  std::string folder = bench::ScratchFolder("lumeck");
  auto header = std::make_unique<tHeaderDataExW>();

  printf("Opening and listing (sparse images; median of runs):\n");
  for (uint32_t disks : {10u, 10000u, 1000000u}) {
    std::wstring path = host::FromUtf8(folder + "\\disks" + std::to_string(disks) + ".mbh");
    MakeSparse(path, disks * kSlot);
    double open = bench::MedianSeconds(21, [&] { lumeck.CloseArchive(Open(lumeck, path)); });
    int runs = disks >= 1000000 ? 3 : 11;
    uint32_t seen = 0;
    double list = bench::MedianSeconds(runs, [&] { seen = ListAll(lumeck, path, header.get()); });
    printf("  %8u disks: open+close %9.6f s   list all %9.6f s   per disk %6.3f us  (%u listed)\n", disks, open,
           list, 1e6 * (list - open) / disks, seen);
  }

  printf("Extracting one disk against a plain Win32 read and write of the same 2 MiB:\n");
  std::wstring image = host::FromUtf8(folder + "\\three.mbh");
  {
    HANDLE file = CreateFileW(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::unique_ptr<uint8_t[]> slot(new uint8_t[kSlot]);
    for (int d = 0; d < 3; ++d) {
      for (uint64_t i = 0; i < kSlot; ++i) slot[i] = static_cast<uint8_t>(i * 13 + d);
      DWORD done;
      WriteFile(file, slot.get(), kSlot, &done, nullptr);
    }
    CloseHandle(file);
  }
  std::wstring target = host::FromUtf8(folder + "\\out.mbd");
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kSlot]);
  double ours = 0, floor = 0, warm = 0;
  // Alternate the two so that both see the same state of the machine.
  for (int round = 0; round < 3; ++round) {
    ours += bench::MedianSeconds(15, [&] {
      HANDLE handle = Open(lumeck, image);
      for (int d = 0; d < 2; ++d) {
        lumeck.ReadHeaderExW(handle, header.get());
        if (d == 1)
          lumeck.ProcessFileW(handle, PK_EXTRACT, nullptr, &target[0]);
        else
          lumeck.ProcessFileW(handle, PK_SKIP, nullptr, nullptr);
      }
      lumeck.CloseArchive(handle);
      DeleteFileW(target.c_str());
    });
    // The floor: what a plain program does to copy the slot once, its own
    // buffer included.
    floor += bench::MedianSeconds(15, [&] {
      void* fresh = HeapAlloc(GetProcessHeap(), 0, kSlot);
      PlainCopy(image, kSlot, target, fresh);
      HeapFree(GetProcessHeap(), 0, fresh);
      DeleteFileW(target.c_str());
    });
    warm += bench::MedianSeconds(15, [&] {
      PlainCopy(image, kSlot, target, buffer.get());
      DeleteFileW(target.c_str());
    });
  }
  bench::ReportRatio("  extract disk 1 of 3 (2 MiB)", ours / 3, floor / 3, 1.2);
  bench::ReportRatio("  the same against a copy through a buffer made once", ours / 3, warm / 3, 1.2);
  printf("  (a fresh 2 MiB buffer costs its page faults on every copy; under Wine about 1 ms)\n");
  bench::RemoveTree(folder);
  return 0;
}
