#include "gostra_wcx/tape_naming.h"

#include <cstring>

#include "common/counting_set.h"
#include "common/naming.h"

using tape::TapeHeader;

const char kTooManyForNumbering[] =
    "This tape image contains more than 255 files.\n"
    "Such images are supported only if numbering mode is off.\n"
    "You have to switch file numbering mode off in Gostra settings\n"
    "to work with this image. Sorry :(";
const char kFilenameTooLong[] = "Filename too long";

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
constexpr uint32_t kMaxHeaderlessDigits = 10;

bool IsDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsUpperHexDigit(uint8_t c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F'); }
int UpperHexValue(uint8_t c) { return IsDecimalDigit(c) ? c - '0' : c - 'A' + 10; }
uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// A type character ends the name, where Windows would drop a space or a dot, so
// those are escaped there too.
bool NeedsEscape(uint8_t c) { return EscapeSet::Contains(c) || c >= 0x7F || c == '#'; }

Status AppendEscaped(String& out, uint8_t c, bool typeCharacter = false) {
  bool escape = NeedsEscape(c) || (typeCharacter && (c == ' ' || c == '.'));
  if (!escape) return out.AppendChar(static_cast<char>(c));
  const char text[3] = {'#', kHexDigits[c >> 4], kHexDigits[c & 15]};
  return out.Append(text, 3);
}

uint32_t DecimalDigits(uint64_t value) {
  uint32_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

constexpr uint32_t kEscapedSeparatorSize = 3 * (kSeparatorSize - 1);

// Windows opens a name as a device when its part before the first dot, without
// trailing spaces, is a device name: "NUL", "nul.bak" and "COM1 .x" alike. The
// listed name always goes on with its own extension, so only that part counts.
bool NamesDevice(const uint8_t* name, uint32_t count) {
  uint32_t base = 0;
  while (base < count && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  return IsWindowsDeviceName(name, base);
}

// The separator as names carry it: escaped like a name. `out` holds at least
// 3 * (kSeparatorSize - 1) bytes; returns the length.
uint32_t EscapedSeparator(const GostraConfig& config, char* out) {
  uint32_t length = 0;
  for (uint32_t k = 0; k < kSeparatorSize - 1 && config.separator[k] != 0; ++k) {
    uint8_t c = static_cast<uint8_t>(config.separator[k]);
    if (NeedsEscape(c)) {
      out[length++] = '#';
      out[length++] = kHexDigits[c >> 4];
      out[length++] = kHexDigits[c & 15];
    } else {
      out[length++] = static_cast<char>(c);
    }
  }
  return length;
}

Status AppendNumberPrefix(String& out, const TapeModel& model, const TapeEntry& entry) {
  const GostraConfig& config = model.config;
  if (config.numbering == kNumberingNone) return Status::Success();
  // checkNames refuses images that would need more.
  if (entry.index >= kMaxNumberedEntries) return Status::Message("Internal error GN39");
  bool hex = config.numbering == kNumberingHex;
  Status result = AppendNumber(out, entry.index, hex ? 2 : 3, !hex);
  char separator[kEscapedSeparatorSize];
  uint32_t length = EscapedSeparator(config, separator);
  if (result.ok()) result = out.Append(separator, length);
  return result;
}

uint8_t TypeCharacter(uint8_t blockType) {
  if (blockType == TapeHeader::kProgram) return 'B';
  if (blockType == TapeHeader::kCode) return 'C';
  return blockType;
}

Status AppendTrdosName(String& out, const TapeModel& model, const TapeEntry& entry) {
  Status result = AppendNumberPrefix(out, model, entry);
  if (result.failed()) return result;
  if (!entry.hasHeader) {
    result = out.Append("data");
    if (result.ok()) result = AppendNumber(out, entry.headerlessNumber, model.headerlessDigits, true);
    if (result.ok() && entry.writeHobetaHeader) result = out.Append(".$C");
    return result;
  }

  const uint8_t* header = entry.header();
  const uint8_t* name = header + TapeHeader::kBlockName;
  uint32_t count = TapeHeader::kBlockNameLength;
  while (count > 0 && name[count - 1] == ' ') --count;
  // A hobeta name has 8 characters; spaces inside them stay.
  if (entry.writeHobetaHeader && count > tape::HobetaHeader::kNameLength) count = tape::HobetaHeader::kNameLength;
  // Without a prefix the name could be a Windows device, which would swallow the
  // extracted bytes; its first three characters are then escaped.
  uint32_t escapeFirst = model.config.numbering == kNumberingNone && NamesDevice(name, count) ? 3 : 0;
  for (uint32_t k = 0; k < count && result.ok(); ++k) {
    if (k < escapeFirst) {
      const char text[3] = {'#', kHexDigits[name[k] >> 4], kHexDigits[name[k] & 15]};
      result = out.Append(text, 3);
    } else {
      result = AppendEscaped(out, name[k]);
    }
  }
  if (result.ok()) result = out.Append(entry.writeHobetaHeader ? ".$" : ".");
  if (result.ok()) result = AppendEscaped(out, TypeCharacter(header[TapeHeader::kBlockType]), true);
  return result;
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
  if (result.ok() && withSuffix && entry.duplicateCount != 0) {
    uint64_t number = uint64_t{entry.duplicateCount} + 1;
    result = out.AppendChar('[');
    if (result.ok()) result = AppendNumber(out, number, DecimalDigits(number), true);
    if (result.ok()) result = out.AppendChar(']');
  }
  if (result.failed()) return result;
  if (out.Length() > kMaxListedName) return Status::Message(kFilenameTooLong);
  return Status::Success();
}

Status checkNames(TapeModel& model) {
  const GostraConfig& config = model.config;
  if (!config.parvelCompatible && config.numbering != kNumberingNone &&
      model.entries.Count() > kMaxNumberedEntries)
    return Status::Message(kTooManyForNumbering);
  countDuplicates(model);
  return Status::Success();
}

void countDuplicates(TapeModel& model) {
  // Each name is looked up among the earlier ones in a hash table, so the count
  // takes time linear in the entries, not quadratic.
  CountingSet seen;
  String name;
  uint8_t key[kMaxListedName];
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    TapeEntry& entry = *model.entries.At(i);
    if (entryName(model, entry, false, name).failed()) return;
    uint32_t length = name.Length();
    const char* text = name.Data();
    for (uint32_t k = 0; k < length; ++k) key[k] = FoldCase(static_cast<uint8_t>(text[k]));
    uint32_t earlier = 0;
    if (seen.Add(0, key, length, &earlier).failed()) return;
    entry.duplicateCount = earlier;
  }
}

uint32_t skipNumberPrefix(const char* name, size_t length, const GostraConfig& config) {
  // Names carry the separator escaped, so that is the form to look for.
  char escaped[kEscapedSeparatorSize];
  uint32_t separator = EscapedSeparator(config, escaped);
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
    if (digits && memcmp(name + width, escaped, separator) == 0) return width + separator;
  }
  return 0;
}

bool isHeaderlessName(const char* name, size_t length, uint64_t creationTime, const GostraConfig& config) {
  if (IsWordAndNumber(name, 0, length, "headerless")) return true;
  if (creationTime != tape::kHeaderlessMarker) return false;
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

uint8_t trdosBlockType(const TrdosName& name) {
  if (name.typeCharacter == 'B' && name.extensionLength == 1) return TapeHeader::kProgram;
  if (name.typeCharacter == 'C' && (name.extensionLength == 1 || name.extensionLength == 3)) return TapeHeader::kCode;
  return name.typeCharacter;
}
