// The Gostra plug-in's reading of tapes against an independent reader, the
// tzxlist of Debian's fuse-emulator-utils, run from here as the Unix program it
// is. Both must agree on every block: its length, whether it is a header, the
// 17 bytes of a header, the data block's checksum verdict, and (through the
// block's playing time, which tzxlist prints) the flag byte's class and the
// bytes the block spans.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bsdos/layout.h"
#include "common/naming.h"
#include "common/naming_settings.h"
#include "tests/fixtures/tap_builder.h"
#include "tests/integration/support.h"

namespace {

using bsdos::FileEntry;
using fixtures::Bytes;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

std::string UnixVariable(const char* name, const char* fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value != 0 ? value : fallback;
}

std::string WindowsPathOf(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs tzxlist on a tape (Unix path) and returns what it printed. Wine starts
// Unix programs but does not follow them to their end, so the output is written
// aside and moved into place when complete, and this waits for it there.
std::string Tzxlist(const std::string& tape, const std::string& scratch) {
  static int calls = 0;
  std::string out = scratch + "/tzxlist-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++calls);
  std::string command = "/bin/sh -c \"tzxlist " + Quoted(tape) + " >" + Quoted(out + ".part") + " 2>&1; mv " +
                        Quoted(out + ".part") + " " + Quoted(out) + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::string done = WindowsPathOf(out);
  for (int waited = 0; !it::FileExists(done); waited += 10) {
    if (waited > 60000) {
      ADD_FAILURE() << "tzxlist did not finish: " << command;
      return "";
    }
    Sleep(10);
  }
  Bytes bytes = it::ReadFileBytes(done);
  DeleteFileW(Wide(done).c_str());
  return std::string(bytes.begin(), bytes.end());
}

struct Block {
  uint32_t length = 0;        // L
  bool header = false;        // flag 0x00 and L = 19
  Bytes headerBytes;          // the 17 header bytes
  bool checksumPasses = true;
  double seconds = 0;         // playing time as tzxlist reckons it
};

std::vector<Block> ParseTzxlist(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("--= Block #", 0) == 0) {
      blocks.emplace_back();
      continue;
    }
    if (blocks.empty()) continue;
    Block& block = blocks.back();
    unsigned long value = 0;
    double seconds = 0;
    if (sscanf(line.c_str(), "  Block duration: %lf sec", &seconds) == 1) block.seconds = seconds;
    if (sscanf(line.c_str(), "  Block length: %lu bytes", &value) == 1) block.length = static_cast<uint32_t>(value);
    if (line.rfind("  Raw header: ", 0) == 0) {
      block.header = true;
      std::istringstream hex(line.substr(14));
      for (std::string word; hex >> word;)
        if (word != "|") block.headerBytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    if (line.rfind("  Checksum: ", 0) == 0) block.checksumPasses = line.find("(PASS)") != std::string::npos;
  }
  return blocks;
}

// The playing time of a standard-speed block of these bytes (flag to checksum):
// a pilot tone that is longer for flags below 0x80, two sync pulses, two pulses
// per bit (longer for a 1), and a pause of one second; 3.5 million T-states a second.
double PlayingSeconds(const uint8_t* bytes, uint32_t length) {
  uint64_t states = (length > 0 && bytes[0] < 0x80 ? 8063 : 3223) * 2168ull + 667 + 735;
  for (uint32_t k = 0; k < length; ++k)
    for (int bit = 0; bit < 8; ++bit) states += (bytes[k] >> bit) & 1 ? 3420 : 1710;
  return states / 3500000.0 + 1.0;
}

// The blocks as the plug-in lists them: the Parvel form carries each header's
// 17 bytes and its data block's flag in the name; the packed sizes give the
// block lengths, and testing an entry checks its data block's checksum.
struct OurReading {
  int openResult = 0;
  std::vector<Block> blocks;
  std::vector<uint64_t> offsets;  // where each block starts in the image
  bool lastIncomplete = false;
};

const host::WcxPlugin& ParvelForm() {
  static it::ScratchFolder folder;
  static it::PluginCopy copy(folder.path(), "Gostra.wcx64", "Gostra", {"ParvelCompatible=1"});
  return copy.plugin();
}

// The naming the plug-in lists with: its built-in options.
FileNamingMode ListedNaming() {
  FileNamingMode mode;
  uint8_t active;
  char pattern1[kPatternTextSize], pattern2[kPatternTextSize];
  SetDefaultNaming(NamingFields{mode, active, pattern1, pattern2});
  return mode;
}

OurReading ReadWithGostra(const std::string& image, const Bytes& bytes) {
  OurReading reading;
  host::WalkOptions options;
  options.openMode = PK_OM_EXTRACT;
  options.decide = [](const host::WcxEntry&) {
    host::WcxAction action;
    action.operation = PK_TEST;
    return action;
  };
  host::BoxLog log;
  host::WcxWalk walk = host::Walk(ParvelForm(), image, options, log);
  reading.openResult = walk.openResult;
  EXPECT_TRUE(log.boxes.empty());
  uint64_t offset = 0;
  auto add = [&](Block block) {
    reading.offsets.push_back(offset);
    if (offset + 2 + block.length <= bytes.size())
      block.seconds = PlayingSeconds(bytes.data() + offset + 2, block.length);
    else
      reading.lastIncomplete = true;
    offset += block.length + 2;
    reading.blocks.push_back(block);
  };
  for (size_t i = 0; i < walk.entries.size(); ++i) {
    const host::WcxEntry& entry = walk.entries[i];
    bool tested = walk.processResults[i] == 0;
    if (entry.name.rfind("headerless", 0) == 0) {
      Block data;
      data.length = static_cast<uint32_t>(entry.packSize - 2);
      data.checksumPasses = tested;
      add(data);
      continue;
    }
    uint8_t fields[bsdos::kRecordSize] = {};
    EXPECT_TRUE(ParseFileHostName(entry.name.data(), entry.name.size(), fields, ListedNaming())) << entry.name;
    Block header;
    header.length = 19;
    header.header = true;
    header.headerBytes.assign(fields + FileEntry::kFileType, fields + FileEntry::kFileType + 17);
    add(header);
    if (entry.packSize > 21) {
      Block data;
      data.length = static_cast<uint32_t>(entry.packSize - 23);
      data.checksumPasses = tested;
      EXPECT_EQ(bytes.at(offset + 2), fields[FileEntry::kFlag]) << entry.name;  // the listed flag is the block's
      add(data);
    }
  }
  return reading;
}

void ExpectSameBlocks(const std::vector<Block>& ours, const std::vector<Block>& theirs, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(what + " block " + std::to_string(i));
    EXPECT_EQ(ours[i].length, theirs[i].length);
    EXPECT_EQ(ours[i].header, theirs[i].header);
    EXPECT_EQ(ours[i].headerBytes, theirs[i].headerBytes);
    EXPECT_EQ(ours[i].checksumPasses, theirs[i].checksumPasses);
    EXPECT_NEAR(ours[i].seconds, theirs[i].seconds, 0.0051);
  }
}

