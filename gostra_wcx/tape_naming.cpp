#include "gostra_wcx/tape_naming.h"

#include <cstring>

#include "common/counting_set.h"
#include "common/legacy_texts.h"
#include "common/naming.h"

namespace gostra {


const char kTooManyForNumbering[] =
    "This tape image contains more than 255 files.\n"
    "Such images are supported only if numbering mode is off.\n"
    "You have to switch file numbering mode off in Gostra settings\n"
    "to work with this image. Sorry :(";
const char kFilenameTooLong[] = "Filename too long";

namespace {

constexpr uint32_t kMaxHeaderlessDigits = 10;

bool IsDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsUpperHexDigit(uint8_t c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F'); }
int UpperHexValue(uint8_t c) { return IsDecimalDigit(c) ? c - '0' : c - 'A' + 10; }
uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

bool NeedsEscape(uint8_t c) { return EscapeSet::Contains(c) || c >= 0x7F || c == '#'; }

// A TR-DOS name is short (at most 3 + 24 + 30 + 5 characters), so it is formed
// here and given to the String in one piece: naming every entry is what opening
// and deleting from large tapes spend their time on.
struct NameText {
  static constexpr uint32_t kSize = 96;
  char text[kSize];
  uint32_t length = 0;

  void Put(char c) { text[length++] = c; }
  void Put(const char* part) {
    while (*part != 0) Put(*part++);
  }
  void PutCode(uint8_t c) {
    Put('#');
    Put(kHexDigits[c >> 4]);
    Put(kHexDigits[c & 15]);
  }
  // A type character ends the name, where Windows would drop a space or a dot,
  // so those are escaped there too.
  void PutEscaped(uint8_t c, bool typeCharacter = false) {
    if (NeedsEscape(c) || (typeCharacter && (c == ' ' || c == '.')))
      PutCode(c);
    else
      Put(static_cast<char>(c));
  }
  void PutNumber(uint32_t value, uint32_t digits, bool decimal) {
    WriteDigits(text + length, value, digits, decimal ? 10 : 16);
    length += digits;
  }
};

// The separator as names carry it: escaped like a name.
void PutSeparator(NameText& out, const GostraConfig& config) {
  for (uint32_t k = 0; k < kSeparatorSize - 1 && config.separator[k] != 0; ++k)
    out.PutEscaped(static_cast<uint8_t>(config.separator[k]));
}

// Windows opens a name as a device when its part before the first dot, without
// trailing spaces, is a device name: "NUL", "nul.bak" and "COM1 .x" alike. The
// listed name always goes on with its own extension, so only that part counts.
bool NamesDevice(const uint8_t* name, uint32_t count) {
  uint32_t base = 0;
  while (base < count && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  return IsWindowsDeviceName(name, base);
}

Status PutNumberPrefix(NameText& out, const TapeModel& model, const TapeEntry& entry) {
  const GostraConfig& config = model.config;
  if (config.numbering == kNumberingNone) return Status::Success();
  // checkNames refuses images that would need more.
  if (entry.index >= kMaxNumberedEntries) return Status::Message(legacy_text::kNumberPrefixPastLimit);
  bool hex = config.numbering == kNumberingHex;
  out.PutNumber(entry.index, hex ? 2 : 3, !hex);
  PutSeparator(out, config);
  return Status::Success();
}

uint8_t TypeCharacter(uint8_t blockType) {
  if (blockType == TapeHeader::kProgram) return 'B';
  if (blockType == TapeHeader::kCode) return 'C';
  return blockType;
}

Status AppendTrdosName(String& out, const TapeModel& model, const TapeEntry& entry) {
  NameText name;
  Status result = PutNumberPrefix(name, model, entry);
  if (result.failed()) return result;
  if (!entry.hasHeader) {
    name.Put("data");
    // At most 6 digits: a tape holds at most 100,000 entries.
    name.PutNumber(entry.headerlessNumber, model.headerlessDigits, true);
    if (entry.writeHobetaHeader) name.Put(".$C");
    return out.Append(name.text, name.length);
  }

  const uint8_t* header = entry.header();
  const uint8_t* bytes = header + TapeHeader::kBlockName;
  uint32_t count = TapeHeader::kBlockNameLength;
  while (count > 0 && bytes[count - 1] == ' ') --count;
  // A hobeta name has 8 characters; spaces inside them stay.
  if (entry.writeHobetaHeader && count > trdos::HobetaHeader::kNameLength) count = trdos::HobetaHeader::kNameLength;
  // Without a prefix the name could be a Windows device, which would swallow the
  // extracted bytes; its first three characters are then escaped.
  uint32_t escapeFirst = model.config.numbering == kNumberingNone && NamesDevice(bytes, count) ? 3 : 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (k < escapeFirst)
      name.PutCode(bytes[k]);
    else
      name.PutEscaped(bytes[k]);
  }
  name.Put(entry.writeHobetaHeader ? ".$" : ".");
  name.PutEscaped(TypeCharacter(header[TapeHeader::kBlockType]), true);
  return out.Append(name.text, name.length);
}

Status AppendParvelName(String& out, const TapeModel& model, const TapeEntry& entry) {
  if (entry.hasHeader) return AppendFileHostName(out, entry.bsdosEntry, model.config.namingMode);
  Status result = out.Append("headerless");
  if (result.ok()) result = AppendNumber(out, entry.headerlessNumber, model.headerlessDigits, true);
  return result;
}

// Decodes text[from, to): "#" and two upper-case hexadecimal digits inside the
// range are that byte; any other character is itself, but one from 0x80 on
// reads as "?". Stores at most `size` bytes and returns how many it decoded.
uint32_t Decode(const char* text, size_t from, size_t to, uint8_t* out, uint32_t size) {
  uint32_t produced = 0;
  for (size_t i = from; i < to;) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '#' && to - i >= 3 && IsUpperHexDigit(static_cast<uint8_t>(text[i + 1])) &&
        IsUpperHexDigit(static_cast<uint8_t>(text[i + 2]))) {
      c = static_cast<uint8_t>(UpperHexValue(static_cast<uint8_t>(text[i + 1])) * 16 +
                               UpperHexValue(static_cast<uint8_t>(text[i + 2])));
      i += 3;
    } else {
      if (c >= 0x80) c = '?';
      ++i;
    }
    if (produced < size) out[produced] = c;
    ++produced;
  }
  return produced;
}

// Whether text[from, to) is `word` followed by 1 to 10 decimal digits.
bool IsWordAndNumber(const char* text, size_t from, size_t to, const char* word) {
  size_t wordLength = strlen(word);
  if (to - from < wordLength || memcmp(text + from, word, wordLength) != 0) return false;
  size_t digits = to - from - wordLength;
  if (digits < 1 || digits > kMaxHeaderlessDigits) return false;
  for (size_t k = from + wordLength; k < to; ++k)
    if (!IsDecimalDigit(static_cast<uint8_t>(text[k]))) return false;
  return true;
}

}  // namespace

