// Lumeck, through its DLL as the file manager calls it: opening and listing
// images of 10 to 1,000,000 disks (sparse files); extracting disks against a
// plain copy of the same slots; replacing a disk against writing 2 MiB; a new
// image of 64 disks against writing the same bytes from one buffer; progress
// over new images of growing size.
//
// Every line says what its floor includes. Where the plug-in must fill fresh
// memory that the floor has ready (on this machine a fresh 2 MiB block costs
// several milliseconds to touch), a second floor pays the same.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tools/host/driver.h"
#include "tools/host/wcx_session.h"

namespace {

// Times the plug-in's exported calls beside plain Win32 code that does comparable file work on the
// same scratch files, and reports the two as ratios. wmain loads a private copy of the DLL, times
// opening and listing itself, then passes the loaded plug-in and the scratch folder to the
// extraction, replacing and new-image benches in turn. Each of those builds its input first,
// alternates plug-in and floor runs within its rounds, and deletes its images. Calls on an archive
// handle keep the order open, read header, process, close. A new image also needs a dialog
// answered, so that call runs on a worker while a handler fills in the dialog.
constexpr uint64_t kSlot = 2097152;
// Extraction and replacing add one median per round and divide the sum by this, so their figures
// are the mean of three medians. The new-image runs have round counts of their own.
constexpr int kRounds = 3;

std::wstring Wide(const std::string& text) { return host::FromUtf8(text); }

// Gives the file its length without writing any data. A million slots come to 2,097,152,000,000
// bytes, which only a sparse file makes practical.
void MakeSparse(const std::wstring& path, uint64_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD returned = 0;
  // Must come before the length is set: NTFS reserves clusters for the whole length of an ordinary
  // file.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
}

// Replaces a file that is already there, so one source name can be written again with another
// size. The size goes out as a DWORD in one call and must stay below 4 GiB; the largest image made
// here has 16 slots, 33,554,432 bytes.
void WriteWhole(const std::wstring& path, const void* bytes, uint64_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr);
  CloseHandle(file);
}

// An image of `disks` slots of distinct bytes.
void MakeImage(const std::wstring& path, int disks) {
  std::vector<uint8_t> image(disks * kSlot);
  // i * 13 repeats every 256 bytes and would make all slots equal. i >> 21 is the slot number, as
  // a slot is 2^21 bytes, so byte 0 of slot 3 is 0 + 3 = 3.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + (i >> 21));
  WriteWhole(path, image.data(), image.size());
}

// The structure takes a writable pointer into `path`, hence the non-const reference. Its other
// fields stay zero, the open mode included.
HANDLE Open(const host::WcxPlugin& lumeck, std::wstring& path) {
  tOpenArchiveDataW data = {};
  data.ArcName = reinterpret_cast<WcxChar16*>(&path[0]);
  return lumeck.OpenArchiveW(&data);
}

// Open, read every header (skipping each disk), close; returns the disks seen.
uint32_t ListAll(const host::WcxPlugin& lumeck, std::wstring& path, tHeaderDataExW* header) {
  HANDLE handle = Open(lumeck, path);
  uint32_t seen = 0;
  // Any nonzero result ends the loop, an error as well as the end of the archive, so the count
  // returned is what shows whether the listing was complete.
  while (lumeck.ReadHeaderExW(handle, header) == 0) {
    // Each header must be answered by a ProcessFileW call before the next one is read; PK_SKIP
    // moves on without extracting.
    lumeck.ProcessFileW(handle, PK_SKIP, nullptr, nullptr);
    ++seen;
  }
  lumeck.CloseArchive(handle);
  return seen;
}

