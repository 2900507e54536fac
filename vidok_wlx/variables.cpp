/*
 * Walks a variables area one variable at a time, either to write it as text or only to check it.
 * Measure does the bounds checking for both: it returns a variable's whole size or the problem
 * with it, and the code that formats a variable relies on that and reads without further checks.
 * VariableWriter keeps the first failure in status_, after which its output helpers do nothing, so
 * calls can follow one another without a test after each.
 */
#include "vidok_wlx/variables.h"

#include "common/bytes.h"
#include "vidok_wlx/basic_text.h"
#include "vidok_wlx/layout.h"
#include "vidok_wlx/number.h"

namespace vidok {
namespace {

constexpr uint32_t kTextPerLine = 64;     // string characters on one line
constexpr uint32_t kNumbersPerLine = 10;  // array elements on one line
constexpr uint32_t kMaxNameLength = 255;  // characters of a long name read
constexpr uint32_t kMaxSubscriptsShown = 4;  // in an array row's label

// Digits come out units first and are appended in reverse; the do loop makes 0 print as "0", and
// ten places hold the largest 32-bit value.
Status AppendUnsigned(String& out, uint32_t value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Status status;
  while (n > 0 && status.ok()) status = out.AppendChar(digits[--n]);
  return status;
}

// The size of the variable at b[0] with `left` bytes from it, or the problem
// that makes it unreadable (cut short, no variable).
struct Extent {
  // Means something only while `problem` is null.
  uint32_t size = 0;
  const char* problem = nullptr;
};

Extent Problem(const char* what) {
  Extent e;
  e.problem = what;
  return e;
}
Extent Size(uint32_t size) {
  Extent e;
  e.size = size;
  return e;
}

// Needs at least one byte, as b[0] is read at once; both callers loop only while bytes remain. A
// size returned is never 0 and never more than `left`, so the walk moves forward and stays inside
// the area.
Extent Measure(const uint8_t* b, uint32_t left) {
  switch (b[0] & Variable::kKindMask) {
    case Variable::kNumber:
      return left < 1 + kNumberSize ? Problem("a number cut short") : Size(1 + kNumberSize);
    case Variable::kString: {
      // The test for three bytes comes first: it lets the length be read and keeps left - 3 from
      // wrapping.
      if (left < 3 || left - 3 < GetU16(b + 1)) return Problem("a string cut short");
      return Size(3 + GetU16(b + 1));
    }
    case Variable::kLongNumber: {
      uint32_t end = 1;
      while (end < left && end <= kMaxNameLength && (b[end] & Variable::kLastOfName) == 0) ++end;
      // `end` is now the index of the name's last byte, the one with the flag; the number follows
      // it.
      if (end >= left || end > kMaxNameLength) return Problem("a name without end");
      if (left - end - 1 < kNumberSize) return Problem("a number cut short");
      return Size(end + 1 + kNumberSize);
    }
    case Variable::kNumberArray:
    case Variable::kCharArray: {
      if (left < 4) return Problem("an array cut short");
      // Counts what follows these three bytes: the dimension count, two bytes per dimension, and
      // the elements.
      uint32_t length = GetU16(b + 1);
      if (left - 3 < length) return Problem("an array cut short");
      uint32_t dimensions = b[3];
      if (dimensions == 0 || length < 1 + 2 * dimensions) return Problem("an array without dimensions");
      uint64_t elements = 1;
      // Stopping once the product passes `length` keeps it from overflowing however many
      // dimensions there are; such a product fails the size check below.
      for (uint32_t d = 0; d < dimensions && elements <= length; ++d) elements *= GetU16(b + 4 + 2 * d);
      uint32_t width = (b[0] & Variable::kKindMask) == Variable::kNumberArray ? kNumberSize : 1;
      // A character array of 3 by 4 needs a length of at least 1 + 4 + 12 = 17. A greater length
      // is accepted, and the surplus is stepped over with the array.
      if (elements * width > length - 1 - 2 * dimensions) return Problem("array elements cut short");
      return Size(3 + length);
    }
    case Variable::kForLoop:
      return left < Variable::kForSize ? Problem("a FOR variable cut short") : Size(Variable::kForSize);
    default:
      return Problem("a byte that starts no variable");
  }
}

class VariableWriter {
 public:
  VariableWriter(String& out, const uint8_t* bytes, uint32_t length, uint32_t base)
      : out_(out), b_(bytes), n_(length), base_(base) {}
  Status Write();

