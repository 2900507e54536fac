// Parvel packer plug-in, through the real 64-bit DLL:
//  - opening and listing hostile but valid images of 1,000, 10,000 and 60,000
//    entries: all in one directory under one name, and spread over 256
//    directories in long parent chains and a loop (every name the same), so
//    that duplicate numbering and path building show their growth;
//  - extracting a 1.5 MB file against a plain copy of the same bytes;
//  - packing 1,000, 10,000 and the most empty files one directory can hold
//    (65,183 on a disk of 2048 sectors) in one call, and deleting them again;
//  - packing a 1.5 MB file against reading it and writing the image raw;
//  - a full double-density disk (80x5x2, a FAT of two sectors): listing its
//    25,247 entries against the same listing of a high-density disk and
//    against opening and mapping alone, and packing the file that fills it
//    against reading that file and writing the image raw.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/wcx.h"
#include "tests/fixtures/mbd_image.h"
#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;

// 2048 sectors, all of them on the disk: room for 60,000 entries.
constexpr fixtures::MbdFormat kRoomy{128, 16, 1, 2048};
constexpr uint32_t kSlotsInFirstSector = 31;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// Every entry the same file: one name, one four-sector chain shared by all.
MbdFile SameFile(const std::vector<uint16_t>& chain) {
  MbdFile file;
  file.name = "SAME";
  file.data.assign(4000, 0x5A);
  file.sectors = chain;
  return file;
}

std::vector<uint8_t> OneDirectory(uint32_t entries) {
  MbdBuilder disk(kRoomy);
  disk.AddDirectory(0, "ALL", 0);
  std::vector<uint16_t> chain = disk.AllocateSectors(4);
  MbdFile file = SameFile(chain);
  for (uint32_t i = 0; i < entries; ++i) disk.AddFile(0, file);
  return disk.Build();
}

// Directory 0 at the top; 1..90 a chain downwards (d under d - 1); 91..180 a
// chain the other way (d under d + 1, 180 under 0), so the component search
// runs 90 deep; 181..255 one loop. Every directory is named D. Files fill the
// first sector of every directory, then the deepest ones and a loop member.
std::vector<uint8_t> ChainsAndLoops(uint32_t entries) {
  MbdBuilder disk(kRoomy);
  disk.AddDirectory(0, "TOP", 0);
  for (int d = 1; d <= 90; ++d) disk.AddDirectory(d, "D", d - 1);
  for (int d = 91; d <= 180; ++d) disk.AddDirectory(d, "D", d == 180 ? 0 : d + 1);
  for (int d = 181; d <= 255; ++d) disk.AddDirectory(d, "D", d == 255 ? 181 : d + 1);
  std::vector<uint16_t> chain = disk.AllocateSectors(4);
  MbdFile file = SameFile(chain);
  uint32_t added = 0;
  for (int d = 0; d < 256 && added < entries; ++d)
    for (uint32_t k = 0; k < kSlotsInFirstSector && added < entries; ++k, ++added) disk.AddFile(d, file);
  const int bulk[] = {90, 91, 200, 0};
  for (int i = 0; added < entries; ++added, i = (i + 1) % 4) disk.AddFile(bulk[i], file);
  return disk.Build();
}

HANDLE Open(const host::WcxPlugin& parvel, std::string& path) {
  tOpenArchiveData data = {};
  data.ArcName = &path[0];
  data.OpenMode = PK_OM_LIST;
  return parvel.OpenArchive(&data);
}

uint32_t ListAll(const host::WcxPlugin& parvel, std::string& path, tHeaderData* header) {
  HANDLE handle = Open(parvel, path);
  if (handle == nullptr) return 0;
  uint32_t seen = 0;
  while (parvel.ReadHeader(handle, header) == 0) {
    parvel.ProcessFile(handle, PK_SKIP, nullptr, nullptr);
    ++seen;
  }
  parvel.CloseArchive(handle);
  return seen;
}