// Extracts disk `only` (every disk when -1) as the host does.
void Extract(const host::WcxPlugin& lumeck, std::wstring& image, const std::string& folder, int disks, int only,
             tHeaderDataExW* header) {
  HANDLE handle = Open(lumeck, image);
  for (int d = 0; d < disks; ++d) {
    lumeck.ReadHeaderExW(handle, header);
    // The archive is walked in order, so disks before the wanted one cannot be jumped over. With 3
    // disks and only = 1, disk 0 is skipped, disk 1 extracted and disk 2 skipped, and the time
    // covers all three headers.
    if (only >= 0 && d != only) {
      lumeck.ProcessFileW(handle, PK_SKIP, nullptr, nullptr);
      continue;
    }
    std::wstring target = Wide(folder + "\\out" + std::to_string(d) + ".mbd");
    // The folder argument is null because the last argument already holds the full target path.
    lumeck.ProcessFileW(handle, PK_EXTRACT, nullptr, &target[0]);
  }
  lumeck.CloseArchive(handle);
}

// What a plain program does to copy slots out: read each into `buffer`, write
// it to a new file with the image's time.
void PlainCopy(const std::wstring& image, const std::string& folder, int disks, int only, void* buffer) {
  HANDLE in = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME written;
  GetFileTime(in, nullptr, nullptr, &written);
  for (int d = 0; d < disks; ++d) {
    if (only >= 0 && d != only) continue;
    LARGE_INTEGER at;
    // kSlot is 64 bits wide, so the product is too; slot 1 starts at byte 2,097,152.
    at.QuadPart = static_cast<LONGLONG>(d * kSlot);
    SetFilePointerEx(in, at, nullptr, FILE_BEGIN);
    DWORD done = 0;
    ReadFile(in, buffer, kSlot, &done, nullptr);
    std::wstring target = Wide(folder + "\\out" + std::to_string(d) + ".mbd");
    // CREATE_NEW fails when the name exists, so RemoveOutputs has to run after every copy. The
    // callers do that inside the timed part for the plug-in and the floors alike.
    HANDLE out = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    WriteFile(out, buffer, kSlot, &done, nullptr);
    SetFileTime(out, nullptr, nullptr, &written);
    CloseHandle(out);
  }
  CloseHandle(in);
}

// Tries every index even when only one disk was extracted. Deleting a missing name merely fails,
// and both sides of the comparison pay for the same attempts.
void RemoveOutputs(const std::string& folder, int disks) {
  for (int d = 0; d < disks; ++d) DeleteFileW(Wide(folder + "\\out" + std::to_string(d) + ".mbd").c_str());
}

// The block is not zeroed, so its contents are undefined and the caller's first fill pays for
// touching its pages. Release it with FreeBlock, which uses the same heap.
void* FreshBlock() { return HeapAlloc(GetProcessHeap(), 0, kSlot); }
void FreeBlock(void* block) { HeapFree(GetProcessHeap(), 0, block); }

void BenchExtraction(const host::WcxPlugin& lumeck, const std::string& folder, tHeaderDataExW* header) {
  printf("Extracting, against a plain Win32 copy of the same slots (read, new file, write, time, close):\n");
  std::unique_ptr<uint8_t[]> ready(new uint8_t[kSlot]);
  // Touches every page before timing starts, which is what makes this buffer the ready one.
  memset(ready.get(), 1, kSlot);
  struct Case {
    // `only` counts from 0, and -1 stands for all disks, as in Extract and PlainCopy.
    int disks, only;
    const char* what;
  } cases[] = {{3, 1, "  disk 1 of 3 (2 MiB)"}, {16, -1, "  all 16 disks of a 16-disk image (32 MiB)"}};
  for (const Case& c : cases) {
    std::wstring image = Wide(folder + "\\disks" + std::to_string(c.disks) + ".mbh");
    MakeImage(image, c.disks);
    double ours = 0, warm = 0, fresh = 0;
    // Alternate the three so that all see the same state of the machine.
    for (int round = 0; round < kRounds; ++round) {
      ours += bench::MedianSeconds(9, [&] {
        Extract(lumeck, image, folder, c.disks, c.only, header);
        RemoveOutputs(folder, c.disks);
      });
      warm += bench::MedianSeconds(9, [&] {
        PlainCopy(image, folder, c.disks, c.only, ready.get());
        RemoveOutputs(folder, c.disks);
      });
      fresh += bench::MedianSeconds(9, [&] {
        void* block = FreshBlock();
        PlainCopy(image, folder, c.disks, c.only, block);
        FreeBlock(block);
        RemoveOutputs(folder, c.disks);
      });
    }
    bench::ReportRatio(std::string(c.what) + ", floor's buffer ready", ours / kRounds, warm / kRounds, 1.3);
    bench::ReportRatio(std::string(c.what) + ", floor fills one fresh 2 MiB buffer", ours / kRounds,
                       fresh / kRounds, 1.3);
    DeleteFileW(image.c_str());
  }
}

