#include "gostra_wcx/tape_model.h"

#include <cstring>

#include "common/bytes.h"
#include "common/heap.h"
#include "bsdos/layout.h"

using namespace tape;

TapeEntries::~TapeEntries() {
  for (uint32_t i = 0; i < list_.Count(); ++i) {
    Delete(list_.At(i));
  }
}

Status TapeEntries::Append(TapeEntry** added) {
  if (list_.Count() >= kMaxTapeEntries) return Status::Message("Too many files in TAP image.");
  TapeEntry* entry = New<TapeEntry>();
  if (entry == nullptr) return Status::OutOfMemory();
  Status stored = list_.Add(entry);
  if (stored.failed()) {
    Delete(entry);
    return stored;
  }
  *added = entry;
  return Status::Success();
}

namespace {

uint32_t DecimalDigits(uint32_t value) {
  uint32_t digits = 0;
  for (; value != 0; value /= 10) ++digits;
  return digits;
}

Status ReadBlocks(TapeModel& model, const uint8_t* bytes, uint64_t size) {
  TapeEntry* pending = nullptr;  // a header still waiting for its data block
  uint64_t offset = 0;
  while (offset < size) {
    if (offset + 3 > size) return Status::Code(E_BAD_ARCHIVE);
    uint32_t length = GetU16(bytes + offset);
    if (length == 0) return Status::Code(E_BAD_ARCHIVE);
    const uint8_t* flag = bytes + offset + 2;
    if (*flag == kHeaderFlag && length == kHeaderBlockLength) {
      if (offset + kHeaderBlockSize > size) return Status::Code(E_BAD_ARCHIVE);
      uint8_t sum = 0;
      for (uint32_t i = 0; i < kHeaderBlockLength; ++i) sum ^= flag[i];
      if (sum != 0) return Status::Code(E_BAD_DATA);
      Status added = model.entries.Append(&pending);
      if (added.failed()) return added;
      pending->headerBlock = flag;
    } else {
      TapeEntry* entry = pending;
      if (entry == nullptr) {
        Status added = model.entries.Append(&entry);
        if (added.failed()) return added;
      }
      pending = nullptr;
      entry->dataBlock = flag;
      entry->dataBlockLength = length;
      // A last block that runs past the end stays listed; extracting it fails.
      entry->dataComplete = length >= 2 && offset + 2 + length <= size;
    }
    offset += uint64_t{length} + 2;
  }
  return Status::Success();
}

void FillBsdosEntry(TapeEntry& entry, uint32_t dosTime, uint32_t payload) {
  using bsdos::FileEntry;
  uint8_t* e = entry.bsdosEntry;
  e[FileEntry::kStatus] = entry.dataBlock ? 0xB0 : 0x90;
  PutU32(e + FileEntry::kDateTime, dosTime);
  memcpy(e + FileEntry::kFileType, entry.header(), TapeHeader::kSize);
  PutU16(e + FileEntry::kBody, 0);
  PutU32(e + FileEntry::kDataLength, payload);
  e[FileEntry::kFlag] = entry.dataBlock ? entry.dataBlock[0] : 0xFF;
}

void FillHobetaHeader(TapeEntry& entry, const TapeModel& model, uint32_t payload) {
  uint8_t* h = entry.hobetaHeader;
  if (entry.hasHeader) {
    const uint8_t* header = entry.header();
    memcpy(h + HobetaHeader::kName, header + TapeHeader::kBlockName, HobetaHeader::kNameLength);
    uint8_t type = header[TapeHeader::kBlockType];
    h[HobetaHeader::kType] = type == TapeHeader::kProgram ? 'B' : type == TapeHeader::kCode ? 'C' : type;
    PutU16(h + HobetaHeader::kStart, static_cast<uint16_t>(entry.trdosParams));
    PutU16(h + HobetaHeader::kLength, static_cast<uint16_t>(entry.trdosParams >> 16));
  } else {
    // "data" and the number in at most four digits (the last ones of a longer number).
    uint32_t digits = model.headerlessDigits < 4 ? model.headerlessDigits : 4;
    memset(h, ' ', HobetaHeader::kNameLength);
    memcpy(h, "data", 4);
    uint32_t number = entry.headerlessNumber;
    for (uint32_t i = digits; i > 0; --i, number /= 10) h[4 + i - 1] = static_cast<uint8_t>('0' + number % 10);
    h[HobetaHeader::kType] = 'C';
    PutU16(h + HobetaHeader::kStart, 0);
    PutU16(h + HobetaHeader::kLength, static_cast<uint16_t>(payload));
  }
  uint32_t body = payload + entry.trailerLength;
  PutU16(h + HobetaHeader::kPaddedLength, static_cast<uint16_t>((body + 255) & ~255u));
  PutU16(h + HobetaHeader::kChecksum, hobetaChecksum(h));
  entry.fitsHobeta = body <= HobetaHeader::kMaxPayload;
}

void DeriveEntry(TapeEntry& entry, const TapeModel& model) {
  uint32_t payload = entry.payloadLength();
  uint16_t autostart = 0;
  if (entry.headerBlock) {
    const uint8_t* h = entry.header();
    uint16_t blockLength = GetU16(h + TapeHeader::kBlockLength);
    uint16_t param1 = GetU16(h + TapeHeader::kParam1);
    uint16_t param2 = GetU16(h + TapeHeader::kParam2);
    if (h[TapeHeader::kBlockType] == TapeHeader::kProgram) {
      entry.trdosParams = blockLength | (uint32_t{param2} << 16);
      autostart = param1 < TapeHeader::kNoAutostart ? param1 : 0;
    } else {
      entry.trdosParams = param1 | (uint32_t{blockLength} << 16);
    }
    entry.hasHeader = true;
  } else {
    entry.headerless = true;
    entry.trdosParams = 0;
  }

  if (model.config.parvelCompatible) {
    entry.inParvelForm = true;
    if (entry.hasHeader) FillBsdosEntry(entry, model.dosTime, payload);
    entry.unpackedSize = payload;
  } else {
    if (entry.hasHeader && entry.header()[TapeHeader::kBlockType] == TapeHeader::kProgram &&
        payload == GetU16(entry.header() + TapeHeader::kBlockLength)) {
      entry.trailerLength = kTrailerSize;
      entry.trailer[0] = kTrailerMark0;
      entry.trailer[1] = kTrailerMark1;
      PutU16(entry.trailer + 2, autostart);
    }
    FillHobetaHeader(entry, model, payload);
    uint32_t body = payload + entry.trailerLength;
    if (model.config.extractHobeta) {
      entry.writeHobetaHeader = true;
      entry.hobetaPadding = (256 - body % 256) % 256;
      entry.unpackedSize += HobetaHeader::kSize + entry.hobetaPadding;
    }
    entry.unpackedSize += body;
  }
  entry.packedSize = (entry.dataBlock ? entry.dataBlockLength + 2 : 0) +
                     (entry.headerBlock ? kHeaderBlockSize : 0);
}

}  // namespace

Status parseImage(TapeModel& model, const uint8_t* bytes, uint64_t size) {
  Status read = ReadBlocks(model, bytes, size);
  if (read.failed()) return read;

  uint32_t count = model.entries.Count();
  for (uint32_t i = 0; i < count; ++i) {
    TapeEntry* entry = model.entries.At(i);
    if (entry->headerBlock == nullptr) entry->headerlessNumber = ++model.headerlessCount;
  }
  model.headerlessDigits = DecimalDigits(model.headerlessCount);
  for (uint32_t i = 0; i < count; ++i) {
    TapeEntry* entry = model.entries.At(i);
    entry->index = i;
    DeriveEntry(*entry, model);
  }
  return Status::Success();
}