// What any reader must do to look at the image once: open, map, unmap, close.
void OpenMapClose(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
}

void ListingGrowth(const host::WcxPlugin& parvel, const std::string& folder) {
  auto header = std::make_unique<tHeaderData>();
  struct Family {
    const char* name;
    std::vector<uint8_t> (*make)(uint32_t);
  } families[] = {{"one directory, one name", OneDirectory}, {"256 directories in chains and a loop", ChainsAndLoops}};
  for (const Family& family : families) {
    printf("Open and list, %s (median of runs):\n", family.name);
    double previous = 0;
    uint32_t previousEntries = 0;
    for (uint32_t entries : {1000u, 10000u, 60000u}) {
      std::string path = folder + "\\entries" + std::to_string(entries) + ".mbd";
      if (!WriteBytes(path, family.make(entries))) {
        printf("  cannot write %s\n", path.c_str());
        return;
      }
      uint32_t seen = 0;
      int runs = entries >= 60000 ? 7 : 15;
      double list = bench::MedianSeconds(runs, [&] { seen = ListAll(parvel, path, header.get()); });
      double floor = bench::MedianSeconds(runs, [&] { OpenMapClose(path); });
      printf("  %6u entries: %6u listed in %9.6f s  (%6.3f us per entry; opening and mapping alone %9.6f s)",
             entries, seen, list, 1e6 * list / seen, floor);
      if (previous > 0)
        printf("  x%.1f time for x%.1f entries", list / previous, double(entries) / previousEntries);
      printf("\n");
      previous = list;
      previousEntries = entries;
    }
  }
}

