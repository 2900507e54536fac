#include "vidok_wlx/recognise.h"

#include <cstring>

#include "common/bytes.h"
#include "common/naming.h"
#include "common/naming_entry.h"
#include "common/trdos_file.h"
#include "vidok_wlx/layout.h"
#include "vidok_wlx/listing.h"
#include "vidok_wlx/variables.h"

namespace vidok {
namespace {

using bsdos::FileEntry;
using trdos::HobetaHeader;

constexpr uint8_t kTrailerMark0 = 0x80;
constexpr uint8_t kTrailerMark1 = 0xAA;
constexpr uint32_t kTrailerSize = 4;
constexpr uint32_t kNoAutostartFrom = 16384;  // a tape header's autostart at or above: none
constexpr uint8_t kTypeProgram = 0;
constexpr uint8_t kTypeCode = 3;
constexpr uint32_t kLargestTypedLine = 9999;
constexpr size_t kLongestName = 1024;  // longer names are not read

struct Name {
  const char* text = nullptr;  // the last component
  size_t length = 0;
  const char* extension = nullptr;  // after the last dot (before a "[n]" suffix)
  size_t extensionLength = 0;
  size_t stemLength = 0;  // before that dot
};

bool EqualsFolded(const char* text, size_t length, const char* word) {
  size_t k = 0;
  for (; k < length && word[k] != 0; ++k) {
    char c = text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] + 32) : text[k];
    if (c != word[k]) return false;
  }
  return k == length && word[k] == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The last component of a path, without Gostra's duplicate suffix "[n]".
Name SplitName(const char* path, size_t length) {
  Name name;
  size_t start = length;
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
  name.text = path + start;
  name.length = length - start;
  size_t end = name.length;
  if (end > 0 && name.text[end - 1] == ']') {
    size_t digits = end - 1;
    while (digits > 0 && IsDigit(name.text[digits - 1])) --digits;
    if (digits < end - 1 && digits > 0 && name.text[digits - 1] == '[') end = digits - 1;
  }
  size_t dot = end;
  while (dot > 0 && name.text[dot - 1] != '.') --dot;
  if (dot > 0) {
    name.stemLength = dot - 1;
    name.extension = name.text + dot;
    name.extensionLength = end - dot;
  } else {
    name.stemLength = end;
  }
  return name;
}

bool HasTrailerAt(const uint8_t* bytes, size_t size, uint64_t at) {
  return at + kTrailerSize <= size && bytes[at] == kTrailerMark0 && bytes[at + 1] == kTrailerMark1;
}

// The autostart line of a tape header's first parameter, or of a trailer.
int32_t AutostartOf(uint32_t line, bool zeroIsNone) {
  if (line >= kNoAutostartFrom || (zeroIsNone && line == 0)) return kNoAutostart;
  return static_cast<int32_t>(line);
}

Recognition Program(uint32_t offset, uint32_t length, uint32_t programLength, int32_t autostart, const char* rule) {
  Recognition r;
  r.kind = FileKind::Program;
  r.offset = offset;
  r.length = length;
  r.programLength = programLength;
  r.autostart = autostart;
  r.rule = rule;
  return r;
}

Recognition ScreenAt(uint32_t offset, uint32_t length, const char* rule) {
  Recognition r;
  r.kind = FileKind::Screen;
  r.offset = offset;
  r.length = length;
  r.rule = rule;
  return r;
}

Recognition Nothing(const char* rule) {
  Recognition r;
  r.rule = rule;
  return r;
}

// Code of `codeLength` bytes (its parameters', else the file's) loaded at
// `start` (kUnknownStart when not known), with `available` bytes in the file.
constexpr uint32_t kUnknownStart = 0xFFFFFFFFu;
Recognition CodeAsScreen(uint32_t start, uint64_t codeLength, uint64_t available, uint32_t offset, const char* rule) {
  if (codeLength == Screen::kSize && available >= Screen::kSize) return ScreenAt(offset, Screen::kSize, rule);
  if (start == Screen::kAddress && codeLength == Screen::kBitmapSize && available >= Screen::kBitmapSize)
    return ScreenAt(offset, Screen::kBitmapSize, rule);
  return Nothing("code that is no screen");
}

// A program told by its bytes alone, strictly: whole lines, rising numbers up
// to 9999, each starting with a statement, then nothing or variables read to
// the end; a TR-DOS autostart trailer may end it.
Recognition ProgramByContent(const uint8_t* bytes, size_t size, const char* rule) {
  if (size > 0xFFFFFFFFu) return Nothing("too long for a program");
  uint32_t total = static_cast<uint32_t>(size);
  int32_t autostart = kNoAutostart;
  if (total >= kTrailerSize && HasTrailerAt(bytes, size, total - kTrailerSize)) {
    total -= kTrailerSize;
    autostart = AutostartOf(GetU16(bytes + total + 2), true);
  }
  LineScan scan = ScanLines(bytes, total);
  if (scan.lines == 0 || scan.damaged || !scan.ordered || scan.largestNumber > kLargestTypedLine ||
      !scan.statementsFirst)
    return Nothing("bytes that are no clean program");
  if (!ReadsAsVariables(bytes + scan.end, total - scan.end)) return Nothing("a program followed by no variables");
  return Program(0, total, scan.end, autostart, rule);
}

// A name with its six numbers (type 0 a program, 3 code).
bool ParvelForm(const Name& name, size_t size, Recognition* out) {
  FileNamingMode naming;
  memset(&naming, 0, sizeof naming);
  naming.tag = FileNamingMode::kTag;
  naming.gapMode = 1;
  // The built-in first pattern; a name made under the second or the user's
  // own is read by its last six numbers of the right widths.
  if (!CompilePattern("<len> <start> <vars> <body> <flag> <attr>", naming.compiledPattern)) return false;
  uint8_t entry[bsdos::kRecordSize] = {};
  if (!ParseFileHostName(name.text, name.length, entry, naming)) return false;
  uint32_t length = GetU16(entry + FileEntry::kLen), start = GetU16(entry + FileEntry::kStart);
  uint32_t vars = GetU16(entry + FileEntry::kVars);
  uint8_t type = entry[FileEntry::kFileType];
  if (type == kTypeProgram) {
    // A program's numbers must fit the file: else the name is no such name.
    if (vars > length || length > size) return false;
    *out = Program(0, length, vars, AutostartOf(start, false), "Parvel-form name");
    return true;
  }
  if (type == kTypeCode) {
    *out = CodeAsScreen(start, length, size, 0, "Parvel-form name");
    return true;
  }
  *out = Nothing("Parvel-form name of neither program nor code");
  return true;
}

bool Hobeta(const Name& name, const uint8_t* bytes, size_t size, Recognition* out) {
  bool dollar = name.extensionLength > 0 && name.extension[0] == '$';
  if (!dollar && !EqualsFolded(name.extension, name.extensionLength, "hob")) return false;
  if (size < HobetaHeader::kSize || trdos::hobetaChecksum(bytes) != GetU16(bytes + HobetaHeader::kChecksum))
    return false;
  const uint8_t* body = bytes + HobetaHeader::kSize;
  uint64_t bodySize = size - HobetaHeader::kSize;
  uint32_t start = GetU16(bytes + HobetaHeader::kStart), length = GetU16(bytes + HobetaHeader::kLength);
  uint8_t type = bytes[HobetaHeader::kType];
  if (type == 'B') {
    // A program's start is its length with variables, its length the lines.
    if (length > start || start > bodySize) {
      *out = Nothing("hobeta program whose lengths do not fit");
      return true;
    }
    int32_t autostart = HasTrailerAt(body, bodySize, start) ? AutostartOf(GetU16(body + start + 2), true) : kNoAutostart;
    *out = Program(HobetaHeader::kSize, start, length, autostart, "hobeta header");
    return true;
  }
  if (type == 'C') {
    *out = CodeAsScreen(start, length, bodySize, HobetaHeader::kSize, "hobeta header");
    return true;
  }
  *out = Nothing("hobeta file of neither program nor code");
  return true;
}

bool TrdosName(const Name& name, const uint8_t* bytes, size_t size, uint64_t creationTime, Recognition* out) {
  if (name.extensionLength != 1 || (name.extension[0] != 'B' && name.extension[0] != 'C')) return false;
  trdos::DecodedStamp stamp = trdos::decodeStamp(creationTime);
  bool stamped = stamp.kind == trdos::StampKind::Pair;
  uint32_t low = stamp.pair & 0xFFFF, high = stamp.pair >> 16;
  if (name.extension[0] == 'C') {
    *out = stamped ? CodeAsScreen(low, high, size, 0, "TR-DOS name and time stamp")
                   : CodeAsScreen(kUnknownStart, size, size, 0, "TR-DOS name");
    return true;
  }
  if (stamped && high <= low && low <= size) {
    int32_t autostart = HasTrailerAt(bytes, size, low) ? AutostartOf(GetU16(bytes + low + 2), true) : kNoAutostart;
    *out = Program(0, low, high, autostart, "TR-DOS name and time stamp");
    return true;
  }
  // Without its parameters a program ends with its autostart trailer, or its
  // bytes must tell it.
  if (size >= kTrailerSize && size <= 0xFFFFFFFFu && HasTrailerAt(bytes, size, size - kTrailerSize)) {
    uint32_t total = static_cast<uint32_t>(size - kTrailerSize);
    *out = Program(0, total, kLinesUntilVariables, AutostartOf(GetU16(bytes + total + 2), true), "TR-DOS name");
    return true;
  }
  *out = ProgramByContent(bytes, size, "TR-DOS name and content");
  return true;
}

// Gostra's names of blocks without header: "headerless<n>" always, "data<n>"
// with the headerless marker as its creation time.
bool IsHeaderlessName(const Name& name, uint64_t creationTime) {
  size_t end = name.extension != nullptr ? name.stemLength : name.length;
  size_t digits = end;
  while (digits > 0 && IsDigit(name.text[digits - 1])) --digits;
  if (digits == end || end - digits > 10) return false;
  auto endsWith = [&](const char* word, size_t wordLength) {
    if (digits < wordLength || memcmp(name.text + digits - wordLength, word, wordLength) != 0) return false;
    size_t before = digits - wordLength;
    return before == 0 || name.text[before - 1] == ' ' || name.text[before - 1] == '!';
  };
  if (name.extension != nullptr) return false;
  if (endsWith("headerless", 10)) return true;
  return endsWith("data", 4) && creationTime == trdos::kHeaderlessMarker;
}

}  // namespace

