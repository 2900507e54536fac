/*
 * Checks the plug-in's reading of tapes against Unix command-line tools started from Wine.
 * ReadWithGostra rebuilds a block list from the plug-in's entries, ParseTzxlist builds the same
 * kind of list from tzxlist's text, and the two are compared field by field; tapeconv is judged by
 * the bytes it gives back. The tools all run through RunUnix, which waits for a status file in the
 * scratch folder, so that folder must exist first (OutsideScratch makes it).
 */
#include "tests/integration/gostra_outside.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "bsdos/layout.h"
#include "common/naming.h"
#include "common/naming_settings.h"
#include "tests/integration/support.h"

namespace gostra_it {

using bsdos::FileEntry;
using Bytes = std::vector<uint8_t>;

namespace {

std::wstring Wide(const std::string& utf8) { return host::FromUtf8(utf8); }

// The playing time of a standard-speed block of these bytes (flag to checksum):
// a pilot tone that is longer for flags below 0x80, two sync pulses, two pulses
// per bit (longer for a 1), and a pause of one second; 3.5 million T-states a second.
double PlayingSeconds(const uint8_t* bytes, uint32_t length) {
  // An empty block has no flag to read and takes the shorter pilot. The single byte 0xFF gives
  // 3223 * 2168 + 1402 + 8 * 3420 = 7,016,226 states, or about 3.005 seconds with the pause.
  uint64_t states = (length > 0 && bytes[0] < 0x80 ? 8063 : 3223) * 2168ull + 667 + 735;
  for (uint32_t k = 0; k < length; ++k)
    for (int bit = 0; bit < 8; ++bit) states += (bytes[k] >> bit) & 1 ? 3420 : 1710;
  return states / 3500000.0 + 1.0;
}

// The statics load one copy at the first call and share it with later ones. The folder is built
// first, so it outlives the copy at exit.
const host::WcxPlugin& ParvelForm() {
  static it::ScratchFolder folder;
  static it::PluginCopy copy(folder.path(), IT_DLL("Gostra.wcx"), "Gostra", {"ParvelCompatible=1"});
  return copy.plugin();
}

void ExpectSameBlocks(const std::vector<Block>& ours, const std::vector<Block>& theirs, const std::string& what) {
  // The loop indexes both lists by the same i, so unequal sizes must end the comparison here.
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(what + " block " + std::to_string(i));
    EXPECT_EQ(ours[i].length, theirs[i].length);
    EXPECT_EQ(ours[i].header, theirs[i].header);
    EXPECT_EQ(ours[i].headerBytes, theirs[i].headerBytes);
    EXPECT_EQ(ours[i].checksumPasses, theirs[i].checksumPasses);
    // Their figure is parsed from printed decimals, so it cannot match exactly; the margin is just
    // over half a hundredth of a second. A wrong flag class still shows, as the two pilots differ
    // by about 3 seconds.
    EXPECT_NEAR(ours[i].seconds, theirs[i].seconds, 0.0051);
  }
}

std::string ReadText(const std::string& windowsPath) {
  Bytes bytes = it::ReadFileBytes(windowsPath);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A variable that is set but empty counts as unset.
std::string UnixVariable(const char* name, const char* fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value != 0 ? value : fallback;
}

// Expects an absolute path, as Wine maps Z: to the Unix root: "/tmp/a.tap" becomes "Z:\tmp\a.tap".
std::string WindowsPathOf(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string OutsideScratch() {
  std::string folder = UnixVariable("TEST_TMP", "/tmp") + "/gostra-outside";
  // CreateDirectoryW makes one level at a time, so the parent comes first. The results are ignored
  // because the folders usually exist already.
  CreateDirectoryW(Wide(WindowsPathOf(UnixVariable("TEST_TMP", "/tmp"))).c_str(), nullptr);
  CreateDirectoryW(Wide(WindowsPathOf(folder)).c_str(), nullptr);
  return folder;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the word, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

UnixRun RunUnix(const std::string& command, const std::string& scratch) {
  static int calls = 0;
  // The process id and the counter keep the files of different runs apart.
  std::string out = scratch + "/run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++calls);
  // The order matters: the status is written only after the command has ended, and the rename
  // makes it appear whole. Once the .status file exists, both it and the .out file are complete.
  std::string script = "(" + command + ") >" + Quoted(out + ".out") + " 2>&1; echo $? >" + Quoted(out + ".part") +
                       "; mv " + Quoted(out + ".part") + " " + Quoted(out + ".status");
  // Wine takes the line apart as Windows does: the script in double quotes
  // (it holds none itself; its words are quoted with single quotes).
  std::string commandLine = "/bin/sh -c \"" + script + "\"";
  const std::string& line = commandLine;
  UnixRun run;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot run " << line;
    return run;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::string done = WindowsPathOf(out + ".status");
  // Counts only the time slept, so the limit is a little over 60 seconds. A run given up here
  // keeps status -1, which no caller takes for success.
  for (int waited = 0; !it::FileExists(done); waited += 10) {
    if (waited > 60000) {
      ADD_FAILURE() << "did not finish: " << line;
      return run;
    }
    Sleep(10);
  }
  run.status = atoi(ReadText(done).c_str());
  run.output = ReadText(WindowsPathOf(out + ".out"));
  DeleteFileW(Wide(done).c_str());
  DeleteFileW(Wide(WindowsPathOf(out + ".out")).c_str());
  return run;
}

std::string Tzxlist(const std::string& tape, const std::string& scratch) {
  return RunUnix("tzxlist " + Quoted(tape), scratch).output;
}

// A "--= Block #" line opens a block and the lines after it fill in the last one opened; text
// before the first block is skipped. Output without such a line gives an empty list.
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
    unsigned type = 0;
    // sscanf returns 1 only when the text before the number matches too, so each line sets just
    // the field it names.
    if (sscanf(line.c_str(), "  Block type 0x%x", &type) == 1) block.type = type;
    if (sscanf(line.c_str(), "  Block duration: %lf sec", &seconds) == 1) block.seconds = seconds;
    if (sscanf(line.c_str(), "  Block length: %lu bytes", &value) == 1) block.length = static_cast<uint32_t>(value);
    // (Turbo and pure data blocks: their length only.)
    if (sscanf(line.c_str(), "  Data length: %lu bytes", &value) == 1) block.length = static_cast<uint32_t>(value);
    if (line.rfind("  Raw header: ", 0) == 0) {
      block.header = true;
      // 14 is the length of the "  Raw header: " prefix. The rest is hex words with "|" as a
      // divider: "03 | 41" adds the bytes 0x03 and 0x41.
      std::istringstream hex(line.substr(14));
      for (std::string word; hex >> word;)
        if (word != "|") block.headerBytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    if (line.rfind("  Checksum: ", 0) == 0) block.checksumPasses = line.find("(PASS)") != std::string::npos;
  }
  return blocks;
}

// The Parvel form carries each header's 17 bytes and its data block's flag in
// the name; the packed sizes give the block lengths, and testing an entry
// checks its data block's checksum.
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
  // Testing each entry fills walk.processResults, from which the checksum verdicts are taken
  // below.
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
  // Appends a block and moves `offset` past its two-byte length word and its bytes. A block that
  // runs past the end of the image is still listed, but its bytes are not read and its playing
  // time stays 0.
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
      // The packed size includes the length word, which `length` leaves out.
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
    // A header takes 21 bytes with its length word, so a larger size means that a data block
    // follows. For 300 data bytes the size is 21 + 2 + 302 = 325, and 325 - 23 gives back 302,
    // flag and checksum included.
    if (entry.packSize > 21) {
      Block data;
      data.length = static_cast<uint32_t>(entry.packSize - 23);
      data.checksumPasses = tested;
      // add(header) has already moved `offset` to the data block, so offset + 2 is its flag byte.
      EXPECT_EQ(bytes.at(offset + 2), fields[FileEntry::kFlag]) << entry.name;  // the listed flag is the block's
      add(data);
    }
  }
  return reading;
}

void CompareWithTzxlist(const std::string& tape, const std::string& scratch, size_t* blockCount) {
  std::string image = WindowsPathOf(tape);
  Bytes bytes = it::ReadFileBytes(image);
  OurReading ours = ReadWithGostra(image, bytes);
  ASSERT_EQ(ours.openResult, 0) << tape;
  std::string compared = tape;
  if (ours.lastIncomplete) {
    // tzxlist reads such a tape only once its last block is cut off.
    uint64_t complete = ours.offsets.back();
    // The incomplete block is the last one, and its offset is where the complete ones end. With a
    // 19-byte header followed by a cut block, the first 21 bytes are kept.
    ours.blocks.pop_back();
    compared = scratch + "/complete.tap";
    it::WriteFileBytes(WindowsPathOf(compared), Bytes(bytes.begin(), bytes.begin() + complete));
  }
  std::vector<Block> theirs = ParseTzxlist(Tzxlist(compared, scratch));
  ExpectSameBlocks(ours.blocks, theirs, tape);
  // A mismatch ends only ExpectSameBlocks, so the count is still stored; it stays unset when the
  // plug-in refuses the tape.
  if (blockCount != nullptr) *blockCount = ours.blocks.size();
}

void ExpectTapeconvConverts(const std::string& tape, const std::string& scratch) {
  std::string tzx = scratch + "/converted.tzx", back = scratch + "/converted.tap";
  // Old results are removed first, so that a leftover file cannot pass for a new one. The && makes
  // the status cover both conversions.
  UnixRun run = RunUnix("rm -f " + Quoted(tzx) + " " + Quoted(back) + "; tapeconv " + Quoted(tape) + " " +
                            Quoted(tzx) + " && tapeconv " + Quoted(tzx) + " " + Quoted(back),
                        scratch);
  EXPECT_EQ(run.status, 0) << tape << ": " << run.output;
  EXPECT_EQ(run.output, "") << tape;
  EXPECT_EQ(it::ReadFileBytes(WindowsPathOf(back)), it::ReadFileBytes(WindowsPathOf(tape))) << tape;
}

void ExpectOutsideReadersAgree(const std::string& windowsPath) {
  // A copy at a short path of known characters, which every reader takes.
  std::string scratch = OutsideScratch();
  std::string tape = scratch + "/checked-" + std::to_string(GetCurrentProcessId()) + ".tap";
  ASSERT_TRUE(CopyFileW(Wide(windowsPath).c_str(), Wide(WindowsPathOf(tape)).c_str(), FALSE)) << windowsPath;
  // The checks name the copy in their messages; the trace adds the path the caller gave.
  SCOPED_TRACE(windowsPath);
  CompareWithTzxlist(tape, scratch);
  ExpectTapeconvConverts(tape, scratch);
  DeleteFileW(Wide(WindowsPathOf(tape)).c_str());
}

void ExpectTzxReadAs(const std::string& windowsPath, const std::vector<uint8_t>& expectedTap) {
  std::string scratch = OutsideScratch();
  std::string stem = scratch + "/tzx-" + std::to_string(GetCurrentProcessId());
  std::string tzx = stem + ".tzx", expected = stem + "-expected.tap", back = stem + "-back.tap";
  ASSERT_TRUE(CopyFileW(Wide(windowsPath).c_str(), Wide(WindowsPathOf(tzx)).c_str(), FALSE)) << windowsPath;
  it::WriteFileBytes(WindowsPathOf(expected), expectedTap);
  SCOPED_TRACE(windowsPath);

  // RunUnix is called directly because Tzxlist drops the exit status, which is checked here.
  UnixRun listed = RunUnix("tzxlist " + Quoted(tzx), scratch);
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(listed.output.find("error"), std::string::npos) << listed.output;
  std::vector<Block> carried;
  // Only these block types are matched with TAP blocks; the others in the listing are passed over.
  for (const Block& block : ParseTzxlist(listed.output))
    if (block.type == 0x10 || block.type == 0x11 || block.type == 0x14) carried.push_back(block);
  std::vector<Block> theirs = ParseTzxlist(Tzxlist(expected, scratch));
  ASSERT_EQ(carried.size(), theirs.size());
  for (size_t i = 0; i < carried.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    EXPECT_EQ(carried[i].length, theirs[i].length);
    if (carried[i].type != 0x10) continue;  // tzxlist reads no header or checksum in the others
    EXPECT_EQ(carried[i].header, theirs[i].header);
    EXPECT_EQ(carried[i].headerBytes, theirs[i].headerBytes);
    EXPECT_EQ(carried[i].checksumPasses, theirs[i].checksumPasses);
  }

  // tapeconv warns of every block that a TAP tape cannot hold, and drops it.
  UnixRun converted = RunUnix("rm -f " + Quoted(back) + "; tapeconv " + Quoted(tzx) + " " + Quoted(back), scratch);
  // The output is not required to be empty here, unlike in ExpectTapeconvConverts, since warnings
  // about dropped blocks are allowed.
  EXPECT_EQ(converted.status, 0) << converted.output;
  EXPECT_EQ(it::ReadFileBytes(WindowsPathOf(back)), expectedTap);
  for (const std::string& file : {tzx, expected, back}) DeleteFileW(Wide(WindowsPathOf(file)).c_str());
}

// `said` must not be null and is filled on success too. Removing the old file first means that a
// file found afterwards came from this run.
bool ConvertToTzx(const std::string& tap, const std::string& tzx, std::string* said) {
  UnixRun run = RunUnix("rm -f " + Quoted(tzx) + "; tapeconv " + Quoted(tap) + " " + Quoted(tzx), OutsideScratch());
  *said = run.output;
  return run.status == 0 && it::FileExists(WindowsPathOf(tzx));
}

}  // namespace gostra_it