// A tape (Unix path) read by both; a tape that the plug-in lists but whose last
// block runs past its end is compared on its complete blocks, which tzxlist
// alone reads only once they are cut off.
void Compare(const std::string& tape, const std::string& scratch, size_t* blockCount = nullptr) {
  std::string image = WindowsPathOf(tape);
  Bytes bytes = it::ReadFileBytes(image);
  OurReading ours = ReadWithGostra(image, bytes);
  ASSERT_EQ(ours.openResult, 0) << tape;
  std::string compared = tape;
  if (ours.lastIncomplete) {
    uint64_t complete = ours.offsets.back();
    ours.blocks.pop_back();
    compared = scratch + "/complete.tap";
    it::WriteFileBytes(WindowsPathOf(compared), Bytes(bytes.begin(), bytes.begin() + complete));
  }
  std::vector<Block> theirs = ParseTzxlist(Tzxlist(compared, scratch));
  ExpectSameBlocks(ours.blocks, theirs, tape);
  if (blockCount != nullptr) *blockCount = ours.blocks.size();
}

std::string Scratch() {
  std::string folder = UnixVariable("TEST_TMP", "/tmp") + "/gostra-outside";
  CreateDirectoryW(Wide(WindowsPathOf(UnixVariable("TEST_TMP", "/tmp"))).c_str(), nullptr);
  CreateDirectoryW(Wide(WindowsPathOf(folder)).c_str(), nullptr);
  return folder;
}