// PackFilesW on this thread (replacing shows nothing).
int Pack(const host::WcxPlugin& lumeck, const std::wstring& image, const std::string& sources,
         const std::wstring& name) {
  // PackFilesW takes writable pointers, so it gets local copies and the callers' strings stay as
  // they are for the next run.
  std::wstring path = image, src = Wide(sources + "\\"), list = name;
  // The list is a run of NUL-terminated names closed by an empty one: after "5.mbd" the first NUL
  // ends the name and the second ends the list.
  list.append(2, L'\0');
  // No subfolder is given, and flags of 0 do not ask for the sources to be moved, so the source
  // file is still there for the next run.
  return lumeck.PackFilesW(&path[0], nullptr, &src[0], &list[0], 0);
}

// How a plain program puts a disk file into slot `disk`, its filler included:
// kWriteOnly writes a slot that is ready in `buffer`; the others read the file
// first, into `buffer` whole or through its first 64 KiB piece by piece.
enum class PlainWay { kWriteOnly, kReadWhole, kReadInPieces };

// `buffer` must hold a full slot for kWriteOnly and kReadWhole; kReadInPieces uses only its first
// 65,536 bytes. kWriteOnly never opens `source`.
void PlainReplace(const std::wstring& image, const std::wstring& source, int disk, uint8_t* buffer, PlainWay way) {
  HANDLE out = CreateFileW(image.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(disk * kSlot);
  // Sets the position once; the writes that follow continue from it without another seek.
  SetFilePointerEx(out, at, nullptr, FILE_BEGIN);
  DWORD done = 0;
  if (way == PlainWay::kWriteOnly) {
    WriteFile(out, buffer, kSlot, &done, nullptr);
    CloseHandle(out);
    return;
  }
  HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size;
  GetFileSizeEx(in, &size);
  if (way == PlainWay::kReadWhole) {
    ReadFile(in, buffer, static_cast<DWORD>(size.QuadPart), &done, nullptr);
    // An 819,200-byte disk leaves 1,277,952 bytes to fill with 0xFF. A disk of exactly kSlot
    // leaves none, and the fill does nothing.
    memset(buffer + size.QuadPart, 0xFF, kSlot - size.QuadPart);
    WriteFile(out, buffer, kSlot, &done, nullptr);
  } else {
    constexpr DWORD kPiece = 65536;
    // 819,200 bytes take 13 reads: twelve full pieces and a last one of 32,768. ReadFile puts the
    // count it got into `done`, so the write after it passes on exactly that many bytes.
    for (LONGLONG left = size.QuadPart; left > 0; left -= kPiece) {
      ReadFile(in, buffer, kPiece, &done, nullptr);
      WriteFile(out, buffer, done, &done, nullptr);
    }
    memset(buffer, 0xFF, kPiece);
    for (LONGLONG left = kSlot - size.QuadPart; left > 0; left -= kPiece) WriteFile(out, buffer, kPiece, &done, nullptr);
  }
  CloseHandle(in);
  CloseHandle(out);
}

void BenchReplacing(const host::WcxPlugin& lumeck, const std::string& folder) {
  printf("Replacing disk 5 of a 10-disk image (PackFilesW, which copies in 64 KiB pieces), against\n"
         "plain programs that put the same bytes into the slot:\n");
  std::wstring image = Wide(folder + "\\ten.mbh");
  MakeImage(image, 10);
  std::string sources = folder + "\\src";
  CreateDirectoryW(Wide(sources).c_str(), nullptr);
  std::unique_ptr<uint8_t[]> ready(new uint8_t[kSlot]);
  // Only the first contents: the reading ways overwrite this buffer, so later write-only runs
  // write what those left. Their time depends on the size, not the values.
  memset(ready.get(), 0x77, kSlot);
  // The first size fills the slot exactly; the second leaves a remainder, so the floors that read
  // the disk must add filler too.
  for (uint64_t size : {kSlot, uint64_t{819200}}) {
    std::wstring source = Wide(sources + "\\5.mbd");
    std::vector<uint8_t> disk(size, 0x42);
    WriteWhole(source, disk.data(), size);
    double ours = 0, raw = 0, whole = 0, pieces = 0, fresh = 0;
    int result = -1;
    for (int round = 0; round < kRounds; ++round) {
      // `result` is overwritten by each run, so the line printed below shows how the last call
      // ended.
      ours += bench::MedianSeconds(15, [&] { result = Pack(lumeck, image, sources, L"5.mbd"); });
      raw += bench::MedianSeconds(15, [&] { PlainReplace(image, source, 5, ready.get(), PlainWay::kWriteOnly); });
      whole += bench::MedianSeconds(15, [&] { PlainReplace(image, source, 5, ready.get(), PlainWay::kReadWhole); });
      pieces += bench::MedianSeconds(15, [&] { PlainReplace(image, source, 5, ready.get(), PlainWay::kReadInPieces); });
      fresh += bench::MedianSeconds(5, [&] {
        auto* block = static_cast<uint8_t*>(FreshBlock());
        PlainReplace(image, source, 5, block, PlainWay::kReadWhole);
        FreeBlock(block);
      });
    }
    printf("  a disk of %llu bytes (result %d):\n", static_cast<unsigned long long>(size), result);
    bench::ReportRatio("    floor: open the image, write 2 MiB from a ready buffer", ours / kRounds, raw / kRounds, 1.3);
    bench::ReportRatio("    floor: read the disk whole into a ready buffer, write", ours / kRounds, whole / kRounds, 1.3);
    bench::ReportRatio("    floor: read and write in 64 KiB pieces, buffer ready", ours / kRounds, pieces / kRounds, 1.3);
    bench::ReportRatio("    floor: read whole into a fresh 2 MiB buffer, write", ours / kRounds, fresh / kRounds, 1.3);
  }
  DeleteFileW(image.c_str());
}

// A new image through PackFilesW on a worker, the dialog answered with
// `count`; the time from the OK click to the call's return (storing the
// defaults, the template read, the length set, every slot, the close).
struct NewImageTiming {
  double seconds = 0;
  double beforeFirstSlot = 0;  // to the first progress call: dialog closed, defaults stored, template read, length set
  // Stays -1 until PackFilesW has returned.
  int result = -1;
  int callbacks = 0;
};

// Globals, because the progress callback has no context argument. CreateImage resets them before
// each call and reads them once RunOnWorker is back.
int gCallbacks = 0;
LARGE_INTEGER gFirstCallback;
int WCX_API CountCallback(WcxChar16*, int) {
  // Only the first call takes the time; later ones just count, which keeps their cost small.
  if (gCallbacks++ == 0) QueryPerformanceCounter(&gFirstCallback);
  // Nonzero lets the operation go on; zero would ask for it to be cancelled.
  return 1;
}

NewImageTiming CreateImage(const host::WcxPlugin& lumeck, const std::wstring& image, const std::string& sources,
                           const std::wstring& name, const std::string& count, bool progress) {
  NewImageTiming timing;
  LARGE_INTEGER clicked = {}, returned = {}, frequency;
  QueryPerformanceFrequency(&frequency);
  host::BoxLog log;
  // Runs when the dialog appears. The start time is taken once Click has returned, so filling in
  // the dialog is not part of the measured time.
  log.onDialog = [&](host::DialogDriver& d) {
    d.SetText(1005, count);
    d.Click(1);
    QueryPerformanceCounter(&clicked);
  };
  host::RunOnWorker(
      [&] {
        gCallbacks = 0;
        // Zero means that no callback has come yet; the test after the run relies on it.
        gFirstCallback.QuadPart = 0;
        // Packing has no archive handle, so the callback is registered under INVALID_HANDLE_VALUE.
        if (progress) lumeck.SetProcessDataProcW(INVALID_HANDLE_VALUE, CountCallback);
        timing.result = Pack(lumeck, image, sources, name);
        QueryPerformanceCounter(&returned);
      },
      log);
  timing.callbacks = gCallbacks;
  timing.seconds = double(returned.QuadPart - clicked.QuadPart) / double(frequency.QuadPart);
  // Without a callback, beforeFirstSlot stays 0.
  if (gFirstCallback.QuadPart != 0)
    timing.beforeFirstSlot = double(gFirstCallback.QuadPart - clicked.QuadPart) / double(frequency.QuadPart);
  // The image must be gone before the next round: the next call has to create it anew, and the
  // plain writer opens the same path with CREATE_NEW.
  DeleteFileW(image.c_str());
  return timing;
}

// Takes a copy, so sorting leaves the caller's order alone. Nine values give index 4 and three
// give index 1; an even count would give the upper of the middle two. The vector must not be
// empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BenchNewImages(const host::WcxPlugin& lumeck, const std::string& folder) {
  printf("A new image of 64 disks (PackFilesW from the OK click to its return), against writing the\n"
         "same 128 MiB to a new file from one buffer:\n");
  std::string sources = folder + "\\src";
  // BenchReplacing may have made this folder already; the call then fails without effect, and the
  // result is not needed.
  CreateDirectoryW(Wide(sources).c_str(), nullptr);
  std::vector<uint8_t> disk(819200);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i * 7);
  WriteWhole(Wide(sources + "\\template.mbd"), disk.data(), disk.size());
  std::vector<uint8_t> slot = disk;
  // Keeps the 819,200 template bytes and appends 1,277,952 bytes of 0xFF, so the floor writes
  // whole slots.
  slot.resize(kSlot, 0xFF);
  std::wstring image = Wide(folder + "\\new.mbh");
  // `flush`: the bytes are on the disk before the file is closed, as the update
  // frame makes sure of for every image it writes.
  auto plainWrite = [&](const uint8_t* bytes, bool flush = false) {
    HANDLE file = CreateFileW(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD done = 0;
    for (int d = 0; d < 64; ++d) WriteFile(file, bytes, kSlot, &done, nullptr);
    if (flush) FlushFileBuffers(file);
    CloseHandle(file);
    DeleteFileW(image.c_str());
  };
  std::vector<double> ours, before, ready, fresh, flushed;
  int result = -1;
  for (int round = 0; round < 9; ++round) {
    NewImageTiming timing = CreateImage(lumeck, image, sources, L"template.mbd", "64", true);
    result = timing.result;
    ours.push_back(timing.seconds);
    before.push_back(timing.beforeFirstSlot);
    // One run per round here: the median is taken over the nine rounds at the end, which lets the
    // plug-in and the three floors alternate run by run.
    ready.push_back(bench::MedianSeconds(1, [&] { plainWrite(slot.data()); }));
    flushed.push_back(bench::MedianSeconds(1, [&] { plainWrite(slot.data(), true); }));
    fresh.push_back(bench::MedianSeconds(1, [&] {
      auto* block = static_cast<uint8_t*>(FreshBlock());
      // This copy is the first touch of the fresh block, so its cost falls inside the timed part.
      memcpy(block, slot.data(), kSlot);
      plainWrite(block);
      FreeBlock(block);
    }));
  }
  std::string what = "  from an 819,200-byte template (result " + std::to_string(result) + ")";
  bench::ReportRatio(what + ", floor's buffer ready", Median(ours), Median(ready), 1.3);
  bench::ReportRatio(what + ", floor fills one fresh 2 MiB buffer", Median(ours), Median(fresh), 1.3);
  bench::ReportRatio(what + ", floor's buffer ready, flushed as the frame flushes", Median(ours), Median(flushed),
                     1.3);
  bench::ReportTime("    of which before the first slot (dialog closed, defaults stored, template read)",
                    Median(before));

  std::vector<double> zero, zeroFloor;
  std::vector<uint8_t> zeros(kSlot, 0);
  for (int round = 0; round < 9; ++round) {
    // Nothing here creates a.txt in the source folder; the name only gives the call a list that is
    // not empty.
    NewImageTiming timing = CreateImage(lumeck, image, sources, L"a.txt", "64", true);
    result = timing.result;
    zero.push_back(timing.seconds);
    zeroFloor.push_back(bench::MedianSeconds(1, [&] { plainWrite(zeros.data()); }));
  }
  bench::ReportRatio("  without a template (result " + std::to_string(result) +
                         "; its length is set, no slot written), floor writes the zeros",
                     Median(zero), Median(zeroFloor), 1.3);

  printf("Progress over new images without a template (three callbacks a slot, nothing written;\n"
         "the loop is the time from the first callback to the return):\n");
  // Kept as text because the count is typed into the dialog; atof turns it into a number for the
  // time per disk.
  for (const char* count : {"10000", "100000", "1000000"}) {
    std::vector<double> times, loops;
    // Declared outside the rounds, so the result and callback count printed are those of the last
    // round, while the times are medians of all three.
    NewImageTiming timing;
    for (int round = 0; round < 3; ++round) {
      timing = CreateImage(lumeck, image, sources, L"a.txt", count, true);
      times.push_back(timing.seconds);
      // Removes the part before the first callback and leaves the loop over the slots. A loop of
      // 0.5 s over 1,000,000 disks prints as 0.500 us a disk.
      loops.push_back(timing.seconds - timing.beforeFirstSlot);
    }
    char line[160];
    snprintf(line, sizeof line, "  %7s disks (result %d, %d callbacks): loop %.6f s, %.3f us a disk; from OK", count,
             timing.result, timing.callbacks, Median(loops), 1e6 * Median(loops) / atof(count));
    bench::ReportTime(line, Median(times));
  }
}

}  // namespace

