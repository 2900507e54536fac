#include "gostra_wcx/tzx_format.h"

#include <array>
#include <cstring>

#include "common/bytes.h"

namespace gostra::tzx {

namespace {

const uint8_t kSignature[kSignatureSize] = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};

struct Rule {
  uint8_t id;
  BodyRule body;  // fixed, at, width, factor
};

// The body lengths of the format's blocks, field by field.
constexpr Rule kRules[] = {
    {kStandardSpeedData, {4, 2, 2, 1}},    // pause, N, data[N]
    {kTurboSpeedData, {18, 15, 3, 1}},     // timings, used bits, pause, N (3 bytes), data[N]
    {kPureTone, {4, 0, 0, 0}},             // pulse length, pulse count
    {kPulseSequence, {1, 0, 1, 2}},        // N, N words
    {kPureData, {10, 7, 3, 1}},            // bit timings, used bits, pause, N (3 bytes), data[N]
    {kDirectRecording, {8, 5, 3, 1}},      // sample length, pause, used bits, N (3 bytes), samples[N]
    {kC64RomData, {4, 0, 4, 1}},           // block length, the rest
    {kC64TurboData, {4, 0, 4, 1}},         // block length, the rest
    {kCswRecording, {4, 0, 4, 1}},         // block length, the rest
    {kGeneralizedData, {4, 0, 4, 1}},      // block length, the rest
    {kPause, {2, 0, 0, 0}},                // duration
    {kGroupStart, {1, 0, 1, 1}},           // name length L, name[L]
    {kGroupEnd, {0, 0, 0, 0}},
    {kJump, {2, 0, 0, 0}},                 // relative block number
    {kLoopStart, {2, 0, 0, 0}},            // repetitions
    {kLoopEnd, {0, 0, 0, 0}},
    {kCallSequence, {2, 0, 2, 2}},         // N, N relative block numbers
    {kReturnFromSequence, {0, 0, 0, 0}},
    {kSelect, {2, 0, 2, 1}},               // length of the rest, the rest
    {kStopIf48K, {4, 0, 0, 0}},            // a length field that holds 0
    {kSignalLevel, {5, 0, 0, 0}},          // a length field that holds 1, the level
    {kTextDescription, {1, 0, 1, 1}},      // text length N, text[N]
    {kMessage, {2, 1, 1, 1}},              // seconds, text length N, text[N]
    {kArchiveInfo, {2, 0, 2, 1}},          // length of the rest, the rest
    {kHardwareType, {1, 0, 1, 3}},         // N, N entries of 3 bytes
    {kEmulationInfo, {8, 0, 0, 0}},        // flags and settings
    {kCustomInfo, {20, 16, 4, 1}},         // identification (16), L, info[L]
    {kSnapshot, {4, 1, 3, 1}},             // snapshot type, L (3 bytes), snapshot[L]
    {kGlue, {9, 0, 0, 0}},                 // "XTape!", 0x1A, version
};

// The same, by ID: a long run of small blocks looks up one rule per block.
struct Known {
  bool defined = false;
  BodyRule body;
};
constexpr std::array<Known, 256> ByIdentifier() {
  std::array<Known, 256> table{};
  for (const Rule& r : kRules) table[r.id] = Known{true, r.body};
  return table;
}
constexpr std::array<Known, 256> kById = ByIdentifier();

}  // namespace

bool FindBodyRule(uint8_t id, BodyRule* rule) {
  *rule = kById[id].body;
  return kById[id].defined;
}

bool CarriesTapeBlock(uint8_t id) { return id == kStandardSpeedData || id == kTurboSpeedData || id == kPureData; }

bool DependsOnPositions(uint8_t id) {
  return id == kJump || id == kLoopStart || id == kLoopEnd || id == kCallSequence || id == kSelect;
}

bool HasSignature(const uint8_t* bytes, uint64_t size) {
  return size >= kSignatureSize && memcmp(bytes, kSignature, kSignatureSize) == 0;
}

bool ReadBlock(const uint8_t* bytes, uint64_t size, uint64_t offset, BlockExtent* block) {
  BodyRule rule;
  if (!FindBodyRule(bytes[offset], &rule)) return false;
  uint64_t body = offset + 1;
  if (rule.fixed > size - body) return false;
  uint64_t number = 0;
  for (uint32_t k = rule.width; k-- > 0;) number = number << 8 | bytes[body + rule.at + k];
  uint64_t length = rule.fixed + rule.factor * number;  // at most 20 + 3 * (2^32 - 1)
  if (length > size - body) return false;
  block->id = bytes[offset];
  block->size = 1 + length;
  block->dataStart = CarriesTapeBlock(block->id) ? 1u + rule.fixed : 0;
  block->dataLength = CarriesTapeBlock(block->id) ? static_cast<uint32_t>(number) : 0;
  return true;
}

bool checkStructure(const uint8_t* bytes, uint64_t size) {
  if (!HasSignature(bytes, size) || size < kFileHeaderSize) return false;
  BlockExtent block;
  for (uint64_t offset = kFileHeaderSize; offset < size; offset += block.size)
    if (!ReadBlock(bytes, size, offset, &block)) return false;
  return true;
}

void BuildFileHeader(uint8_t* out10) {
  memcpy(out10, kSignature, kSignatureSize);
  out10[8] = kMajorVersion;
  out10[9] = kMinorVersion;
}

void BuildStandardPrefix(uint8_t* out3) {
  out3[0] = kStandardSpeedData;
  PutU16(out3 + 1, kWrittenPause);
}

}  // namespace gostra::tzx
