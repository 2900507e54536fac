/*
 * Turns the bytes of a tape image into entries and computes the values that listing reports.
 * TapeBlockReader steps through the blocks of either tape form, TapeBlockWalk pairs a header with
 * the data block behind it, and parseImage stores the pairs in TapeEntries before DeriveEntry
 * fills in names, sizes and parameters. Both Next methods return false at the end and at a broken
 * block alike, so a caller has to look at the status afterwards. The entries keep pointers into
 * the image instead of copies of its blocks.
 */
#include "gostra_wcx/tape_model.h"

#include <cstring>
#include <new>

#include "common/bytes.h"
#include "common/heap.h"
#include "bsdos/layout.h"
#include "gostra_wcx/tzx_format.h"

namespace gostra {

const char kTooManyTapeEntries[] = "Too many files in TAP image.";

// The entries were built in place inside raw blocks, so their destructors are called by hand, and
// before the memory under them is freed.
TapeEntries::~TapeEntries() {
  for (uint32_t i = 0; i < list_.Count(); ++i) list_.At(i)->~TapeEntry();
  for (uint32_t i = 0; i < blocks_.Count(); ++i) Free(blocks_.At(i));
}

Status TapeEntries::Append(TapeEntry** added) {
  if (list_.Count() >= kMaxTapeEntries) return Status::Message(kTooManyTapeEntries);
  // usedInBlock_ starts at kBlockEntries, so the first call allocates too; after that the entry
  // with index 1024 opens the second block. Full blocks are never moved, so entry pointers stay
  // valid as the list grows.
  if (usedInBlock_ == kBlockEntries) {
    auto* block = static_cast<TapeEntry*>(Allocate(sizeof(TapeEntry) * kBlockEntries));
    if (block == nullptr) return Status::OutOfMemory();
    Status stored = blocks_.Add(block);
    if (stored.failed()) {
      // The destructor frees only the blocks that blocks_ holds, so one that could not be added
      // must be freed here.
      Free(block);
      return stored;
    }
    usedInBlock_ = 0;
  }
  TapeEntry* entry = new (blocks_.At(blocks_.Count() - 1) + usedInBlock_) TapeEntry();
  Status stored = list_.Add(entry);
  if (stored.failed()) {
    entry->~TapeEntry();  // its place is taken by the next entry
    return stored;
  }
  ++usedInBlock_;
  *added = entry;
  return Status::Success();
}

TapeForm TapeFormOf(const uint8_t* bytes, uint64_t size) {
  return tzx::HasSignature(bytes, size) ? TapeForm::Tzx : TapeForm::Tap;
}

namespace {

const char kBlockOfLengthZero[] = "block of length 0";

// A block of flag 0x00 and length 19 is a header; its 19 bytes must XOR to 0.
Status ClassifyBlock(TapeBlock& block) {
  block.header = block.flag[0] == kHeaderFlag && block.length == kHeaderBlockLength;
  // The checksum of a data block is not examined here, so a wrong one does not stop the walk.
  if (!block.header) return Status::Success();
  uint8_t sum = 0;
  for (uint32_t i = 0; i < kHeaderBlockLength; ++i) sum ^= block.flag[i];
  return sum == 0 ? Status::Success() : Status::Refused(E_BAD_DATA, "header checksum wrong");
}

}  // namespace

TapeBlockReader::TapeBlockReader(const uint8_t* bytes, uint64_t size)
    : bytes_(bytes), size_(size), form_(TapeFormOf(bytes, size)) {
  if (form_ != TapeForm::Tzx) return;
  offset_ = tzx::kFileHeaderSize;
  stoppedEarly_ = size < tzx::kFileHeaderSize;  // the version cut off
}

bool TapeBlockReader::Next(TapeBlock& block, Status& status) {
  status = Status::Success();
  block = TapeBlock();
  return form_ == TapeForm::Tzx ? NextTzx(block, status) : NextTap(block, status);
}

bool TapeBlockReader::NextTap(TapeBlock& block, Status& status) {
  // After a data block that ran past the end, offset_ lies beyond size_, and the next call ends
  // here as at a plain end.
  if (offset_ >= size_) return false;
  // The flag is read below even for a length of 0, so all three bytes must be present.
  if (offset_ + 3 > size_) {
    status = Status::Refused(E_BAD_ARCHIVE, "tape ends inside a block's length or flag");
    return false;
  }
  block.length = GetU16(bytes_ + offset_);
  block.flag = bytes_ + offset_ + kLengthWordSize;
  block.prefix = kLengthWordSize;
  if (block.length == 0) status = Status::Refused(E_BAD_ARCHIVE, kBlockOfLengthZero);
  // A header block cut short breaks the image; a data block that runs past
  // the end is the last one, listed but not complete.
  bool header = block.flag[0] == kHeaderFlag && block.length == kHeaderBlockLength;
  // This has to precede ClassifyBlock, which reads all 19 bytes from the flag on.
  if (status.ok() && header && offset_ + kHeaderBlockSize > size_)
    status = Status::Refused(E_BAD_ARCHIVE, "header block cut short");
  if (status.ok()) status = ClassifyBlock(block);
  if (status.failed()) return false;
  // With L = 100 at offset 21 of a 100-byte image, the block would end at 123, so it is incomplete
  // and offset_ moves to 123. A failed block leaves offset_ where it was, so a further call would
  // report the same failure.
  block.complete = offset_ + kLengthWordSize + block.length <= size_;
  offset_ += uint64_t{block.length} + kLengthWordSize;
  return true;
}

bool TapeBlockReader::NextTzx(TapeBlock& block, Status& status) {
  tzx::BlockExtent extent;
  while (!stoppedEarly_ && offset_ < size_) {
    if (!tzx::ReadBlock(bytes_, size_, offset_, &extent)) {
      // The status stays successful here: parseImage keeps the entries found so far, while
      // OutlineTape asks stoppedEarly and refuses the tape.
      stoppedEarly_ = true;
      break;
    }
    uint64_t at = offset_;
    // Once set, this stays set, but it covers only the blocks walked so far, so OutlineTape asks
    // for it after its walk.
    if (tzx::DependsOnPositions(extent.id)) positionDependent_ = true;
    if (!tzx::CarriesTapeBlock(extent.id)) {
      offset_ += extent.size;
      continue;
    }
    // The tape block is judged as in a TAP file: a length of 0 and a header
    // with a wrong checksum break the tape there.
    block.flag = bytes_ + at + extent.dataStart;
    block.length = extent.dataLength;
    block.prefix = extent.dataStart;
    block.complete = true;
    status = block.length == 0 ? Status::Refused(E_BAD_ARCHIVE, kBlockOfLengthZero) : ClassifyBlock(block);
    if (status.failed()) return false;
    offset_ += extent.size;
    return true;
  }
  return false;
}

// Returns the block read ahead, if there is one, with the result and status its reading gave;
// otherwise reads on. The ahead block is handed out once.
bool TapeBlockWalk::Take(TapeBlock& block, Status& status) {
  if (!ahead_) return reader_.Next(block, status);
  ahead_ = false;
  block = aheadBlock_;
  status = aheadStatus_;
  return aheadRead_;
}

bool TapeBlockWalk::Next(TapeEntry& entry, Status& status) {
  TapeBlock block;
  if (!Take(block, status)) return false;
  if (block.header) {
    entry.headerBlock = block.flag;
    entry.headerPrefix = static_cast<uint8_t>(block.prefix);
    // The data block right after it belongs to it. A block that is broken, or
    // another header, is left for the next call, which then reports it.
    aheadRead_ = reader_.Next(aheadBlock_, aheadStatus_);
    ahead_ = true;
    // The header is returned alone with a successful status, and Take delivers the outcome of the
    // look-ahead next time. For header, header, data, the first call gives the first header alone
    // and the second call gives the other two blocks together.
    if (!aheadRead_ || aheadBlock_.header) return true;
    ahead_ = false;
    block = aheadBlock_;
  }
  entry.dataBlock = block.flag;
  entry.dataPrefix = static_cast<uint8_t>(block.prefix);
  entry.dataBlockLength = block.length;
  // A last block that runs past the end stays listed; extracting it fails.
  entry.dataComplete = block.length >= 2 && block.complete;
  return true;
}

namespace {

void FillBsdosEntry(TapeEntry& entry, uint32_t dosTime, uint32_t payload) {
  using bsdos::FileEntry;
  uint8_t* e = entry.bsdosEntry;
  e[FileEntry::kStatus] = entry.dataBlock ? 0xB0 : 0x90;
  PutU32(e + FileEntry::kDateTime, dosTime);
  // The 17 header bytes are copied as one run, so the entry's fields from kFileType on must keep
  // the tape header's order. The caller makes sure that there is a header.
  memcpy(e + FileEntry::kFileType, entry.header(), TapeHeader::kSize);
  PutU16(e + FileEntry::kBody, 0);
  PutU32(e + FileEntry::kDataLength, payload);
  e[FileEntry::kFlag] = entry.dataBlock ? entry.dataBlock[0] : 0xFF;
}

// Reads trdosParams and trailerLength, so DeriveEntry must have set both before the call.
void FillHobetaHeader(TapeEntry& entry, const TapeModel& model, uint32_t payload) {
  uint8_t* h = entry.hobetaHeader;
  if (entry.hasHeader) {
    const uint8_t* header = entry.header();
    memcpy(h + trdos::HobetaHeader::kName, header + TapeHeader::kBlockName, trdos::HobetaHeader::kNameLength);
    uint8_t type = header[TapeHeader::kBlockType];
    // Types other than program and code keep their number as the type byte.
    h[trdos::HobetaHeader::kType] = type == TapeHeader::kProgram ? 'B' : type == TapeHeader::kCode ? 'C' : type;
    PutU16(h + trdos::HobetaHeader::kStart, static_cast<uint16_t>(entry.trdosParams));
    PutU16(h + trdos::HobetaHeader::kLength, static_cast<uint16_t>(entry.trdosParams >> 16));
  } else {
    // "data" and the number in at most four digits (the last ones of a longer number).
    uint32_t digits = model.headerlessDigits < 4 ? model.headerlessDigits : 4;
    memset(h, ' ', trdos::HobetaHeader::kNameLength);
    memcpy(h, "data", 4);
    WriteDigits(h + 4, entry.headerlessNumber, digits, 10);
    h[trdos::HobetaHeader::kType] = 'C';
    PutU16(h + trdos::HobetaHeader::kStart, 0);
    PutU16(h + trdos::HobetaHeader::kLength, static_cast<uint16_t>(payload));
  }
  uint32_t body = payload + entry.trailerLength;
  // Rounds up to whole 256-byte sectors: 300 gives 555 & ~255 = 512, and 256 stays 256.
  PutU16(h + trdos::HobetaHeader::kPaddedLength, static_cast<uint16_t>((body + 255) & ~255u));
  // The checksum is formed last, once the fields above hold their final values.
  PutU16(h + trdos::HobetaHeader::kChecksum, trdos::hobetaChecksum(h));
  entry.fitsHobeta = body <= trdos::HobetaHeader::kMaxPayload;
}

}  // namespace

// Expects a fresh entry: outside the Parvel form unpackedSize is added to, so deriving an entry
// twice would count its bytes twice.
void DeriveEntry(TapeEntry& entry, const TapeModel& model) {
  uint32_t payload = entry.payloadLength();
  uint16_t autostart = 0;
  if (entry.headerBlock) {
    const uint8_t* h = entry.header();
    uint16_t blockLength = GetU16(h + TapeHeader::kBlockLength);
    uint16_t param1 = GetU16(h + TapeHeader::kParam1);
    uint16_t param2 = GetU16(h + TapeHeader::kParam2);
    if (h[TapeHeader::kBlockType] == TapeHeader::kProgram) {
      // A program's low word is its full length and its high word the length without variables:
      // 500 and 450 give 500 | 450 << 16. For the other types, the low word is param1 and the high
      // word the block length.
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

  // In this form the size is the payload alone; the trailer, Hobeta header and padding stay unset.
  if (model.config.parvelCompatible) {
    entry.inParvelForm = true;
    if (entry.hasHeader) FillBsdosEntry(entry, model.dosTime, payload);
    entry.unpackedSize = payload;
  } else {
    // The payload must be as long as the header says; a program whose data block has another
    // length gets no trailer.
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
      // The outer remainder turns a padding of 256 into 0 when the body already fills its last
      // sector. A body of 300 bytes gets 256 - 44 = 212.
      entry.hobetaPadding = (256 - body % 256) % 256;
      entry.unpackedSize += trdos::HobetaHeader::kSize + entry.hobetaPadding;
    }
    entry.unpackedSize += body;
  }
  // In a TAP file, a header and a payload of 100 bytes take 2 + 19 and 2 + 102 bytes, 125 in all.
  entry.packedSize = (entry.dataBlock ? entry.dataPrefix + entry.dataBlockLength : 0) +
                     (entry.headerBlock ? entry.headerPrefix + kHeaderBlockLength : 0);
}

Status parseImage(TapeModel& model, const uint8_t* bytes, uint64_t size) {
  TapeBlockWalk walk(bytes, size);
  model.form = walk.reader().form();
  TapeEntry blocks;
  Status status;
  // Each round starts from an empty entry; otherwise a lone data block would keep the header
  // pointer of the entry before it.
  while (walk.Next(blocks = TapeEntry(), status)) {
    TapeEntry* entry = nullptr;
    Status added = model.entries.Append(&entry);
    if (added.failed()) return added;
    *entry = blocks;
  }
  // One broken block fails the whole image; entries appended before it stay in the model without
  // derived values.
  if (status.failed()) return status;

  uint32_t count = model.entries.Count();
  for (uint32_t i = 0; i < count; ++i) {
    TapeEntry* entry = model.entries.At(i);
    if (entry->headerBlock == nullptr) entry->headerlessNumber = ++model.headerlessCount;
  }
  // The digit count needs the final total, so deriving waits for a second loop: with 12 headerless
  // entries, even the first is named with a width of two digits.
  model.headerlessDigits = DecimalDigits(model.headerlessCount);
  for (uint32_t i = 0; i < count; ++i) {
    TapeEntry* entry = model.entries.At(i);
    entry->index = i;
    DeriveEntry(*entry, model);
  }
  return Status::Success();
}

}  // namespace gostra
