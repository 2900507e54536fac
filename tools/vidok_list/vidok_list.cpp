// vidok_list: what the viewer makes of files, on the command line.
//
//   vidok_list FILE [--name=NAME] [--creation-time=FILETIME] [--ppm=OUT]
//       what FILE is (by NAME when given, else its own name, and the time);
//       a program's listing, or a screen written as a PPM picture to OUT
//   vidok_list --tap TAPE DIR
//       every program of a TAP tape (a header of type 0 and the block after
//       it): DIR/NN.bin its lines (without variables, as zmakebas makes
//       them), DIR/NN.bas its listing, DIR/NN.tap the two blocks alone; one
//       line per program on standard output
// Exit status: 0 shown, 1 declined or damaged tape, 2 usage or file errors.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/string.h"
#include "vidok_wlx/listing.h"
#include "vidok_wlx/recognise.h"
#include "vidok_wlx/screen.h"

namespace {

bool ReadWhole(const char* path, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

bool WriteWhole(const std::string& path, const void* bytes, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

int Usage() {
  fprintf(stderr,
          "usage: vidok_list FILE [--name=NAME] [--creation-time=FILETIME] [--ppm=OUT]\n"
          "       vidok_list --tap TAPE DIR\n");
  return 2;
}

int ShowFile(int argc, char** argv) {
  const char* path = argv[1];
  std::string name = path, ppm;
  uint64_t creationTime = 0;
  for (int k = 2; k < argc; ++k) {
    if (strncmp(argv[k], "--name=", 7) == 0) {
      name = argv[k] + 7;
    } else if (strncmp(argv[k], "--creation-time=", 16) == 0) {
      creationTime = strtoull(argv[k] + 16, nullptr, 10);
    } else if (strncmp(argv[k], "--ppm=", 6) == 0) {
      ppm = argv[k] + 6;
    } else {
      return Usage();
    }
  }
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes)) {
    fprintf(stderr, "vidok_list: cannot read %s: %s\n", path, strerror(errno));
    return 2;
  }
  vidok::Recognition what = vidok::Recognise(name.data(), name.size(), bytes.data(), bytes.size(), creationTime);
  if (what.kind == vidok::FileKind::None) {
    printf("declined (%s)\n", what.rule);
    return 1;
  }
  if (what.kind == vidok::FileKind::Screen) {
    printf("screen, %u bytes at byte %u (%s)\n", what.length, what.offset, what.rule);
    if (ppm.empty()) return 0;
    std::vector<uint8_t> indices(vidok::kPixelCount);
    vidok::DecodeScreen(bytes.data() + what.offset, what.length, indices.data());
    std::string picture = "P6\n256 192\n255\n";
    for (uint8_t index : indices) {
      uint32_t colour = vidok::PaletteColour(index);
      picture += char(colour >> 16);
      picture += char(colour >> 8);
      picture += char(colour);
    }
    return WriteWhole(ppm, picture.data(), picture.size()) ? 0 : 2;
  }
  String listing;
  Status made = vidok::AppendProgramListing(listing, what, bytes.data(), bytes.size());
  if (made.failed()) {
    fprintf(stderr, "vidok_list: no listing\n");
    return 2;
  }
  fwrite(listing.Data(), 1, listing.Length(), stdout);
  return 0;
}

struct TapBlock {
  size_t offset;  // of the length word
  uint32_t length;
};

int SplitTape(const char* tape, const std::string& folder) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(tape, bytes)) {
    fprintf(stderr, "vidok_list: cannot read %s\n", tape);
    return 2;
  }
  std::vector<TapBlock> blocks;
  for (size_t at = 0; at + 2 <= bytes.size();) {
    uint32_t length = bytes[at] | bytes[at + 1] << 8;
    if (length > bytes.size() - at - 2) break;  // a last block cut short
    blocks.push_back({at, length});
    at += 2 + length;
  }
  int programs = 0;
  for (size_t k = 0; k + 1 < blocks.size(); ++k) {
    const uint8_t* header = bytes.data() + blocks[k].offset + 2;
    if (blocks[k].length != 19 || header[0] != 0 || header[1] != 0) continue;
    const TapBlock& data = blocks[k + 1];
    if (data.length < 2) continue;
    const uint8_t* program = bytes.data() + data.offset + 3;
    uint32_t size = data.length - 2;
    uint32_t total = header[12] | header[13] << 8, lines = header[16] | header[17] << 8;
    uint32_t line = header[14] | header[15] << 8;
    if (total > size) total = size;
    if (lines > total) lines = total;
    char stem[16];
    snprintf(stem, sizeof stem, "%02d", programs++);
    std::string base = folder + "/" + stem;
    String listing;
    Status made = vidok::AppendListing(listing, program, total, lines, line < 16384 ? int32_t(line) : vidok::kNoAutostart);
    if (made.failed() || !WriteWhole(base + ".bin", program, lines) ||
        !WriteWhole(base + ".bas", listing.Data(), listing.Length()) ||
        !WriteWhole(base + ".tap", bytes.data() + blocks[k].offset, 2 + 19 + 2 + data.length)) {
      fprintf(stderr, "vidok_list: cannot write %s.*\n", base.c_str());
      return 2;
    }
    printf("%s \"%.10s\" %u bytes, lines %u, autostart %d\n", stem, reinterpret_cast<const char*>(header + 2),
           total, lines, line < 16384 ? int(line) : -1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--tap") == 0) return SplitTape(argv[2], argv[3]);
  if (argc < 2 || argv[1][0] == '-') return Usage();
  return ShowFile(argc, argv);
}