 private:
  void Text(const char* text) {
    if (status_.ok()) status_ = out_.Append(text);
  }
  void Char(char c) {
    if (status_.ok()) status_ = out_.AppendChar(c);
  }
  void Unsigned(uint32_t value) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Char(digits[--n]);
  }
  void Number(const uint8_t* five) {
    if (status_.ok()) status_ = AppendNumber(out_, five);
  }
  void Quoted(const uint8_t* text, uint32_t count) {
    Char('"');
    if (status_.ok()) status_ = AppendStringText(out_, text, count);
    Char('"');
  }
  // The masked letter counts from 1, so 3 is "c"; a value outside 1..26 is shown as "?".
  void Name(uint8_t first) {
    uint8_t letter = first & Variable::kLetterMask;
    Char(letter >= 1 && letter <= 26 ? static_cast<char>('a' + letter - 1) : '?');
  }
  // A string's characters over as many lines as they need, each "prefix
  // (a TO b) = ..." when there are more than fit one line.
  void Chunks(const char* indent, uint8_t first, const char* subscript, const uint8_t* text, uint32_t count);
  // Returns false so that One can pass it straight on and Write stops: without a size there is no
  // telling where the next variable starts.
  bool Note(const char* what, uint32_t at) {
    Text("# Damaged: ");
    Text(what);
    Text(" at byte ");
    Unsigned(base_ + at);
    Char('\n');
    return false;
  }
  bool One(uint32_t& at);
  void LongNumber(uint32_t at, uint32_t size);
  void Array(const uint8_t* a);
  void ForLoop(const uint8_t* f);