int wmain() {
  std::string folder = bench::ScratchFolder("lumeck");
  // A copy of the plug-in, so that the defaults a new image stores stay in the
  // scratch folder.
  wchar_t self[MAX_PATH];
  // The plug-in is looked for in the folder of this executable, not in the current directory.
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring bin(self);
  bin = bin.substr(0, bin.find_last_of(L'\\'));
  std::wstring copy = Wide(folder + "\\Lumeck.wcx64");
  CopyFileW((bin + L"\\Lumeck.wcx64").c_str(), copy.c_str(), FALSE);
  host::WcxPlugin lumeck;
  std::string error;
  if (!lumeck.Load(copy, &error)) {
    printf("%s\n", error.c_str());
    return 1;
  }
  // One header on the heap serves every listing and extraction, so no timed run allocates its own.
  auto header = std::make_unique<tHeaderDataExW>();

  printf("Opening and listing (sparse images; median of runs):\n");
  for (uint32_t disks : {10u, 10000u, 1000000u}) {
    std::wstring path = Wide(folder + "\\disks" + std::to_string(disks) + ".mbh");
    MakeSparse(path, disks * kSlot);
    // Timed by itself so that it can be taken off the listing time below.
    double open = bench::MedianSeconds(21, [&] { lumeck.CloseArchive(Open(lumeck, path)); });
    // The million-disk listing is long enough for 3 runs to do.
    int runs = disks >= 1000000 ? 3 : 11;
    uint32_t seen = 0;
    double list = bench::MedianSeconds(runs, [&] { seen = ListAll(lumeck, path, header.get()); });
    // The time per disk leaves out opening and closing: a listing of 0.6 s with 0.1 s of open and
    // close over 1,000,000 disks gives 0.5 us.
    printf("  %8u disks: open+close %9.6f s   list all %9.6f s   per disk %6.3f us  (%u listed)\n", disks, open,
           list, 1e6 * (list - open) / disks, seen);
    DeleteFileW(path.c_str());
  }

  BenchExtraction(lumeck, folder, header.get());
  BenchReplacing(lumeck, folder);
  BenchNewImages(lumeck, folder);
  // Has to come before the folder is removed, because Windows does not delete a DLL file that is
  // still loaded.
  FreeLibrary(lumeck.module);
  bench::RemoveTree(folder);
  return 0;
}
