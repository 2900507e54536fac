// Tape images come from anywhere: the parser and the naming must stay inside the
// image whatever its bytes, and what they derive must hold together. Input: one
// byte of options (numbering, hobeta extraction, naming base and gap), then the
// image, copied to a heap block of exactly its size so that a read past its end
// is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/naming.h"
#include "gostra_wcx/tape_naming.h"

using namespace gostra;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The sizes every entry reports, against the blocks they came from.
void CheckSizes(const TapeModel& model, const uint8_t* image, size_t size) {
  uint64_t packed = 0, end = 0;
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    const TapeEntry& e = *model.entries.At(i);
    Check(e.index == i && e.hasHeader != e.headerless);
    packed += e.packedSize;
    if (e.headerBlock) {
      Check(e.headerBlock >= image + e.headerPrefix && e.headerBlock + gostra::kHeaderBlockLength <= image + size);
      end = e.headerBlock - image + gostra::kHeaderBlockLength;
    }
    if (e.dataBlock) {
      Check(e.dataBlock >= image + e.dataPrefix && e.dataBlock < image + size);
      end = e.dataBlock - image + e.dataBlockLength;
      if (e.dataComplete) Check(end <= size);
    }
    uint32_t body = e.payloadLength() + e.trailerLength;
    if (e.inParvelForm)
      Check(e.unpackedSize == e.payloadLength());
    else if (e.writeHobetaHeader)
      Check(e.unpackedSize == trdos::HobetaHeader::kSize + body + e.hobetaPadding && (body + e.hobetaPadding) % 256 == 0);
    else
      Check(e.unpackedSize == body);
  }
  // The blocks of a TAP file follow each other from the start to the end; only
  // the last may run past it. (A TZX file has blocks between them.)
  if (model.form == TapeForm::Tap) Check(packed == end && end >= size);
}

void CheckNames(const TapeModel& model) {
  String name;
  for (uint32_t i = 0; i < model.entries.Count(); ++i) {
    const TapeEntry& e = *model.entries.At(i);
    // Every pattern that a text can give keeps names within the host's field.
    Check(entryName(model, e, true, name).ok());
    Check(name.Length() <= kMaxListedName && memchr(name.Data(), 0, name.Length()) == nullptr);
    const GostraConfig& config = model.config;
    if (e.inParvelForm || !e.hasHeader || e.writeHobetaHeader || config.numbering == kNumberingNone) continue;
    // A numbered TR-DOS name reads back to its header's name and type.
    uint8_t type = e.header()[gostra::TapeHeader::kBlockType];
    if (type == 'B' || type == 'C' || type == '$') continue;
    TrdosName back = parseTrdosName(name.Data(), name.Length(), config);
    Check(memcmp(back.name, e.header() + gostra::TapeHeader::kBlockName, 10) == 0);
    Check(TrdosBlockType(back) == type);
  }
}

void ListIn(bool parvel, uint8_t options, const uint8_t* image, size_t size) {
  TapeModel model;
  model.config = GostraDefaults();
  model.config.parvelCompatible = parvel;
  model.config.numbering = options % 3;
  model.config.extractHobeta = (options & 4) != 0;
  model.config.namingMode.decimal = (options & 8) != 0;
  model.config.namingMode.gapMode = 1 + (options >> 4) % 3;
  if (options & 0x80) {
    model.config.patternNumber = 2;
    Check(CompilePattern(model.config.pattern2, model.config.namingMode.compiledPattern));
  }
  model.dosTime = 0x58A36C2Du;
  if (parseImage(model, image, size).failed()) return;
  CheckSizes(model, image, size);
  if (checkNames(model).failed()) {
    Check(!parvel && model.config.numbering != kNumberingNone && model.entries.Count() > kMaxNumberedEntries);
    return;
  }
  CheckNames(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image(data + 1, data + size);
  const uint8_t* bytes = image.empty() ? nullptr : image.data();
  ListIn(false, data[0], bytes, image.size());
  ListIn(true, data[0], bytes, image.size());
  return 0;
}