Status entryName(const TapeModel& model, const TapeEntry& entry, bool withSuffix, String& out) {
  out.Clear();
  Status result = entry.inParvelForm ? AppendParvelName(out, model, entry) : AppendTrdosName(out, model, entry);
  if (result.failed()) return result;
  if (out.Length() > kMaxListedName) return Status::Message(kFilenameTooLong);
  return withSuffix ? AddDuplicateSuffix(entry, out) : Status::Success();
}

Status AddDuplicateSuffix(const TapeEntry& entry, String& name) {
  if (entry.duplicateCount == 0) return Status::Success();
  uint64_t number = uint64_t{entry.duplicateCount} + 1;
  Status result = name.AppendChar('[');
  if (result.ok()) result = AppendNumber(name, number, DecimalDigits(number), true);
  if (result.ok()) result = name.AppendChar(']');
  if (result.failed()) return result;
  if (name.Length() > kMaxListedName) return Status::Message(kFilenameTooLong);
  return Status::Success();
}

Status CheckNumbering(const GostraConfig& config, uint32_t entryCount) {
  if (!config.parvelCompatible && config.numbering != kNumberingNone && entryCount > kMaxNumberedEntries)
    return Status::Message(kTooManyForNumbering);
  return Status::Success();
}

Status checkNames(TapeModel& model) {
  Status numbered = CheckNumbering(model.config, model.entries.Count());
  if (numbered.failed()) return numbered;
  countDuplicates(model);
  return Status::Success();
}

