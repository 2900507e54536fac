// The viewer's core, natively (make bench runs it after the Linux libraries'
// benchmark): listing a 40 KB BASIC program, against listbasic (fuse-utils)
// listing the same program from a tape, each as a process writing to
// /dev/null (vidok_list from the same folder); the listing made in the
// process alone; decoding a screen and scaling it. Medians of repeated runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/string.h"
#include "vidok_wlx/listing.h"
#include "vidok_wlx/screen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double Median(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs a program (no shell) with its output to /dev/null; its exit status.
int Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The least of `runs` timed runs: what a run costs when the shared machine
// leaves it alone, which is what a difference of two runs needs.
double Least(int runs, const std::function<void()>& work) {
  double least = 1e9;
  for (int k = 0; k < runs; ++k) {
    auto start = Clock::now();
    work();
    least = std::min(least, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return least;
}

void Line(Bytes& out, int number, const Bytes& text) {
  uint32_t length = uint32_t(text.size()) + 1;
  out.insert(out.end(), {uint8_t(number >> 8), uint8_t(number), uint8_t(length), uint8_t(length >> 8)});
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x0D);
}

void Append(Bytes& out, const char* text) { out.insert(out.end(), text, text + strlen(text)); }

void Number(Bytes& out, int value) {
  Append(out, std::to_string(value).c_str());
  out.insert(out.end(), {0x0E, 0, 0, uint8_t(value), uint8_t(value >> 8), 0});
}

// About `size` bytes of lines of the usual kinds: statements with numbers,
// strings with colour codes and graphics, names, REMs.
Bytes Program(size_t size) {
  Bytes program;
  for (int number = 1; program.size() < size; ++number) {
    Bytes text;
    switch (number % 4) {
      case 0:
        text = {0xF5, 0xAC};  // PRINT AT
        Number(text, number % 22);
        text.push_back(',');
        Number(text, number % 32);
        Append(text, ";\"\x10\x02Score \x90\x91\x8f: \";score");
        break;
      case 1:
        text = {0xF1};  // LET
        Append(text, "score=score+");
        Number(text, number);
        text.insert(text.end(), {':', 0xFA});  // IF
        Append(text, "score>");
        Number(text, 30000);
        text.insert(text.end(), {0xCB, 0xEC});  // THEN GO TO
        Number(text, 9000);
        break;
      case 2:
        text = {0xEB};  // FOR
        Append(text, "i=");
        Number(text, 1);
        text.push_back(0xCC);  // TO
        Number(text, 10);
        text.insert(text.end(), {':', 0xF4});  // POKE
        Number(text, 23296);
        Append(text, "+i,PEEK(i):");
        text.insert(text.end(), {0xF3, 'i'});  // NEXT
        break;
      default:
        text = {0xEA};  // REM
        Append(text, " the main loop of the game, kept short");
    }
    Line(program, number, text);
  }
  return program;
}

Bytes TapBlock(uint8_t flag, const Bytes& payload) {
  Bytes block = {uint8_t((payload.size() + 2) & 0xFF), uint8_t((payload.size() + 2) >> 8), flag};
  uint8_t check = flag;
  for (uint8_t b : payload) check ^= b;
  block.insert(block.end(), payload.begin(), payload.end());
  block.push_back(check);
  return block;
}

int Lines(const Bytes& program) {
  int lines = 0;
  for (size_t at = 0; at + 4 <= program.size(); at += 4 + (program[at + 2] | program[at + 3] << 8)) ++lines;
  return lines;
}

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

int Run(const std::string& command) {  // through the shell
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = argc > 1 ? argv[1] : ".";
  std::string folder = "/tmp/vidok_bench." + std::to_string(getpid());
  if (Run("mkdir -p " + folder) != 0) return 1;
  if (Run("command -v listbasic >/dev/null") != 0) {
    printf("listbasic is missing (scripts/setup.sh installs fuse-emulator-utils)\n");
    return 1;
  }
  Bytes program = Program(40 * 1024);
  Bytes header = {0};
  Append(header, "bench     ");
  header.insert(header.end(), {uint8_t(program.size()), uint8_t(program.size() >> 8), 1, 0,
                               uint8_t(program.size()), uint8_t(program.size() >> 8)});
  Bytes tape = TapBlock(0, header);
  Bytes data = TapBlock(0xFF, program);
  tape.insert(tape.end(), data.begin(), data.end());
  std::string tapePath = folder + "/bench.tap", programPath = folder + "/bench.bin";
  if (!Write(tapePath, tape) || !Write(programPath, program)) return 1;

  // A process costs far more to start than either tool spends listing, so
  // each tool's listing work is its time on the 40 KB program less its time
  // on a program of one line (the same start, reading and writing).
  Bytes tiny;
  Line(tiny, 10, {0xFB});
  std::string tinyTape = folder + "/tiny.tap", tinyProgram = folder + "/tiny.bin";
  Bytes tinyHeader = header;
  tinyHeader[11] = tinyHeader[15] = uint8_t(tiny.size());
  tinyHeader[12] = tinyHeader[16] = 0;
  Bytes tinyTapeBytes = TapBlock(0, tinyHeader), tinyData = TapBlock(0xFF, tiny);
  tinyTapeBytes.insert(tinyTapeBytes.end(), tinyData.begin(), tinyData.end());
  if (!Write(tinyTape, tinyTapeBytes) || !Write(tinyProgram, tiny)) return 1;

  printf("list a %zu-byte program (40 KB, %d lines)\n", program.size(), Lines(program));
  const int runs = 41;
  double theirs = Median(runs, [&] { Spawn({"listbasic", tapePath}); });
  double ours = Median(runs, [&] { Spawn({bin + "/vidok_list", programPath}); });
  double theirsLeast = Least(runs, [&] { Spawn({"listbasic", tapePath}); });
  double theirsTiny = Least(runs, [&] { Spawn({"listbasic", tinyTape}); });
  double oursLeast = Least(runs, [&] { Spawn({bin + "/vidok_list", programPath}); });
  double oursTiny = Least(runs, [&] { Spawn({bin + "/vidok_list", tinyProgram}); });
  size_t textLength = 0;
  double inProcess = Median(runs, [&] {
    String listing;
    if (vidok::AppendListing(listing, program.data(), uint32_t(program.size()), vidok::kLinesUntilVariables,
                             vidok::kNoAutostart)
            .ok())
      textLength = listing.Length();
  });
  double theirWork = theirsLeast - theirsTiny, ourWork = oursLeast - oursTiny;
  printf("  whole runs (medians): vidok_list %.6f s, listbasic %.6f s, ratio %.2f (target <= 0.5)\n", ours, theirs,
         ours / theirs);
  printf("  listing work (least run less a one-line run's): vidok_list %.6f s, listbasic %.6f s\n", ourWork,
         theirWork);
  printf("  the listing in the process: %.6f s (%zu characters)", inProcess, textLength);
  if (theirWork > 0)
    printf(", ratio %.2f to listbasic's listing work\n", inProcess / theirWork);
  else
    printf("; listbasic's listing work is within the noise of its start this time\n");

  Bytes screen(6912);
  for (size_t k = 0; k < screen.size(); ++k) screen[k] = uint8_t(k * 37 + k / 256);
  std::vector<uint8_t> indices(vidok::kPixelCount);
  double decode = Median(101, [&] { vidok::DecodeScreen(screen.data(), screen.size(), indices.data()); });
  double scale = Median(101, [&] {
    vidok::RgbImage image;
    if (image.Make(indices.data(), 3).failed()) printf("  scaling failed\n");
  });
  printf("decode a screen: %.6f s, ratio %.4f to listbasic's whole run; scaled x3 to 0xRRGGBB: %.6f s\n", decode,
         decode / theirs, scale);
  Run("rm -rf " + folder);
  return 0;
}
