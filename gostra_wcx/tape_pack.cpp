/*
 * Turns each file to be packed into an optional tape header plus a payload range, and collects the
 * resulting tape blocks in one growing memory buffer. ConvertSource tries the sources of a header
 * in a fixed order and leaves the answer in a PackedSource, which points into the caller's bytes
 * by offset and length and copies no payload. TapeAppend::AddFile then frames that range as blocks
 * at the end of the buffer. Start has to run before AddFile, because the tape form it settles
 * decides whether blocks get a TZX prefix.
 */
#include "gostra_wcx/tape_pack.h"

#include <cstring>

#include "bsdos/layout.h"
#include "common/bytes.h"
#include "common/heap.h"
#include "common/naming.h"
#include "common/string.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tzx_format.h"

namespace gostra {

const char kTooManyFilesToPack[] = "Cannot pack more than 10000 files at a time to TAP image.\nSorry :(";
const char kFileTooLargeToPack[] = "Cannot pack files larger than 65533 bytes.";
const char kTooMuchToPack[] =
    "Cannot pack more than 30Mb at a time to TAP image. Sorry :(\nIf you really want this, please write to plugin "
    "author.";
const char kBadHobetaSize[] = "Bad hobeta file: invalid size in hobeta header";
const char kTapeCorrupted[] = "TAP image is corrupted and cannot be modified.";

namespace {

constexpr uint32_t kSector = 256;
constexpr uint16_t kNoAutostartWritten = 0x8000;  // param1 of a program without autostart line
constexpr uint16_t kCodeParam2 = 0x8000;

// Lengths and offsets are reckoned in 32 bits: start + 4 or length + 255 of a
// 16-bit field must not wrap.
uint32_t Sectors(uint32_t bytes) { return (bytes + kSector - 1) / kSector; }

// Lengths and parameters arrive in 32 bits and are cut to the 16 bits of a header field here, so
// callers must pass values that already fit.
void PutHeader(PackedSource& out, uint8_t type, const uint8_t* name10, uint32_t blockLength, uint32_t param1,
               uint32_t param2) {
  out.hasHeader = true;
  out.header[TapeHeader::kBlockType] = type;
  memcpy(out.header + TapeHeader::kBlockName, name10, TapeHeader::kBlockNameLength);
  PutU16(out.header + TapeHeader::kBlockLength, static_cast<uint16_t>(blockLength));
  PutU16(out.header + TapeHeader::kParam1, static_cast<uint16_t>(param1));
  PutU16(out.header + TapeHeader::kParam2, static_cast<uint16_t>(param2));
}

bool HasTrailerAt(const uint8_t* bytes, uint32_t size, uint32_t at) {
  return at + kTrailerSize <= size && bytes[at] == kTrailerMark0 && bytes[at + 1] == kTrailerMark1;
}

// A "$" file is taken as hobeta when its size is a whole number of sectors
// after the header and the header's checksum holds.
bool IsHobetaFile(const uint8_t* bytes, uint32_t size) {
  // The size test comes first for a reason: a remainder equal to the header size means the file
  // holds at least a whole header, so the checksum can be read.
  return size % kSector == trdos::HobetaHeader::kSize &&
         trdos::hobetaChecksum(bytes) == GetU16(bytes + trdos::HobetaHeader::kChecksum);
}

// Relies on ConvertSource having matched the size field with the body length. The body is whole
// sectors, so the field's high byte is the sector count: a body of 768 bytes has 0x0300 there,
// giving 3.
void FromHobeta(const uint8_t* bytes, uint32_t size, const GostraConfig& config, PackedSource& out) {
  const uint8_t* body = bytes + trdos::HobetaHeader::kSize;
  uint32_t bodyLength = size - trdos::HobetaHeader::kSize;
  uint32_t sectors = bytes[trdos::HobetaHeader::kPaddedLength + 1];
  uint32_t start = GetU16(bytes + trdos::HobetaHeader::kStart);
  uint32_t length = GetU16(bytes + trdos::HobetaHeader::kLength);
  uint8_t typeCharacter = bytes[trdos::HobetaHeader::kType];
  uint8_t name[TapeHeader::kBlockNameLength];
  memset(name, ' ', sizeof name);
  memcpy(name, bytes + trdos::HobetaHeader::kName, trdos::HobetaHeader::kNameLength);

  uint32_t payload = sectors * kSector;
  if (typeCharacter == 'B') {
    // A program's hobeta start is its length with variables, its length the
    // program alone; the autostart trailer may follow the variables.
    uint16_t autostart = 0;
    bool trailerFound = false;
    if (start >= length && start + kTrailerSize <= sectors * kSector && HasTrailerAt(body, bodyLength, start)) {
      autostart = GetU16(body + start + 2);
      // The trailer must end in the last sector for the payload to be cut. With start 508 it ends
      // at 512, so 2 sectors match; with start 509 it ends at 513 and needs 3. The autostart line
      // is kept even when the sectors differ.
      trailerFound = Sectors(start + kTrailerSize) == sectors;
    }
    if (config.smartLength && trailerFound) payload = start;
    PutHeader(out, TapeHeader::kProgram, name, start, autostart != 0 ? autostart : kNoAutostartWritten, length);
  } else {
    // A length is believed only if it fills the same number of sectors: 300 bytes in 2 sectors
    // give a payload of 300, but 100 bytes in 2 sectors leave all 512.
    if (config.smartLength && Sectors(length) == sectors) payload = length;
    uint8_t type = typeCharacter == 'C' ? TapeHeader::kCode : typeCharacter;
    PutHeader(out, type, name, length, start, kCodeParam2);
  }
  out.payloadOffset = trdos::HobetaHeader::kSize;
  out.payloadLength = payload;  // at most the body: the size field equals it
}

void FromNameAndStamp(const TrdosName& name, const uint8_t* bytes, uint32_t size, trdos::DecodedStamp stamp,
                      PackedSource& out) {
  uint8_t type = TrdosBlockType(name);
  bool hasStamp = stamp.kind == trdos::StampKind::Pair;
  // For a program the low half is the length with variables and the high half the length without;
  // for other types they are the first parameter and the length. A pair of 0x038403E8 splits into
  // low 1000 and high 900.
  uint32_t low = stamp.pair & 0xFFFF, high = stamp.pair >> 16;
  uint32_t payload = size;
  uint32_t blockLength = size, param1, param2;
  // A stamp fits a program when its length without variables is at most its
  // length with them, which is at most the file.
  bool consistent = !hasStamp || (high <= low && low <= size);
  // A program whose stamp fails the consistency test takes the other branch: it keeps its type,
  // but the stamp is laid out as for code.
  if (type == TapeHeader::kProgram && consistent) {
    param1 = kNoAutostartWritten;
    param2 = size;
    if (hasStamp) {
      blockLength = low;
      param2 = high;
    }
    // The autostart trailer that extraction adds after the program.
    if (HasTrailerAt(bytes, size, blockLength)) {
      uint16_t line = GetU16(bytes + blockLength + 2);
      if (line != 0) param1 = line;
      // The trailer, and any sector filling after it, is not part of the program.
      uint32_t withTrailer = blockLength + kTrailerSize;
      // Traced for size 1024 and a stamped length of 1000: the trailer ends at 1004, which rounds
      // up to 4 sectors or 1024 bytes, so the payload becomes 1000. If neither size fits, the
      // bytes after the program are kept in the payload.
      if (size == withTrailer || (size % kSector == 0 && size == Sectors(withTrailer) * kSector))
        payload = blockLength;
    }
  } else {
    param1 = 0;
    param2 = kCodeParam2;
    if (hasStamp) {
      blockLength = high;
      param1 = low;
    }
  }
  PutHeader(out, type, name.name, blockLength, param1, param2);
  out.payloadOffset = 0;
  out.payloadLength = payload;
}

}  // namespace

// The order of the tests is the order of precedence, and the first match returns. The size limit
// comes before them so that a file length always fits a 16-bit header field.
Status ConvertSource(const char* fileName, size_t nameLength, const uint8_t* bytes, uint32_t size,
                     uint64_t creationTime, const GostraConfig& config, PackedSource& out) {
  out = PackedSource();
  if (size > kMaxPackedFileSize) return FileTooLargeToPack();
  if (isHeaderlessName(fileName, nameLength, creationTime, config)) {
    out.payloadLength = size;
    return Status::Success();
  }

  uint8_t entry[bsdos::kRecordSize] = {};
  if (ParseFileHostName(fileName, nameLength, entry, config.namingMode)) {
    // The Parvel form carries the 17 header bytes in the layout of a FileEntry
    // (type, name, len, start, vars); body, flag and attributes are not used.
    out.hasHeader = true;
    memcpy(out.header, entry + bsdos::FileEntry::kFileType, TapeHeader::kSize);
    out.payloadLength = size;
    return Status::Success();
  }

  TrdosName name = parseTrdosName(fileName, nameLength, config);
  // A "$" file that fails the hobeta test is packed whole by its name. The "$" still counts in the
  // extension length, so "x.$C" gets the type 'C' itself and not kCode.
  if (name.hobeta && IsHobetaFile(bytes, size)) {
    // FromHobeta takes its sector count and payload length from this field, so a mismatch could
    // carry the payload past the end of the file.
    if (GetU16(bytes + trdos::HobetaHeader::kPaddedLength) != size - trdos::HobetaHeader::kSize)
      return Status::Message(kBadHobetaSize).WithCode(E_BAD_DATA).Because("Hobeta length disagrees with the file");
    FromHobeta(bytes, size, config, out);
    return Status::Success();
  }
  FromNameAndStamp(name, bytes, size, trdos::decodeStamp(creationTime), out);
  return Status::Success();
}

TapeAppend::~TapeAppend() { Free(bytes_); }

Status TapeAppend::TakeFile() {
  if (files_ >= kMaxPackedFiles) return Status::Message(kTooManyFilesToPack).WithCode(E_TOO_MANY_FILES);
  ++files_;
  return Status::Success();
}

// Makes room for `more` bytes beyond size_ by doubling from 4096: a need of 5000 gives 8192. The
// buffer may move, so pointers from Data or PutBlock do not outlive a call that grows it.
Status TapeAppend::Reserve(uint64_t more) {
  if (size_ + more <= capacity_) return Status::Success();
  uint64_t capacity = capacity_ == 0 ? 4096 : capacity_;
  while (capacity < size_ + more) capacity *= 2;
  // Where size_t is narrower than 64 bits, a capacity that would be truncated is reported as out
  // of memory.
  if (static_cast<size_t>(capacity) != capacity) return Status::OutOfMemory();
  void* grown = bytes_ == nullptr ? Allocate(static_cast<size_t>(capacity)) : Resize(bytes_, static_cast<size_t>(capacity));
  if (grown == nullptr) return Status::OutOfMemory();
  bytes_ = static_cast<uint8_t*>(grown);
  capacity_ = capacity;
  return Status::Success();
}

Status TapeAppend::Start(const char* imagePath, const uint8_t* image, uint64_t size) {
  form_ = TapeFormOf(image, size);
  bool whole = form_ == TapeForm::Tzx ? tzx::checkStructure(image, size) : checkStructure(image, size);
  if (!whole) return Status::Message(kTapeCorrupted).WithCode(E_BAD_ARCHIVE).Because("blocks do not end where the tape ends");
  // An existing TZX tape already has its file header; only the new, empty one below gets it in the
  // buffer.
  if (form_ == TapeForm::Tzx) return Status::Success();
  if (size != 0 || !HasTzxExtension(imagePath)) return Status::Success();
  form_ = TapeForm::Tzx;
  Status reserved = Reserve(tzx::kFileHeaderSize);
  if (reserved.failed()) return reserved;
  tzx::BuildFileHeader(bytes_);
  size_ = tzx::kFileHeaderSize;
  return Status::Success();
}

// Claims space without checking the capacity, so the caller must have reserved the block and, for
// TZX, its prefix. The returned block is not filled in yet.
uint8_t* TapeAppend::PutBlock(uint32_t tapBlockSize) {
  if (form_ == TapeForm::Tzx) {
    tzx::BuildStandardPrefix(bytes_ + size_);
    size_ += tzx::kStandardPrefixSize;
  }
  uint8_t* block = bytes_ + size_;
  size_ += tapBlockSize;
  return block;
}

Status TapeAppend::AddFile(const char* fileName, size_t nameLength, const uint8_t* bytes, uint32_t size,
                           uint64_t creationTime, const GostraConfig& config) {
  PackedSource source;
  Status converted = ConvertSource(fileName, nameLength, bytes, size, creationTime, config, source);
  if (converted.failed()) return converted;
  uint32_t framing = form_ == TapeForm::Tzx ? tzx::kStandardPrefixSize : 0;
  // The data block as it lies in the image counts towards the limit.
  uint32_t dataSize = framing + DataBlockSize(source.payloadLength);
  // Reaching the limit exactly is allowed. Header blocks, their TZX prefixes and a new TZX file
  // header are not counted in total_.
  if (total_ + dataSize > kMaxPackedTotal) return Status::Message(kTooMuchToPack);
  // Both blocks are reserved at once, before either is written, so a failure here cannot leave a
  // header block without its data. On a TZX tape a file with a header needs two prefixes, one here
  // and one inside dataSize.
  Status reserved = Reserve(uint64_t{source.hasHeader ? framing + kHeaderBlockSize : 0} + dataSize);
  if (reserved.failed()) return reserved;
  if (source.hasHeader) BuildHeaderBlock(source.header, PutBlock(kHeaderBlockSize));
  BuildDataBlock(bytes + source.payloadOffset, source.payloadLength, PutBlock(DataBlockSize(source.payloadLength)));
  total_ += dataSize;
  return Status::Success();
}

bool HasTzxExtension(const char* path) {
  size_t length = strlen(path);
  // The length test keeps the index from going below the start of the path; a bare ".tzx" passes.
  // Setting bit 0x20 below folds upper case to lower, 'T' 0x54 to 't' 0x74.
  if (length < 4 || path[length - 4] != '.') return false;
  for (size_t k = 0; k < 3; ++k)
    if ((path[length - 3 + k] | 0x20) != "tzx"[k]) return false;
  return true;
}

}  // namespace gostra
