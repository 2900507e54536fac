#include "vidok_wlx/basic_text.h"

#include "vidok_wlx/layout.h"
#include "vidok_wlx/tokens.h"

namespace vidok {
namespace {

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Operand bytes that follow a control code: INK..OVER one, AT and TAB two.
uint32_t OperandCount(uint8_t code) {
  if (code >= kFirstColourCode && code < kAtCode) return 1;
  if (code == kAtCode || code == kTabCode) return 2;
  return 0;
}

// The two-character drawings of block graphics 0x80..0x8F: left column, then
// right; "'" the upper quarter, "." the lower, ":" both.
const char kBlockDrawings[16][3] = {"  ", " '", "' ", "''", " .", " :", "'.", "':",
                                    ". ", ".'", ": ", ":'", "..", ".:", ":.", "::"};

// The words zmakebas reads as keywords in program text, lower case, by
// length: every keyword's letters (with "$" where it ends so), the spellings
// "goto", "gosub", "deffn", "randomise", the 128K's "spectrum" and "play",
// and "go", "def", "open" and "close", which begin keywords of two words.
class KeywordWords {
 public:
  static constexpr uint32_t kLongest = 9;

  KeywordWords() {
    static const char* const kOtherSpellings[] = {"goto", "gosub", "deffn", "randomise", "spectrum", "play",
                                                  "go",   "def",   "open",  "close"};
    for (const char* word : kOtherSpellings) Add(word, false);
    for (uint32_t token = kFirstToken; token <= 0xFF; ++token) {
      const char* keyword = KeywordOf(static_cast<uint8_t>(token));
      uint32_t letters = 0;
      while (IsLetter(static_cast<uint8_t>(keyword[letters]))) ++letters;
      bool dollar = keyword[letters] == '$' && keyword[letters + 1] == 0;
      if (keyword[letters] == 0 || dollar) Add(keyword, dollar);
    }
  }

  bool Holds(const uint8_t* run, uint32_t length, bool dollarFollows) const {
    if (length == 0 || length > kLongest) return false;
    for (uint32_t k = 0; k < count_[length]; ++k) {
      const Word& word = words_[length][k];
      if (word.dollar && !dollarFollows) continue;
      uint32_t i = 0;
      while (i < length && Lower(run[i]) == static_cast<uint8_t>(word.text[i])) ++i;
      if (i == length) return true;
    }
    return false;
  }

 private:
  struct Word {
    char text[kLongest];
    bool dollar;
  };
  static constexpr uint32_t kPerLength = 32;

  void Add(const char* word, bool dollar) {
    uint32_t length = 0;
    while (IsLetter(static_cast<uint8_t>(word[length]))) ++length;
    if (length == 0 || length > kLongest || count_[length] == kPerLength) return;
    Word& w = words_[length][count_[length]++];
    for (uint32_t k = 0; k < length; ++k) w.text[k] = static_cast<char>(Lower(static_cast<uint8_t>(word[k])));
    w.dollar = dollar;
  }

