/*
 * Turns one file into what a window draws: a NUL-terminated listing or a buffer of colour indices,
 * not both at once. Load empties the document, reads the file whole and hands its bytes, name and
 * creation time to LoadBytes, which recognises them and fills the matching buffer. The kind is set
 * last, so a load that fails leaves FileKind::None. The raw bytes are freed when Load returns.
 */
#include "vidok_wlx/document.h"

#include <cstring>

#include "common/file_handle.h"
#include "common/heap.h"
#include "common/system_path.h"
#include "common/utf.h"

namespace vidok {
namespace {

constexpr char kDetectPrefix[] = "SIZE<";

// The file's bytes and creation time, read in one piece.
class FileBytes {
 public:
  FileBytes() = default;
  // Not copyable: two owners of bytes_ would free it twice.
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Free(bytes_); }

  // Call once per object, since bytes_ is overwritten without being freed. After a failed read the
  // destructor still releases the buffer.
  Status Read(const PathChar* path) {
    fileHandle file;
    Status tooLong = Status::Refused(E_UNKNOWN_FORMAT, "longer than any file shown");
    Status opened = file.Open(path, FileOptions::Reading().AtMost(kLargestViewedFile, tooLong));
    if (opened.failed()) return opened;
    size_ = static_cast<size_t>(file.Size());
    bytes_ = static_cast<uint8_t*>(Allocate(size_));
    if (bytes_ == nullptr) {
      (void)file.Close(true);
      return Status::OutOfMemory();
    }
    bool read = file.Read(bytes_, size_);
    // A file system that keeps no creation time gives none.
    if (!file.GetTimes(&creationTime_, nullptr, nullptr)) creationTime_ = 0;
    (void)file.Close(true);
    return read ? Status::Success() : Status::Refused(E_EREAD, "the file could not be read");
  }

  const uint8_t* bytes() const { return bytes_; }
  size_t size() const { return size_; }
  uint64_t creationTime() const { return creationTime_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  uint64_t creationTime_ = 0;
};

}  // namespace

Document::~Document() { Clear(); }

// The pointers are nulled so that a second Clear, such as the destructor's after a failed load,
// does not free the same memory again.
void Document::Clear() {
  Free(text_);
  Free(indices_);
  text_ = nullptr;
  textLength_ = 0;
  indices_ = nullptr;
  kind_ = FileKind::None;
}

// Only pointers and plain values change hands, so nothing is allocated, the exchange cannot fail,
// and each buffer keeps exactly one owner.
void Document::Swap(Document& other) {
  FileKind kind = kind_;
  char* text = text_;
  size_t textLength = textLength_;
  uint8_t* indices = indices_;
  kind_ = other.kind_;
  text_ = other.text_;
  textLength_ = other.textLength_;
  indices_ = other.indices_;
  other.kind_ = kind;
  other.text_ = text;
  other.textLength_ = textLength;
  other.indices_ = indices;
}

Status Document::Load(const char* path, LineEnds lineEnds) {
  // Emptied before anything can fail, so an early return does not leave the previous file's
  // contents on show.
  Clear();
  SystemPath system;
  Status assigned = system.Assign(path);
  if (assigned.failed()) return assigned;
  FileBytes file;
  Status read = file.Read(system.CStr());
  if (read.failed()) return read;
  return LoadBytes(path, strlen(path), file.bytes(), file.size(), file.creationTime(), lineEnds);
}

Status Document::Load(const char16_t* path, LineEnds lineEnds) {
  Clear();
  SystemPath system;
  Status assigned = system.Assign(path);
  if (assigned.failed()) return assigned;
  FileBytes file;
  Status read = file.Read(system.CStr());
  if (read.failed()) return read;
  // The name is told in UTF-8, as the Linux host names files.
  String name;
  Status named = AppendUtf8(name, path);
  if (named.failed()) return named;
  return LoadBytes(name.CStr(), name.Length(), file.bytes(), file.size(), file.creationTime(), lineEnds);
}

Status Document::LoadBytes(const char* name, size_t nameLength, const uint8_t* bytes, size_t size,
                           uint64_t creationTime, LineEnds lineEnds) {
  Clear();
  Recognition what = Recognise(name, nameLength, bytes, size, creationTime);
  if (what.kind == FileKind::Program) {
    String listing;
    Status made = AppendProgramListing(listing, what, bytes, size);
    if (made.failed()) return made;
    made = TakeListing(listing, lineEnds);
    if (made.failed()) return made;
    kind_ = FileKind::Program;
    return Status::Success();
  }
  if (what.kind == FileKind::Screen) {
    // The offset is tested first so that the subtraction cannot wrap below zero. With size 6929,
    // offset 17 and length 6912 the remainder is 6912, which just passes.
    if (what.offset > size || what.length > size - what.offset)
      return Status::Refused(E_BAD_DATA, "no screen at the recognised place");
    indices_ = static_cast<uint8_t*>(Allocate(kPixelCount));
    if (indices_ == nullptr) return Status::OutOfMemory();
    if (!DecodeScreen(bytes + what.offset, what.length, indices_)) {
      Clear();
      return Status::Refused(E_BAD_DATA, "a screen shorter than its bitmap");
    }
    kind_ = FileKind::Screen;
    return Status::Success();
  }
  return Status::Refused(E_UNKNOWN_FORMAT, what.rule);
}

// Counts the line ends first, then copies into a buffer of the exact size: "10 CLS\n" with CrLf is
// 7 + 1 = 8 characters, 9 bytes with the terminator. text_ must be null on entry, as Clear leaves
// it, or the old buffer would be lost.
Status Document::TakeListing(String& listing, LineEnds lineEnds) {
  const char* source = listing.Data();
  size_t length = listing.Length();
  size_t lines = 0;
  if (lineEnds == LineEnds::CrLf)
    for (size_t k = 0; k < length; ++k) lines += source[k] == '\n' ? 1 : 0;
  // The listing is at most a constant times a file of 65 KiB: no overflow.
  size_t total = length + lines;
  text_ = static_cast<char*>(Allocate(total + 1));
  if (text_ == nullptr) return Status::OutOfMemory();
  char* out = text_;
  for (size_t k = 0; k < length; ++k) {
    if (source[k] == '\n' && lineEnds == LineEnds::CrLf) *out++ = '\r';
    *out++ = source[k];
  }
  *out = 0;
  // The terminator is not counted.
  textLength_ = total;
  return Status::Success();
}

void WriteDetectString(char* out, int size) {
  if (size <= 0) return;
  // "SIZE<n": every file of fewer than n bytes.
  char text[sizeof kDetectPrefix + kMaxDecimalDigits];
  memcpy(text, kDetectPrefix, sizeof kDetectPrefix - 1);
  // The comparison is strict, so the limit is one more than the largest size: 66560 gives
  // "SIZE<66561". The - 1 drops the prefix's own NUL, which would otherwise end the string before
  // the digits.
  size_t length = sizeof kDetectPrefix - 1 + WriteDecimal(text + sizeof kDetectPrefix - 1, kLargestViewedFile + 1);
  text[length] = 0;
  // All or nothing, because a number cut short would still read as a valid but much smaller limit.
  if (length + 1 > static_cast<size_t>(size)) {
    out[0] = 0;
    return;
  }
  memcpy(out, text, length + 1);
}

}  // namespace vidok
