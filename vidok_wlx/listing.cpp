/*
 * Turns the bytes of a BASIC program into text and, separately, measures how far such bytes read
 * as whole lines. AppendListing writes the autostart note, lets ListingWriter walk the lines, then
 * hands the bytes after them to AppendVariables with their position. ScanLines makes a similar
 * walk without output and gathers facts about the lines. Both walks check a line's header and its
 * claimed length before reading its text.
 */
#include "vidok_wlx/listing.h"

#include "vidok_wlx/basic_text.h"
#include "vidok_wlx/layout.h"
#include "vidok_wlx/variables.h"

namespace vidok {
namespace {

uint32_t LineNumber(const uint8_t* line) { return uint32_t{line[0]} << 8 | line[1]; }
uint32_t LineLength(const uint8_t* line) { return uint32_t{line[2]} | uint32_t{line[3]} << 8; }

constexpr uint8_t kFirstStatement = 0xCE;  // DEF FN; every statement token from it on

// Whether a line's text (without ENTER) begins with a statement keyword, after
// any spaces and colour codes with their operands.
bool StartsWithStatement(const uint8_t* text, uint32_t length) {
  uint32_t k = 0;
  // An operand may have any value, so it is skipped with its code and never tested as a keyword.
  // The skip can carry k past length when operands are cut off, which is why the return tests k
  // again.
  while (k < length && (text[k] == ' ' || (text[k] >= kFirstColourCode && text[k] <= kTabCode)))
    k += text[k] == ' ' ? 1 : text[k] >= kAtCode ? 3 : 2;
  return k < length && text[k] >= kFirstStatement;
}

// The first failure stays in status_ and turns every later write into a no-op, so callers can
// chain writes and check once at the end.
class ListingWriter {
 public:
  explicit ListingWriter(String& out) : out_(out) {}
  Status status() const { return status_; }

  void Text(const char* text) {
    if (status_.ok()) status_ = out_.Append(text);
  }
  void Char(char c) {
    if (status_.ok()) status_ = out_.AppendChar(c);
  }
  void Unsigned(uint32_t value, uint32_t width = 0) {
    // Ten digits hold the largest uint32_t, 4294967295. They are produced lowest first, so they
    // are written out backwards after the padding.
    char digits[10];
    uint32_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (uint32_t k = n; k < width; ++k) Char(' ');
    while (n > 0) Char(digits[--n]);
  }
  void LineText(const uint8_t* text, uint32_t length) {
    if (status_.ok()) status_ = AppendLineText(out_, text, length);
  }
  // Writes the lines; returns where the variables begin, or `length` past
  // the end when the lines stopped at damage.
  uint32_t Lines(const uint8_t* bytes, uint32_t length, uint32_t programLength);

 private:
  // The returned value is above any possible length, so AppendListing's `variables < length` test
  // fails and no variables follow a damage note.
  uint32_t Damaged() {
    Char('\n');
    return 0xFFFFFFFFu;
  }

  String& out_;
  Status status_;
};

uint32_t ListingWriter::Lines(const uint8_t* bytes, uint32_t length, uint32_t programLength) {
  bool untilVariables = programLength == kLinesUntilVariables;
  // A programLength beyond the buffer is cut to it, so the walk never reads past the bytes given.
  uint32_t limit = untilVariables || programLength > length ? length : programLength;
  uint32_t at = 0;
  while (at < limit && status_.ok()) {
    const uint8_t* line = bytes + at;
    if (line[0] >= BasicLine::kFirstNonLineByte) {
      // Only when the line area's size is unknown does such a byte end the lines normally; inside
      // a stated size it is damage.
      if (untilVariables) break;
      Text("# Damaged: byte ");
      Unsigned(line[0]);
      Text(" at byte ");
      Unsigned(at);
      Text(" starts no line");
      return Damaged();
    }
    uint32_t left = limit - at;
    if (left < BasicLine::kHeaderSize) {
      Text("# Damaged: ");
      Unsigned(left);
      Text(left == 1 ? " byte" : " bytes");
      Text(" at byte ");
      Unsigned(at);
      Text(" make no line");
      return Damaged();
    }
    uint32_t number = LineNumber(line), claimed = LineLength(line);
    const uint8_t* text = line + BasicLine::kText;
    uint32_t available = left - BasicLine::kHeaderSize;
    Unsigned(number, 4);
    Char(' ');
    // Comparing with what remains, rather than adding to `at`, cannot overflow. The text that is
    // there is still shown before the note.
    if (claimed > available) {
      LineText(text, available);
      Text("\n# Damaged: line ");
      Unsigned(number);
      Text(" claims ");
      Unsigned(claimed);
      Text(" bytes, ");
      Unsigned(available);
      Text(" remain");
      return Damaged();
    }
    // The zero test must come first, or claimed - 1 would wrap. The claimed length includes the
    // ENTER.
    if (claimed == 0 || text[claimed - 1] != BasicLine::kEnter) {
      LineText(text, claimed);
      Text("\n# Damaged: line ");
      Unsigned(number);
      Text(" does not end with ENTER");
      return Damaged();
    }
    LineText(text, claimed - 1);
    Char('\n');
    at += BasicLine::kHeaderSize + claimed;
  }
  return at;
}

}  // namespace

Status AppendListing(String& out, const uint8_t* bytes, uint32_t length, uint32_t programLength, int32_t autostart) {
  ListingWriter writer(out);
  if (autostart >= 0) {
    writer.Text("# Autostart: line ");
    writer.Unsigned(static_cast<uint32_t>(autostart));
    writer.Char('\n');
  }
  uint32_t variables = writer.Lines(bytes, length, programLength);
  Status status = writer.status();
  if (status.ok() && variables < length) status = AppendVariables(out, bytes + variables, length - variables, variables);
  return status;
}

LineScan ScanLines(const uint8_t* bytes, uint32_t length) {
  LineScan scan;
  uint32_t previous = 0;
  while (scan.end < length && bytes[scan.end] < BasicLine::kFirstNonLineByte) {
    const uint8_t* line = bytes + scan.end;
    uint32_t left = length - scan.end;
    // The header test must come first, since it keeps the subtraction from wrapping and the length
    // bytes within the buffer. On damage, scan.end stays at the start of the bad line.
    if (left < BasicLine::kHeaderSize || LineLength(line) > left - BasicLine::kHeaderSize ||
        LineLength(line) == 0 || line[BasicLine::kHeaderSize + LineLength(line) - 1] != BasicLine::kEnter) {
      scan.damaged = true;
      break;
    }
    uint32_t number = LineNumber(line);
    // The first line has no predecessor, so number 0 is accepted there; a repeated number counts
    // as unordered.
    if (scan.lines > 0 && number <= previous) scan.ordered = false;
    if (number > scan.largestNumber) scan.largestNumber = number;
    if (!StartsWithStatement(line + BasicLine::kText, LineLength(line) - 1)) scan.statementsFirst = false;
    previous = number;
    ++scan.lines;
    scan.end += BasicLine::kHeaderSize + LineLength(line);
  }
  return scan;
}

}  // namespace vidok