TEST(GostraAgainstTzxlist, TapesBuiltHere) {
  std::string scratch = Scratch();
  Bytes badChecksum = TapData(Pattern(40, 9));
  badChecksum[10] ^= 0x40;
  Bytes truncated = Join({TapHeader(3, "CUT", 500, 0, 0), TapData(Pattern(500, 3))});
  truncated.resize(truncated.size() - 100);
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"pairs", Join({TapHeader(0, "GAME", 300, 10, 250), TapData(Pattern(300, 1)),
                      TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2))})},
      {"all four types", Join({TapHeader(1, "n", 8, 0x8E00, 0x8000), TapData(Pattern(8, 1)),
                               TapHeader(2, "t$", 34, 0xD400, 0x8000), TapData(Pattern(34, 2)),
                               TapHeader(0x42, "odd type", 3, 1, 2), TapData({1, 2, 3})})},
      {"headers alone and lone data", Join({TapHeader(3, "ALONE", 10, 0, 0), TapHeader(3, "NEXT", 2, 0, 0),
                                            TapData({5, 6}), TapData(Pattern(77, 4)), TapHeader(3, "END", 1, 0, 0)})},
      {"other flags and lengths", Join({TapBlock(0x00, Pattern(18, 5)), TapBlock(0x01, Pattern(17, 6)),
                                        TapBlock(0x7F, {}), TapBlock(0x80, Pattern(3, 7)), TapBlock(0x00, Pattern(20, 8)),
                                        Bytes{0x01, 0x00, 0x42}, TapBlock(0xFF, Pattern(65000, 9))})},
      {"control codes and tokens in names",
       Join({TapHeader(0, std::string("\x10\x02" "AB\xC5\xAF", 6), 2, 0, 2), TapData({1, 2}),
             TapHeader(3, "#/\\:*?\"<>|", 1, 0, 0), TapData({9})})},
      {"a bad data checksum", Join({TapHeader(3, "BAD", 40, 0, 0), badChecksum, TapData({1})})},
      {"a last block past the end", Join({TapHeader(3, "OK", 2, 0, 0), TapData({1, 2}), truncated})},
  };
  for (const auto& c : cases) {
    std::string tape = scratch + "/" + c.name + ".tap";
    it::WriteFileBytes(WindowsPathOf(tape), c.image);
    Compare(tape, scratch);
  }
}

TEST(GostraAgainstTzxlist, TheSampleTapes) {
  std::string samples = UnixVariable("SAMPLES_DIR", "");
  if (samples.empty() || !it::FileExists(WindowsPathOf(samples + "/tap")))
    GTEST_SKIP() << "no sample tapes: SAMPLES_DIR is absent";
  std::string scratch = Scratch();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(WindowsPathOf(samples + "/tap/*.tap")).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  size_t tapes = 0, blocks = 0;
  do {
    std::string name = host::ToUtf8(found.cFileName);
    std::string tape = samples + "/tap/" + name;
    if (name == "diso_empty_65536_zero_blocks.tap") {
      // We refuse a length word of 0; tzxlist reads the same 65,536 empty blocks
      // and fails each one's checksum.
      Bytes bytes = it::ReadFileBytes(WindowsPathOf(tape));
      EXPECT_EQ(ReadWithGostra(WindowsPathOf(tape), bytes).openResult, E_BAD_ARCHIVE);
      std::vector<Block> theirs = ParseTzxlist(Tzxlist(tape, scratch));
      EXPECT_EQ(theirs.size(), 65536u);
      for (const Block& block : theirs) ASSERT_TRUE(block.length == 0 && !block.checksumPasses);
      continue;
    }
    // (The 4-byte "AHOY" is one block that runs past the end: nothing to compare.)
    size_t compared = 0;
    Compare(tape, scratch, &compared);
    blocks += compared;
    ++tapes;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_GE(tapes, 14u);
  EXPECT_GE(blocks, 80u);
}

}  // namespace