  Word words_[kLongest + 1][kPerLength] = {};
  uint32_t count_[kLongest + 1] = {};
};

// Whether zmakebas would read a run of letters in program text (not inside a
// string) as a keyword: one of KeywordWords with no letter beside it ("val"
// before "$" is VAL), or a run holding "rem", since the first "rem" anywhere
// in the line decides where a REM begins.
bool ReadAsKeyword(const uint8_t* run, uint32_t length, bool dollarFollows) {
  static const KeywordWords words;
  for (uint32_t k = 0; k + 3 <= length; ++k)
    if (Lower(run[k]) == 'r' && Lower(run[k + 1]) == 'e' && Lower(run[k + 2]) == 'm') return true;
  return words.Holds(run, length, dollarFollows);
}

// How many characters strtod would take as a decimal number from text that
// zmakebas sees as one; 0 for what it would read otherwise (hexadecimal "0x").
uint32_t DecimalSpan(const uint8_t* t, uint32_t n) {
  uint32_t i = 0;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) return 0;
  uint32_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    uint32_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < n && IsDigit(t[j])) {
      while (j < n && IsDigit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

enum class Context { Code, String, Rem };

constexpr uint8_t kLastBareFunction = 0xA7;  // RND, INKEY$, PI: listed without a space after

class LineWriter {
 public:
  LineWriter(String& out, const uint8_t* text, uint32_t length) : out_(out), t_(text), n_(length) {}

  Status Write(Context start);

 private:
  // Characters gather in a buffer that goes to the string in pieces.
  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
    last_ = c;
  }
  void Flush() {
    if (status_.ok() && used_ > 0) status_ = out_.Append(buffer_, used_);
    used_ = 0;
  }
  void PutText(const char* text) {
    for (; *text != 0; ++text) Put(*text);
  }
  void PutCode(uint8_t byte) {
    char digits[4];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + byte % 10);
      byte /= 10;
    } while (byte != 0);
    Put('\\');
    Put('{');
    while (n > 0) Put(digits[--n]);
    Put('}');
  }
  // Before anything written in program text: the space a keyword left
  // pending, or one that keeps "<" ">" "=" written apart from being read as
  // one of the tokens <=, >=, <>.
  void BeginCode(char first) {
    uint8_t c = static_cast<uint8_t>(first);
    if (pendingSpace_ && (!weakSpace_ || IsLetter(c) || IsDigit(c) || c == '.')) {
      Put(' ');
      pendingSpace_ = false;
    } else if ((last_ == '<' && (first == '>' || first == '=')) || (last_ == '>' && first == '=')) {
      Put(' ');
    }
    pendingSpace_ = false;
  }
  uint32_t ControlCode(uint32_t i);
  void TextByte(uint32_t i);
  uint32_t CodeByte(uint32_t i);
  uint32_t Keyword(uint32_t i);
  uint32_t Letters(uint32_t i);
  uint32_t NumberOrDigit(uint32_t i);

  String& out_;
  const uint8_t* t_;
  uint32_t n_;
  Status status_;
  Context context_ = Context::Code;
  char last_ = ' ';
  char buffer_[256];
  uint32_t used_ = 0;
  bool pendingSpace_ = false;
  bool weakSpace_ = false;  // after RND, INKEY$ and PI only before a name or number
};

Status LineWriter::Write(Context start) {
  context_ = start;
  for (uint32_t i = 0; i < n_ && status_.ok();) {
    uint8_t b = t_[i];
    if (context_ == Context::Code) {
      i = CodeByte(i);
    } else if (b < 0x20) {
      i = ControlCode(i);
    } else {
      if (b == '"' && context_ == Context::String) context_ = Context::Code;
      TextByte(i);
      ++i;
    }
  }
  Flush();
  return status_;
}

// A control code and its operand bytes, all written as codes.
uint32_t LineWriter::ControlCode(uint32_t i) {
  uint32_t operands = OperandCount(t_[i]);
  if (operands > n_ - i - 1) operands = n_ - i - 1;
  for (uint32_t k = 0; k <= operands; ++k) PutCode(t_[i + k]);
  return i + operands + 1;
}

// A byte inside a string or REM (control codes apart).
void LineWriter::TextByte(uint32_t i) {
  uint8_t b = t_[i];
  if (b == '\\') {
    if (i + 1 == n_) {
      PutCode(b);
    } else {
      Put('\\');
      Put('\\');
    }
  } else if (b < kCopyright) {
    Put(static_cast<char>(b));
  } else if (b == kCopyright) {
    PutText("\\*");
  } else if (b < kFirstUdg) {
    Put('\\');
    PutText(kBlockDrawings[b - kFirstBlockGraphic]);
  } else if (b <= kLastUdg) {
    Put('\\');
    Put(static_cast<char>('a' + (b - kFirstUdg)));
  } else {
    PutCode(b);
  }
}

uint32_t LineWriter::CodeByte(uint32_t i) {
  uint8_t b = t_[i];
  if (b == BasicLine::kNumberMark && n_ - i > BasicLine::kNumberSize) return i + 1 + BasicLine::kNumberSize;
  if (b < 0x20) {
    BeginCode('\\');
    return ControlCode(i);
  }
  if (b >= kFirstToken) return Keyword(i);
  if (IsLetter(b)) return Letters(i);
  if (IsDigit(b) || b == '.' || b == '+' || b == '-') return NumberOrDigit(i);
  if (b == '"') {
    BeginCode('"');
    Put('"');
    context_ = Context::String;
    return i + 1;
  }
  BeginCode(b < kCopyright && b != ' ' ? static_cast<char>(b) : '\\');
  if (b == ' ' || b >= kCopyright || (b == '\\' && i + 1 == n_)) {
    PutCode(b);
  } else if (b == '\\') {
    PutText("\\\\");
  } else {
    Put(static_cast<char>(b));
  }
  return i + 1;
}