// One large file on a disk, extracted by the plug-in and copied plainly.
void Extraction(const host::WcxPlugin& parvel, const std::string& folder) {
  constexpr size_t kSize = 1500000;
  MbdBuilder disk;
  disk.AddDirectory(0, "BENCH", 0);
  MbdFile file;
  file.name = "big";
  file.data.resize(kSize);
  for (size_t i = 0; i < kSize; ++i) file.data[i] = static_cast<uint8_t>(i * 13 + (i >> 10));
  fixtures::MbdEntry entry = disk.AddFile(0, file);
  std::string image = folder + "\\big.mbd";
  WriteBytes(image, disk.Build());
  std::string target = folder + "\\out.bin";
  uint64_t offset = uint64_t{entry.firstSector} * 1024;  // the builder's chains are contiguous here
  FILETIME time = {0x12345678, 0x01C00000};

  auto header = std::make_unique<tHeaderData>();
  auto extract = [&] {
    HANDLE handle = Open(parvel, image);
    parvel.ReadHeader(handle, header.get());
    parvel.ProcessFile(handle, PK_EXTRACT, nullptr, &target[0]);
    parvel.CloseArchive(handle);
    DeleteFileA(target.c_str());
  };
  // The floor: a plain program copying the same bytes out of the image into a
  // new file with a time, its own fresh buffer included.
  auto plainCopy = [&](void* buffer) {
    HANDLE in = CreateFileA(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(in, at, nullptr, FILE_BEGIN);
    DWORD done = 0;
    ReadFile(in, buffer, kSize, &done, nullptr);
    HANDLE out = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    WriteFile(out, buffer, kSize, &done, nullptr);
    SetFileTime(out, nullptr, nullptr, &time);
    CloseHandle(out);
    CloseHandle(in);
    DeleteFileA(target.c_str());
  };
  std::unique_ptr<uint8_t[]> kept(new uint8_t[kSize]);
  double ours = 0, floor = 0, warm = 0;
  // Interleaved, so that both see the same state of the machine.
  for (int round = 0; round < 3; ++round) {
    ours += bench::MedianSeconds(15, extract);
    floor += bench::MedianSeconds(15, [&] {
      void* fresh = HeapAlloc(GetProcessHeap(), 0, kSize);
      plainCopy(fresh);
      HeapFree(GetProcessHeap(), 0, fresh);
    });
    warm += bench::MedianSeconds(15, [&] { plainCopy(kept.get()); });
  }
  printf("Extracting a 1.5 MB file (open, list, extract, close) against a plain copy of its bytes:\n");
  bench::ReportRatio("  extract against a copy through a fresh buffer", ours / 3, floor / 3, 1.3);
  bench::ReportRatio("  extract against a copy through a buffer made once", ours / 3, warm / 3, 1.5);
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// The median of `runs` timings of `work`, each after an untimed `setup`.
double MedianWithSetup(int runs, const std::function<void()>& setup, const std::function<bool()>& work,
                       bool* allOk) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    setup();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    bool ok = work();
    QueryPerformanceCounter(&end);
    if (!ok) *allOk = false;
    times.push_back(Seconds(start, end));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Source files spread over folders of 256, so that making them stays quick;
// packed without saved paths, they all land in one directory of the image.
std::string SourceName(uint32_t i) {
  char name[16];
  snprintf(name, sizeof name, "s%03u\\f%05u", i / 256, i);
  return name;
}

// A list as the host passes it: NUL-terminated names, ended by an empty one.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list + '\0';
}

// The first call runs as the host runs it, with any message box caught and
// answered; the timed ones call the export directly.
bool PackOnce(const host::WcxPlugin& parvel, const host::PackRequest& request) {
  host::BoxLog log;
  host::CallOutcome outcome = host::Pack(parvel, request, log);
  for (const auto& box : log.boxes) printf("  [%s] %s\n", box.caption.c_str(), box.text.c_str());
  return outcome.result == 0 && log.boxes.empty();
}

bool PackDirectly(const host::WcxPlugin& parvel, const host::PackRequest& request, std::string& list) {
  std::string image = request.image, src = request.srcPath;
  return parvel.PackFiles(&image[0], nullptr, &src[0], &list[0], request.flags) == 0;
}

// One directory filled with empty files by one PackFiles call, then emptied
// by one DeleteFiles call naming every one of them.
void PackingGrowth(const host::WcxPlugin& parvel, const std::string& folder) {
  // 2048 sectors, directory 0 alone: its first sector and 2036 more hold
  // 31 + 2036 x 32 entries.
  constexpr uint32_t kMost = 31 + 2036 * 32;
  MbdBuilder disk(kRoomy);
  disk.AddDirectory(0, "ALL", 0);
  const std::vector<uint8_t> empty = disk.Build();
  std::string src = folder + "\\src";
  CreateDirectoryA(src.c_str(), nullptr);
  for (uint32_t i = 0; i < kMost; ++i) {
    if (i % 256 == 0) CreateDirectoryA((src + "\\" + SourceName(i).substr(0, 4)).c_str(), nullptr);
    HANDLE file = CreateFileA((src + "\\" + SourceName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  std::string image = folder + "\\many.mbd";
  printf("Packing empty files into one directory in one call, and deleting them in one call (median of runs):\n");
  double previousPack = 0, previousDelete = 0;
  uint32_t previous = 0;
  for (uint32_t count : {1000u, 10000u, kMost}) {
    host::PackRequest request;
    request.image = image;
    request.srcPath = src + "\\";
    std::vector<std::string> paths;
    const std::string tail = ".3" + std::string(31, ' ') + "0000 8000 8000 0000 FF 00";
    for (uint32_t i = 0; i < count; ++i) {
      request.names.push_back(SourceName(i));
      paths.push_back(SourceName(i).substr(5) + tail);
    }
    std::string addList = NameList(request.names), deleteList = NameList(paths);
    WriteBytes(image, empty);
    bool ok = PackOnce(parvel, request);
    host::BoxLog log;
    ok = ok && host::Delete(parvel, image, paths, true, log).result == 0 && log.boxes.empty();
    if (!ok) {
      printf("  %6u files: the calls fail; not timed\n", count);
      continue;
    }
    int runs = count >= kMost ? 3 : 7;
    double pack = MedianWithSetup(
        runs, [&] { WriteBytes(image, empty); }, [&] { return PackDirectly(parvel, request, addList); }, &ok);
    double remove = MedianWithSetup(
        runs, [&] { WriteBytes(image, empty), PackDirectly(parvel, request, addList); },
        [&] { return parvel.DeleteFiles(&image[0], &deleteList[0]) == 0; }, &ok);
    printf("  %6u files: packed in %8.4f s (%6.2f us per file), deleted in %8.4f s (%6.2f us per file)%s", count,
           pack, 1e6 * pack / count, remove, 1e6 * remove / count, ok ? "" : "  ** a call failed");
    if (previous > 0)
      printf("  x%.1f and x%.1f time for x%.1f files", pack / previousPack, remove / previousDelete,
             double(count) / previous);
    printf("\n");
    previousPack = pack;
    previousDelete = remove;
    previous = count;
  }
}

// One file packed into an image that holds it, against the least any packer
// does: reading the source and writing the image's bytes.
void PackOneFileAgainstRaw(const host::WcxPlugin& parvel, const std::string& folder, const std::string& title,
                           const std::vector<uint8_t>& empty, const std::vector<uint8_t>& data) {
  std::string src = folder + "\\one";
  CreateDirectoryA(src.c_str(), nullptr);
  WriteBytes(src + "\\big", data);
  std::string image = folder + "\\one.mbd";
  std::string raw = folder + "\\raw.mbd";
  host::PackRequest request;
  request.image = image;
  request.srcPath = src + "\\";
  request.names = {"big"};
  std::string addList = NameList(request.names);
  std::vector<uint8_t> buffer(empty.size());
  auto floor = [&](bool flush) {
    HANDLE in = CreateFileA((src + "\\big").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD done = 0;
    ReadFile(in, buffer.data(), static_cast<DWORD>(data.size()), &done, nullptr);
    CloseHandle(in);
    HANDLE out = CreateFileA(raw.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(out, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr);
    if (flush) FlushFileBuffers(out);
    CloseHandle(out);
    return true;
  };
  WriteBytes(image, empty);
  bool ok = PackOnce(parvel, request);
  double ours = 0, plain = 0, flushed = 0;
  for (int round = 0; round < 3 && ok; ++round) {
    ours += MedianWithSetup(
        9, [&] { WriteBytes(image, empty); }, [&] { return PackDirectly(parvel, request, addList); }, &ok);
    plain += MedianWithSetup(9, [] {}, [&] { return floor(false); }, &ok);
    flushed += MedianWithSetup(9, [] {}, [&] { return floor(true); }, &ok);
  }
  printf("%s (PackFiles) against reading it and writing the image:%s\n", title.c_str(), ok ? "" : "  ** a call failed");
  bench::ReportRatio("  pack against reading and writing raw", ours / 3, plain / 3, 1.5);
  bench::ReportRatio("  pack against reading and writing raw, flushed", ours / 3, flushed / 3, 1.5);
}

void PackingOneFile(const host::WcxPlugin& parvel, const std::string& folder) {
  constexpr size_t kSize = 1500000;
  std::vector<uint8_t> data(kSize);
  for (size_t i = 0; i < kSize; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  MbdBuilder disk(kRoomy);
  disk.AddDirectory(0, "BENCH", 0);
  PackOneFileAgainstRaw(parvel, folder, "Packing a 1.5 MB file into a 2 MiB image", disk.Build(), data);
}

// 80x5x2: 800 sectors, the directory table, both FAT copies and sector 1 in
// sectors 1..6, so 793 for directories and files.
constexpr fixtures::MbdFormat kDoubleDensity = fixtures::kFormat80x5x2;
constexpr uint32_t kDoubleDensityFree = 793;

// Directory 0 grown over every sector the four-sector chain leaves: the disk
// is full, and it lists 31 + 32 x 788 entries.
std::vector<uint8_t> FullDirectory(const fixtures::MbdFormat& format, uint32_t entries) {
  MbdBuilder disk(format);
  disk.AddDirectory(0, "ALL", 0);
  MbdFile file = SameFile(disk.AllocateSectors(4));
  for (uint32_t i = 0; i < entries; ++i) disk.AddFile(0, file);
  return disk.Build();
}

void DoubleDensityListing(const host::WcxPlugin& parvel, const std::string& folder) {
  constexpr uint32_t kEntries = 31 + 32 * (kDoubleDensityFree - 4 - 1);
  std::string dd = folder + "\\dd-full.mbd", hd = folder + "\\hd-same.mbd";
  std::vector<uint8_t> full = FullDirectory(kDoubleDensity, kEntries);
  if (!WriteBytes(dd, full) || !WriteBytes(hd, FullDirectory(kRoomy, kEntries))) {
    printf("  cannot write the images\n");
    return;
  }
  auto header = std::make_unique<tHeaderData>();
  uint32_t seenDd = 0, seenHd = 0;
  double ours = 0, high = 0, floor = 0;
  for (int round = 0; round < 3; ++round) {
    ours += bench::MedianSeconds(9, [&] { seenDd = ListAll(parvel, dd, header.get()); });
    high += bench::MedianSeconds(9, [&] { seenHd = ListAll(parvel, hd, header.get()); });
    floor += bench::MedianSeconds(9, [&] { OpenMapClose(dd); });
  }
  printf("Open and list a full double-density disk (80x5x2, FAT of 2 sectors), %u entries (median of runs):\n",
         kEntries);
  printf("  %6u listed in %9.6f s  (%6.3f us per entry; opening and mapping alone %9.6f s)%s\n", seenDd, ours / 3,
         1e6 * ours / 3 / seenDd, floor / 3, seenDd == kEntries && seenHd == kEntries ? "" : "  ** entries missing");
  bench::ReportRatio("  against the same entries on a high-density disk", ours / 3, high / 3, 1.2);
}

// The file that fills an empty double-density disk, packed in one call.
void DoubleDensityPacking(const host::WcxPlugin& parvel, const std::string& folder) {
  MbdBuilder disk(kDoubleDensity);
  disk.AddDirectory(0, "BENCH", 0);
  std::vector<uint8_t> data(size_t{kDoubleDensityFree - 1} * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5 + (i >> 12));
  PackOneFileAgainstRaw(parvel, folder,
                        "Packing the " + std::to_string(data.size()) + "-byte file that fills a double-density disk",
                        disk.Build(), data);
}

}  // namespace

// With an argument, only the parts whose name holds it run ("pack", "list", ...).
int wmain(int argc, wchar_t** argv) {
  std::wstring only = argc > 1 ? argv[1] : L"";
  auto wanted = [&](const wchar_t* part) { return only.empty() || std::wstring(part).find(only) != std::wstring::npos; };
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring bin(self);
  bin = bin.substr(0, bin.find_last_of(L'\\'));
  host::WcxPlugin parvel;
  std::string error;
  if (!parvel.Load(bin + L"\\Parvel.wcx64", &error)) {
    printf("%s\n", error.c_str());
    return 1;
  }
  std::string folder = bench::ScratchFolder("parvel");
  if (wanted(L"list")) ListingGrowth(parvel, folder);
  if (wanted(L"extract")) Extraction(parvel, folder);
  if (wanted(L"pack one")) PackingOneFile(parvel, folder);
  if (wanted(L"pack many")) PackingGrowth(parvel, folder);
  if (wanted(L"list double density")) DoubleDensityListing(parvel, folder);
  if (wanted(L"pack double density")) DoubleDensityPacking(parvel, folder);
  bench::RemoveTree(folder);
  return 0;
}