Recognition Recognise(const char* path, size_t pathLength, const uint8_t* bytes, size_t size, uint64_t creationTime) {
  Recognition r;
  bool nameUsable = pathLength <= kLongestName && memchr(path, 0, pathLength) == nullptr;
  if (nameUsable) {
    Name name = SplitName(path, pathLength);
    if (Hobeta(name, bytes, size, &r)) return r;
    if (ParvelForm(name, size, &r)) return r;
    if (TrdosName(name, bytes, size, creationTime, &r)) return r;
    if (IsHeaderlessName(name, creationTime))
      return size == Screen::kSize ? ScreenAt(0, Screen::kSize, "headerless block") : Nothing("headerless block");
    if (EqualsFolded(name.extension, name.extensionLength, "scr")) {
      if (size >= Screen::kSize) return ScreenAt(0, Screen::kSize, ".scr name");
      if (size >= Screen::kBitmapSize) return ScreenAt(0, Screen::kBitmapSize, ".scr name");
      return Nothing(".scr too short");
    }
  }
  return ProgramByContent(bytes, size, "content");
}

Status AppendProgramListing(String& out, const Recognition& what, const uint8_t* bytes, size_t size) {
  if (what.kind != FileKind::Program || what.offset > size || what.length > size - what.offset)
    return Status::Refused(E_BAD_DATA, "no program at the recognised place");
  return AppendListing(out, bytes + what.offset, what.length, what.programLength, what.autostart);
}

}  // namespace vidok
