// Independent readers of tapes, run from Wine as the Unix programs they are:
// tzxlist (Debian's fuse-emulator-utils) reads the blocks, which must agree
// with the Gostra plug-in's listing, and tapeconv converts the tape to TZX and
// back. Unix paths unless said otherwise.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gostra_it {

std::string UnixVariable(const char* name, const char* fallback);
std::string WindowsPathOf(const std::string& unixPath);
// A folder for the outside programs' files ($TEST_TMP/gostra-outside).
std::string OutsideScratch();

// A shell command line run by /bin/sh: what it printed (both streams) and its
// exit status. Wine starts Unix programs but does not follow them to their
// end, so the results are written aside and moved into place when complete.
struct UnixRun {
  std::string output;
  int status = -1;
};
UnixRun RunUnix(const std::string& command, const std::string& scratch);
// A text as one shell word.
std::string Quoted(const std::string& text);

// One block as a reader sees it.
struct Block {
  unsigned type = 0;          // the TZX block ID tzxlist names (0x10 for every TAP block)
  uint32_t length = 0;        // L
  bool header = false;        // flag 0x00 and L = 19
  std::vector<uint8_t> headerBytes;  // the 17 header bytes
  bool checksumPasses = true;
  double seconds = 0;         // playing time as tzxlist reckons it
};
std::vector<Block> ParseTzxlist(const std::string& text);
std::string Tzxlist(const std::string& tape, const std::string& scratch);

// The blocks as the plug-in lists them (through a copy of it in the Parvel
// form, whose names carry every header field).
struct OurReading {
  int openResult = 0;
  std::vector<Block> blocks;
  std::vector<uint64_t> offsets;  // where each block starts in the image
  bool lastIncomplete = false;
};
OurReading ReadWithGostra(const std::string& windowsImage, const std::vector<uint8_t>& bytes);

// tzxlist's reading of the tape against the plug-in's, block by block. A tape
// whose last block runs past its end is compared on its complete blocks.
// `blockCount` receives the number of blocks compared.
void CompareWithTzxlist(const std::string& tape, const std::string& scratch, size_t* blockCount = nullptr);
// tapeconv converts the tape to TZX and that back to TAP without a word, and
// gives back the same bytes.
void ExpectTapeconvConverts(const std::string& tape, const std::string& scratch);
// Both readers on a tape given by its Windows path.
void ExpectOutsideReadersAgree(const std::string& windowsPath);

// A TZX tape (by its Windows path) as the outside tools see it: tzxlist reads
// it without a complaint, with the tape blocks that it reads in the TAP tape
// `expectedTap` (their lengths, and for standard-speed blocks headers and
// checksum verdicts), and tapeconv converts it to exactly those bytes.
void ExpectTzxReadAs(const std::string& windowsPath, const std::vector<uint8_t>& expectedTap);
// tapeconv's conversion of a TAP tape (a Unix path) to a TZX tape (a Unix
// path); false, with what it said, when it refuses.
bool ConvertToTzx(const std::string& tap, const std::string& tzx, std::string* said);

}  // namespace gostra_it
