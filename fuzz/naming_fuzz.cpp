// Host names come from the user: the parsers and the pattern compiler must stay
// inside the given length whatever the text. Input: one byte of options, then
// the text (cut at a NUL, as host texts end there).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bsdos/layout.h"
#include "common/naming.h"

namespace {

using bsdos::FileEntry;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

const std::string kIndent(30, ' ');
const std::string kPatterns[2] = {
    kIndent + "<len> <start> <vars> <body> <flag> <attr>",
    kIndent + "LEN=<len> STA=<start> VAR=<vars> BOD=<body> FLA=<flag> ATT=<attr>",
};

// Entry bytes from the text, repeated; the name is what must survive.
void EntryFrom(const std::vector<char>& text, uint8_t* entry) {
  for (size_t k = 0; k < bsdos::kRecordSize; ++k)
    entry[k] = text.empty() ? 0 : static_cast<uint8_t>(text[k % text.size()] + k);
  entry[FileEntry::kStatus] = 0x80;
}

// The naming options: a built-in pattern, or the text itself when it is a
// valid pattern (any pattern the user can save).
FileNamingMode NamingFor(const std::vector<char>& text, uint8_t options, bool ownPattern) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = FileNamingMode::kTag;
  naming.decimal = options & 2;
  naming.gapMode = (options >> 2) & 3;
  if (!ownPattern || !CompilePattern(text.data(), text.size(), naming.compiledPattern))
    Check(CompilePattern(kPatterns[(options >> 4) & 1].c_str(), naming.compiledPattern));
  return naming;
}

// Names made from any entry under the pattern read back whole.
void CheckRoundTrip(const std::vector<char>& text, uint8_t options, bool ownPattern) {
  uint8_t entry[bsdos::kRecordSize];
  EntryFrom(text, entry);
  FileNamingMode naming = NamingFor(text, options, ownPattern);
  String host;
  if (AppendFileHostName(host, entry, naming).failed()) return;
  std::vector<char> exact(host.Data(), host.Data() + host.Length());
  uint8_t parsed[bsdos::kRecordSize] = {};
  Check(ParseFileHostName(exact.data(), exact.size(), parsed, naming));
  Check(memcmp(parsed + FileEntry::kFileType, entry + FileEntry::kFileType, 11) == 0);
  Check(memcmp(parsed + FileEntry::kLen, entry + FileEntry::kLen, 8) == 0);
  Check(parsed[FileEntry::kFlag] == entry[FileEntry::kFlag] && parsed[FileEntry::kAttr] == entry[FileEntry::kAttr]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t options = data[0];
  const char* start = reinterpret_cast<const char*>(data + 1);
  const void* nul = memchr(start, 0, size - 1);
  size_t length = nul ? static_cast<const char*>(nul) - start : size - 1;
  // An exact-size heap copy, so that a read past the length is caught.
  std::vector<char> text(start, start + length);
  const char* t = text.data();

  uint8_t entry[bsdos::kRecordSize];
  memset(entry, options, sizeof entry);
  ParseFileHostName(t, length, entry, NamingFor(text, options, (options & 0x20) != 0));
  uint8_t dirName[bsdos::kDirNameLength];
  ParseDirHostName(t, length, dirName, options & 1);
  uint8_t name[FileEntry::kFileNameLength];
  DecodeName(t, length, name, options % 11);

  char compiled[kCompiledPatternSize];
  if (CompilePattern(t, length, compiled)) Check(strlen(compiled) < kCompiledPatternSize);
  std::vector<char> terminated(text);
  terminated.push_back(0);
  char again[kCompiledPatternSize];
  Check(CompilePattern(terminated.data(), again) == (length < kPatternTextSize && CompilePattern(t, length, compiled)));

  CheckRoundTrip(text, options, false);
  CheckRoundTrip(text, options, true);
  return 0;
}