uint32_t LineWriter::Keyword(uint32_t i) {
  uint8_t token = t_[i];
  const char* keyword = KeywordOf(token);
  if (IsSymbolKeyword(token)) {
    BeginCode(keyword[0]);
    PutText(keyword);
    return i + 1;
  }
  // Statements and the operators from OR on stand apart; functions follow
  // what is before them unless a name or number would run into them.
  bool statement = token >= 0xC5;
  bool touching = IsLetter(static_cast<uint8_t>(last_)) || IsDigit(static_cast<uint8_t>(last_)) || last_ == '$';
  if (pendingSpace_ || (last_ != ' ' && (statement || touching))) Put(' ');
  pendingSpace_ = false;
  PutText(keyword);
  if (token == kTokenRem) {
    context_ = Context::Rem;
    // zmakebas takes exactly one space after REM as part of it.
    if (i + 1 < n_) Put(' ');
  } else {
    pendingSpace_ = true;
    weakSpace_ = token <= kLastBareFunction;
  }
  return i + 1;
}

uint32_t LineWriter::Letters(uint32_t i) {
  uint32_t end = i;
  while (end < n_ && IsLetter(t_[end])) ++end;
  bool dollarFollows = end < n_ && t_[end] == '$';
  // Letters are written as codes from the front until the rest is no
  // keyword: at least up to the "r" of the last "rem" in the run.
  uint32_t plain = i;
  for (uint32_t k = i; k + 3 <= end; ++k)
    if (Lower(t_[k]) == 'r' && Lower(t_[k + 1]) == 'e' && Lower(t_[k + 2]) == 'm') plain = k + 1;
  while (plain < end && ReadAsKeyword(t_ + plain, end - plain, dollarFollows)) ++plain;
  BeginCode(plain > i ? '\\' : static_cast<char>(t_[i]));
  for (uint32_t k = i; k < plain; ++k) PutCode(t_[k]);
  for (uint32_t k = plain; k < end; ++k) Put(static_cast<char>(t_[k]));
  return end;
}

// zmakebas reads a number wherever no letter is before a digit (or a sign or
// point before one) and gives it a hidden number of its own: written as
// digits only where the program has a hidden number right after exactly what
// strtod would take; any other such character is written as a code.
uint32_t LineWriter::NumberOrDigit(uint32_t i) {
  uint8_t b = t_[i];
  uint8_t next = i + 1 < n_ ? t_[i + 1] : 0, after = i + 2 < n_ ? t_[i + 2] : 0;
  bool signOrPoint = b == '-' || b == '+' || b == '.';
  BeginCode(static_cast<char>(b));
  bool starts = !IsLetter(static_cast<uint8_t>(last_)) &&
                (IsDigit(b) || (signOrPoint && IsDigit(next)) ||
                 ((b == '-' || b == '+') && next == '.' && IsDigit(after)));
  if (!starts) {
    Put(static_cast<char>(b));
    return i + 1;
  }
  uint32_t span = DecimalSpan(t_ + i, n_ - i);
  uint32_t mark = i + span;
  bool hidden = span > 0 && n_ - mark > BasicLine::kNumberSize && t_[mark] == BasicLine::kNumberMark;
  if (hidden && mark + 1 + BasicLine::kNumberSize < n_) {
    // The character after the hidden number must not carry strtod on.
    uint8_t following = t_[mark + 1 + BasicLine::kNumberSize];
    if (IsDigit(following) || following == '.' || following == 'e' || following == 'E') hidden = false;
  }
  if (!hidden) {
    // Every character of it would start a number of its own: all as codes.
    uint32_t stop = span > 0 ? mark : i + 1;
    for (uint32_t k = i; k < stop; ++k) PutCode(t_[k]);
    return stop;
  }
  for (uint32_t k = i; k < mark; ++k) Put(static_cast<char>(t_[k]));
  return mark;
}

}  // namespace

Status AppendLineText(String& out, const uint8_t* text, uint32_t length) {
  LineWriter writer(out, text, length);
  return writer.Write(Context::Code);
}

Status AppendStringText(String& out, const uint8_t* text, uint32_t length) {
  LineWriter writer(out, text, length);
  return writer.Write(Context::Rem);
}

}  // namespace vidok
