// Files shown by the viewer come from anywhere: recognition, the listing of
// programs and their variables, and screens must stay inside the file, end,
// and write text bounded by the file's size whatever its bytes. Input: one
// byte choosing the file's name (and whether its creation time carries the
// parameters of the next four bytes), then the file, copied to a heap block of
// exactly its size so that a read past its end is caught. The listing's text
// is then searched for a piece of itself.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "common/string.h"
#include "common/trdos_file.h"
#include "vidok_wlx/listing.h"
#include "vidok_wlx/recognise.h"
#include "vidok_wlx/screen.h"
#include "vidok_wlx/text_search.h"
#include "vidok_wlx/variables.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Every byte writes at most a keyword with its spaces, a code "\{255}" or an
// array row's label; notes and headings add a constant.
constexpr size_t kTextPerByte = 64;
constexpr size_t kTextOverhead = 1024;

void CheckBounded(String& text, size_t size) {
  Check(text.Length() <= size * kTextPerByte + kTextOverhead);
  const char* data = text.Data();
  for (uint32_t k = 0; k < text.Length(); ++k) {
    uint8_t c = static_cast<uint8_t>(data[k]);
    Check(c == '\n' || (c >= 0x20 && c < 0x7F));  // plain ASCII lines
  }
}

void Search(String& text, uint8_t how) {
  uint32_t n = text.Length();
  if (n == 0) return;
  uint32_t from = (how * 37u) % n, length = 1 + how % 7;
  if (length > n - from) length = n - from;
  vidok::SearchOptions options;
  options.matchCase = (how & 1) != 0;
  options.wholeWords = (how & 2) != 0;
  options.backwards = (how & 4) != 0;
  size_t at = 0;
  const char* data = text.Data();
  // The needle is a piece of the text: forwards from its own start it is found there or before.
  bool found = vidok::FindText(data, n, data + from, length, options.backwards ? n : 0, options, &at);
  if (!options.wholeWords) Check(found && at + length <= n);
  if (found) Check(at + length <= n);
}

const char* const kNames[] = {"file.bin", "GAME.B", "GAME.$B", "SCREEN.C", "pic.scr", "headerless01",
                              "GAME.0 0100 000A 0080 0000 FF 00", "SCR.3 1B00 4000 8000 0000 FF 00"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t options = data[0];
  ++data;
  --size;
  uint64_t creationTime = 0;
  if ((options & 0x10) != 0 && size >= 4) {
    creationTime = trdos::encodeStamp(GetU32(data));
    data += 4;
    size -= 4;
  }
  std::vector<uint8_t> file(data, data + size);  // exactly the file: ASan sees reads past it
  const uint8_t* bytes = file.data();

  const char* name = kNames[options & 7];
  vidok::Recognition what = vidok::Recognise(name, strlen(name), bytes, size, creationTime);
  if (what.kind == vidok::FileKind::Program) {
    Check(what.offset <= size && what.length <= size - what.offset);
    String text;
    Check(vidok::AppendProgramListing(text, what, bytes, size).ok());
    CheckBounded(text, size);
    Search(text, options);
  } else if (what.kind == vidok::FileKind::Screen) {
    Check(what.offset <= size && what.length <= size - what.offset);
    std::vector<uint8_t> indices(vidok::kPixelCount, 0xFF);
    Check(vidok::DecodeScreen(bytes + what.offset, what.length, indices.data()));
    for (uint8_t index : indices) Check(index < 16);
  }

  // The same bytes as a program of unknown length and as a variables area,
  // whatever recognition said.
  uint32_t length = size > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(size);
  String lines, variables;
  Check(vidok::AppendListing(lines, bytes, length, (options & 0x20) != 0 ? length / 2 : vidok::kLinesUntilVariables,
                             (options & 0x40) != 0 ? 10 : vidok::kNoAutostart)
            .ok());
  CheckBounded(lines, size);
  Check(vidok::AppendVariables(variables, bytes, length, 0).ok());
  CheckBounded(variables, size);
  vidok::ScanLines(bytes, length);
  vidok::ReadsAsVariables(bytes, length);
  return 0;
}