uint32_t DuplicateKey(String& name, uint8_t* key) {
  uint32_t length = name.Length();
  const char* text = name.Data();
  for (uint32_t k = 0; k < length; ++k) key[k] = FoldCase(static_cast<uint8_t>(text[k]));
  return length;
}

void countDuplicates(TapeModel& model) {
  // Each name is looked up among the earlier ones in a hash table, so the count
  // takes time linear in the entries, not quadratic.
  CountingSet seen;
  if (seen.Reserve(model.entries.Count()).failed()) return;
  String name;
  uint8_t key[kMaxListedName];
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    TapeEntry& entry = *model.entries.At(i);
    if (entryName(model, entry, false, name).failed()) return;
    uint32_t earlier = 0;
    if (seen.Add(0, key, DuplicateKey(name, key), &earlier).failed()) return;
    entry.duplicateCount = earlier;
  }
}

uint32_t skipNumberPrefix(const char* name, size_t length, const GostraConfig& config) {
  // Names carry the separator escaped, so that is the form to look for.
  NameText escaped;
  PutSeparator(escaped, config);
  uint32_t separator = escaped.length;
  // Where both widths fit (an empty separator, or one made of a digit), the
  // width that names are numbered with now is the one meant.
  static const uint32_t kHexFirst[] = {2, 3}, kDecimalFirst[] = {3, 2};
  for (uint32_t width : config.numbering == kNumberingDecimal ? kDecimalFirst : kHexFirst) {
    if (length < width + separator) continue;
    bool digits = true;
    for (uint32_t k = 0; k < width && digits; ++k) {
      uint8_t c = static_cast<uint8_t>(name[k]);
      digits = width == 2 ? IsUpperHexDigit(c) : IsDecimalDigit(c);
    }
    if (digits && memcmp(name + width, escaped.text, separator) == 0) return width + separator;
  }
  return 0;
}

bool isHeaderlessName(const char* name, size_t length, uint64_t creationTime, const GostraConfig& config) {
  if (IsWordAndNumber(name, 0, length, "headerless")) return true;
  if (creationTime != trdos::kHeaderlessMarker) return false;
  return IsWordAndNumber(name, skipNumberPrefix(name, length, config), length, "data");
}

TrdosName parseTrdosName(const char* name, size_t length, const GostraConfig& config) {
  TrdosName result;
  size_t from = skipNumberPrefix(name, length, config);
  size_t end = length;
  // A duplicate suffix "[n]" is not part of the name.
  if (end > from && name[end - 1] == ']') {
    size_t digitsFrom = end - 1;
    while (digitsFrom > from && IsDecimalDigit(static_cast<uint8_t>(name[digitsFrom - 1]))) --digitsFrom;
    if (digitsFrom < end - 1 && digitsFrom > from && name[digitsFrom - 1] == '[') end = digitsFrom - 1;
  }

  size_t dot = end;
  for (size_t k = end; k-- > from;) {
    if (name[k] == '.') {
      dot = k;
      break;
    }
  }
  if (dot < end) {
    size_t extension = dot + 1;
    if (config.detectHobeta && extension < end && name[extension] == '$') {
      result.hobeta = true;
      result.extensionLength = 1;
      ++extension;
    }
    uint8_t type = 0;
    uint32_t decoded = Decode(name, extension, end, &type, 1);
    // An empty extension leaves the type of a name without one.
    if (decoded > 0) result.typeCharacter = type;
    result.extensionLength += decoded;
  }
  memset(result.name, ' ', sizeof result.name);
  result.nameLength = Decode(name, from, dot, result.name, sizeof result.name);
  return result;
}

uint8_t TrdosBlockType(const TrdosName& name) {
  if (name.typeCharacter == 'B' && name.extensionLength == 1) return TapeHeader::kProgram;
  if (name.typeCharacter == 'C' && (name.extensionLength == 1 || name.extensionLength == 3)) return TapeHeader::kCode;
  return name.typeCharacter;
}

}  // namespace gostra
