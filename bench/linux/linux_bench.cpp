// The Linux libraries, natively (make bench runs this after the Windows
// benchmarks under Wine, so that both sets of figures come from one run):
// listing, extraction, packing and deleting, each against a plain program
// doing the same file work in the same process. Medians of repeated runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/mbd_image.h"
#include "tests/fixtures/tap_builder.h"
#include "tools/linux_host/driver.h"

namespace {

using namespace linux_host;
using Clock = std::chrono::steady_clock;

// Set once in main before any benchmark runs. It has no trailing slash, so each use adds its own.
std::string gFolder;

// Median seconds of `runs` timed calls of `work`, each after an untimed `setup`.
double Median(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
  // `runs` must be at least 1. The counts used here are odd, so the result is a true middle value:
  // 5 runs give times[2].
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    setup();
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Ratio(const std::string& what, double ours, double floor, double target) {
  printf("%s: ours %.6f s, floor %.6f s, ratio %.2f (target <= %.1f)\n", what.c_str(), ours, floor, ours / floor,
         target);
  fflush(stdout);
}

// With `flush`, fsync runs inside the call, so a timed caller pays for reaching the disk; untimed
// setups leave it off. A short write is only reported, and the run goes on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool flush = false) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) perror("write");
  if (flush) fsync(fd);
  close(fd);
}

void ReadFile(const std::string& path, std::vector<uint8_t>& buffer) {
  int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  fstat(fd, &info);
  // A buffer kept by the caller across runs holds its capacity, so only the first read of a given
  // size allocates.
  buffer.resize(size_t(info.st_size));
  if (read(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size())) perror("read");
  close(fd);
}

void Listing(const Plugin& gostra) {
  printf("open and list a tape (Gostra)\n");
  for (int entries : {1000, 10000, 100000}) {
    std::vector<fixtures::Bytes> blocks;
    for (int k = 0; k < entries; ++k) {
      // The length 4 in the header matches the four data bytes of the block that follows; the two
      // blocks together make one entry.
      blocks.push_back(fixtures::TapHeader(3, "FILE" + std::to_string(k), 4, 0x8000, 0));
      blocks.push_back(fixtures::TapData({1, 2, 3, 4}));
    }
    std::string tape = gFolder + "/list.tap";
    WriteFile(tape, fixtures::Join(blocks));
    size_t seen = 0;
    // The time covers the whole walk, including building the entry list. The cost per entry below
    // is divided by the entries seen, not by the number asked for.
    double list = Median(5, [] {}, [&] { seen = WalkArchive(gostra, tape, PK_OM_LIST, nullptr).entries.size(); });
    printf("  %6d entries: %.6f s, %.3f us per entry\n", int(seen), list, 1e6 * list / double(seen));
  }
}

void Extraction(const Plugin& parvel) {
  fixtures::MbdBuilder disk(fixtures::kFormat82x11x2Big);
  disk.AddDirectory(0, "ROOT", 0);
  fixtures::MbdFile file;
  file.name = "BIG";
  file.data = fixtures::Pattern(1500000, 5);
  disk.AddFile(0, file);
  std::string image = gFolder + "/big.mbd", out = gFolder + "/out";
  WriteFile(image, disk.Build());
  mkdir(out.c_str(), 0755);
  // The quotes end before the star so that the shell still expands it. The folder itself stays,
  // and both timed sides start with it empty.
  auto clear = [&] { std::system(("rm -rf '" + out + "'/*").c_str()); };
  double ours = Median(15, clear, [&] {
    WalkArchive(parvel, image, PK_OM_EXTRACT, [&](const Entry& entry) {
      Action action;
      action.operation = PK_EXTRACT;
      // Naming the output by its size is enough to keep it apart, as the image holds a single
      // file.
      action.destName = out + "/" + std::to_string(entry.unpSize);
      return action;
    });
  });
  // A plain copy of the same 1.5 MB out of the image through a buffer made once.
  std::vector<uint8_t> buffer(file.data.size());
  double floor = Median(15, clear, [&] {
    int in = open(image.c_str(), O_RDONLY);
    if (pread(in, buffer.data(), buffer.size(), 0) < 0) perror("pread");
    close(in);
    WriteFile(out + "/copy", buffer);
  });
  Ratio("extract 1.5 MB (Parvel) against a copy through a buffer made once", ours, floor, 1.3);
}

void Packing(const Plugin& parvel) {
  std::string image = gFolder + "/pack.mbd", src = gFolder + "/src";
  mkdir(src.c_str(), 0755);
  WriteFile(src + "/big.bin", fixtures::Pattern(1500000, 6));
  fixtures::MbdBuilder blank(fixtures::kFormat82x11x2Big);
  blank.AddDirectory(0, "ROOT", 0);
  std::vector<uint8_t> empty = blank.Build();
  // The blank image is put back before each run; otherwise a second run would find big.bin already
  // packed.
  double ours = Median(9, [&] { WriteFile(image, empty); },
                       [&] { Pack(parvel, image, src + "/", nullptr, {"big.bin"}, 0, nullptr); });
  // The same bytes raw: the source read, the whole image written and flushed.
  std::vector<uint8_t> buffer;
  double floor = Median(9, [&] { WriteFile(image, empty); }, [&] {
    ReadFile(src + "/big.bin", buffer);
    // This replaces the source bytes in the buffer, so what gets written is the whole image. The
    // source is read only for the time it takes, as packing has to read it too.
    ReadFile(image, buffer);
    WriteFile(image + ".raw", buffer, true);
  });
  Ratio("pack 1.5 MB (Parvel) against reading and writing raw, flushed", ours, floor, 1.5);
}

void Deleting(const Plugin& gostra) {
  std::vector<fixtures::Bytes> blocks;
  for (int k = 0; k < 400; ++k) {
    blocks.push_back(fixtures::TapHeader(3, "PART" + std::to_string(k), 65000, 0x8000, 0));
    // The cast wraps, so the pattern seed repeats every 256 entries: k = 256 gives 0 again. With
    // 400 blocks of 65,000 bytes the data alone comes to 26 MB.
    blocks.push_back(fixtures::TapData(fixtures::Pattern(65000, uint8_t(k))));
  }
  std::vector<uint8_t> bytes = fixtures::Join(blocks);
  std::string tape = gFolder + "/delete.tap";
  WriteFile(tape, bytes);
  // The name is taken from the plug-in's own listing, so it has the form the plug-in shows. An
  // empty listing makes at(0) throw instead of timing a delete of nothing.
  std::string name = WalkArchive(gostra, tape, PK_OM_LIST, nullptr).entries.at(0).name;
  double ours = Median(5, [&] { WriteFile(tape, bytes); }, [&] { Delete(gostra, tape, {name}); });
  std::vector<uint8_t> buffer;
  // The setup matters here too: the last timed delete left the tape without its entry, and the
  // copy must be of the full tape.
  double floor = Median(5, [&] { WriteFile(tape, bytes); }, [&] {
    ReadFile(tape, buffer);
    WriteFile(tape + ".raw", buffer, true);
  });
  Ratio("delete one entry of a 26 MB tape (Gostra) against a flushed copy", ours, floor, 1.5);
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = argc > 1 ? argv[1] : ".";
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/linux_bench_XXXXXX";
  gFolder = mkdtemp(pattern);
  LoadOptions options;
  options.configFolder = gFolder;
  // Numbering off, as the tapes of more than 255 entries here need.
  const char settings[] = "[Gostra]\nFileNameNumbering=0\n";
  // Written before the libraries are loaded, so that the setting is in place from the start. The
  // -1 leaves out the string's closing zero.
  WriteFile(gFolder + "/Gostra.cfg", std::vector<uint8_t>(settings, settings + sizeof settings - 1));
  Plugin parvel, gostra;
  std::string error;
  // Loading stops at the first failure, so `error` holds the message of the library that failed.
  if (!parvel.Load(bin + "/Parvel.wcx", options, &error) || !gostra.Load(bin + "/Gostra.wcx", options, &error)) {
    printf("bench: %s\n", error.c_str());
    return 2;
  }
  Listing(gostra);
  Extraction(parvel);
  Packing(parvel);
  Deleting(gostra);
  std::system(("rm -rf '" + gFolder + "'").c_str());
  return 0;
}