  String& out_;
  const uint8_t* b_;
  uint32_t n_;
  uint32_t base_;
  Status status_;
};

Status VariableWriter::Write() {
  Text("# Variables:\n");
  for (uint32_t at = 0; at < n_ && status_.ok();) {
    if (b_[at] == Variable::kEndMark) break;
    if (!One(at)) break;
  }
  return status_;
}

// 150 characters become (1 TO 64), (65 TO 128) and (129 TO 150); up to 64 take one line without a
// range. The loop runs at least once, so an empty string still gets its line.
void VariableWriter::Chunks(const char* indent, uint8_t first, const char* subscript, const uint8_t* text,
                            uint32_t count) {
  uint32_t from = 0;
  do {
    uint32_t part = count - from < kTextPerLine ? count - from : kTextPerLine;
    Text(indent);
    Name(first);
    Char('$');
    Text(subscript);
    if (count > kTextPerLine) {
      Char('(');
      Unsigned(from + 1);
      Text(" TO ");
      Unsigned(from + part);
      Char(')');
    }
    Text(" = ");
    Quoted(text + from, part);
    Char('\n');
    from += part;
  } while (from < count && status_.ok());
}

// Moves `at` past the variable only when it was measured whole.
bool VariableWriter::One(uint32_t& at) {
  Extent extent = Measure(b_ + at, n_ - at);
  if (extent.problem != nullptr) return Note(extent.problem, at);
  uint8_t first = b_[at];
  switch (first & Variable::kKindMask) {
    case Variable::kNumber:
      Text("# ");
      Name(first);
      Text(" = ");
      Number(b_ + at + 1);
      Char('\n');
      break;
    case Variable::kString:
      Chunks("# ", first, "", b_ + at + 3, GetU16(b_ + at + 1));
      break;
    case Variable::kLongNumber:
      LongNumber(at, extent.size);
      break;
    case Variable::kForLoop:
      ForLoop(b_ + at);
      break;
    // Measure has already turned away unknown kinds, so only the two array kinds get here.
    default:
      Array(b_ + at);
      break;
  }
  at += extent.size;
  return true;
}

void VariableWriter::LongNumber(uint32_t at, uint32_t size) {
  uint32_t value = at + size - kNumberSize;
  Text("# ");
  Name(b_[at]);
  for (uint32_t k = at + 1; k < value; ++k) {
    // Drops the top bit, then replaces control codes, which could break the line, and the
    // backslash.
    uint8_t c = b_[k] & 0x7F;
    Char(c >= 0x20 && c < 0x7F && c != '\\' ? static_cast<char>(c) : '?');
  }
  Text(" = ");
  Number(b_ + value);
  Char('\n');
}

// Expects an array that Measure accepted: at least one dimension, so `dimensions - 1` cannot wrap,
// and all elements present.
void VariableWriter::Array(const uint8_t* a) {
  uint8_t first = a[0];
  bool numbers = (first & Variable::kKindMask) == Variable::kNumberArray;
  uint32_t dimensions = a[3];
  const uint8_t* sizes = a + 4;
  uint64_t elements = 1;
  for (uint32_t d = 0; d < dimensions; ++d) elements *= GetU16(sizes + 2 * d);  // measured: fits the array
  uint32_t width = numbers ? kNumberSize : 1;
  const uint8_t* data = sizes + 2 * dimensions;

  Text("# DIM ");
  Name(first);
  if (!numbers) Char('$');
  Char('(');
  for (uint32_t d = 0; d < dimensions; ++d) {
    if (d > 0) Char(',');
    Unsigned(GetU16(sizes + 2 * d));
  }
  Text(")\n");
  // Row by row of the last subscript; the subscripts before it count up as
  // the elements lie, the last varying fastest.
  uint32_t rowLength = GetU16(sizes + 2 * (dimensions - 1));
  // A last dimension of 0 must not be divided by; such an array shows its DIM line alone.
  uint64_t rows = rowLength == 0 ? 0 : elements / rowLength;
  // The dimension count is one byte, so 256 entries are enough.
  uint16_t index[256];
  for (uint32_t d = 0; d < dimensions; ++d) index[d] = 1;
  for (uint64_t row = 0; row < rows && status_.ok(); ++row) {
    // The subscripts before the last: written out for up to four of them,
    // else the row's number, so that a line's label stays short.
    String label;
    Status made;
    // Five dimensions still get their four leading subscripts; from six on the label is "row 1",
    // "row 2" and so on.
    if (dimensions > 1 + kMaxSubscriptsShown) {
      made = label.Append("row ");
      if (made.ok()) made = AppendUnsigned(label, static_cast<uint32_t>(row + 1));
    }
    for (uint32_t d = 0; d + 1 < dimensions && dimensions <= 1 + kMaxSubscriptsShown && made.ok(); ++d) {
      if (d > 0) made = label.AppendChar(',');
      if (made.ok()) made = AppendUnsigned(label, index[d]);
    }
    if (made.failed()) {
      status_ = made;
      break;
    }
    const uint8_t* rowData = data + row * rowLength * width;
    if (!numbers) {
      String subscript;
      // With one dimension the subscript stays empty and the array reads like a plain string;
      // otherwise row 2 of a two-dimensional one starts "a$(2) = ".
      if (dimensions > 1) {
        made = subscript.AppendChar('(');
        if (made.ok()) made = subscript.Append(label.CStr());
        if (made.ok()) made = subscript.AppendChar(')');
        if (made.failed()) {
          status_ = made;
          break;
        }
      }
      Chunks("#   ", first, subscript.CStr(), rowData, rowLength);
    } else {
      for (uint32_t from = 0; from < rowLength && status_.ok(); from += kNumbersPerLine) {
        uint32_t part = rowLength - from < kNumbersPerLine ? rowLength - from : kNumbersPerLine;
        Text("#   ");
        Name(first);
        Char('(');
        if (dimensions > 1) {
          Text(label.CStr());
          Text(dimensions > 1 + kMaxSubscriptsShown ? ": " : ",");
        }
        Unsigned(from + 1);
        if (part > 1) {
          Text(" TO ");
          Unsigned(from + part);
        }
        Text(") = ");
        for (uint32_t k = 0; k < part; ++k) {
          if (k > 0) Text(", ");
          Number(rowData + (from + k) * kNumberSize);
        }
        Char('\n');
      }
    }
    // Counts up like an odometer from the last but one subscript: in a 2 by 3 by 4 array, 1,3 runs
    // over to 2,1. With one dimension the loop does not run.
    for (uint32_t d = dimensions - 1; d-- > 0;) {
      if (++index[d] <= GetU16(sizes + 2 * d)) break;
      index[d] = 1;
    }
  }
}

// After the letter lie value, limit and step as three numbers, then the line in two bytes and the
// statement in one.
void VariableWriter::ForLoop(const uint8_t* f) {
  const uint8_t* v = f + 1;
  Text("# FOR ");
  Name(f[0]);
  Text(" = ");
  Number(v);
  Text(" TO ");
  Number(v + kNumberSize);
  Text(" STEP ");
  Number(v + 2 * kNumberSize);
  Text(": loops to line ");
  Unsigned(GetU16(v + 3 * kNumberSize));
  Text(" statement ");
  Unsigned(v[3 * kNumberSize + 2]);
  Char('\n');
}

}  // namespace

Status AppendVariables(String& out, const uint8_t* bytes, uint32_t length, uint32_t base) {
  VariableWriter writer(out, bytes, length, base);
  return writer.Write();
}

// An empty area passes. As the check is the same Measure, an area accepted here is written by
// AppendVariables without a damage note.
bool ReadsAsVariables(const uint8_t* bytes, uint32_t length) {
  uint32_t at = 0;
  while (at < length) {
    if (bytes[at] == Variable::kEndMark) return at + 1 == length;
    Extent extent = Measure(bytes + at, length - at);
    if (extent.problem != nullptr) return false;
    at += extent.size;
  }
  return true;
}

}  // namespace vidok
