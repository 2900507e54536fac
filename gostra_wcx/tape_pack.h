// Packing files into a tape image: what each file becomes (a header block and
// a data block, or a lone data block), and the bytes that one packing call
// appends, built completely in memory before anything is written. A TZX tape
// gets the same blocks, each as a standard-speed data block with a pause of
// one second after it.
//
// A file's header comes from the first of these that it carries:
//   "headerless<n>", or "data<n>" with the headerless creation time: none
//   a Parvel-form name with all six numbers: every header field
//   a "$" extension and a valid hobeta header: the hobeta header
//   its TR-DOS-style name, its size and the parameter stamp of its creation time
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/source_list.h"
#include "common/status.h"
#include "common/string.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_format.h"
#include "gostra_wcx/tape_model.h"

namespace gostra {

constexpr uint32_t kMaxPackedFiles = 10000;       // per call
constexpr uint32_t kMaxPackedFileSize = kMaxPayload;
constexpr uint64_t kMaxPackedTotal = 31457280;    // the image and the data blocks added to it

extern const char kTooManyFilesToPack[];
extern const char kFileTooLargeToPack[];
extern const char kTooMuchToPack[];
extern const char kBadHobetaSize[];
extern const char kTapeCorrupted[];  // "TAP image is corrupted and cannot be modified."

// The failure of a file above kMaxPackedFileSize (24, shown).
constexpr Status FileTooLargeToPack() { return Status::Message(kFileTooLargeToPack).WithCode(E_NOT_SUPPORTED); }

// What one file becomes: its 17 header bytes when it gets a header block, and
// the part of the file that is the data block's payload.
struct PackedSource {
  bool hasHeader = false;
  uint8_t header[TapeHeader::kSize] = {};
  uint32_t payloadOffset = 0;
  uint32_t payloadLength = 0;
};

// Decides header and payload of the file `fileName` (the last component of its
// path, no NUL inside), of `size` bytes, created at `creationTime` (FILETIME).
// The payload lies inside the file's bytes. Fails for a file over 65,533 bytes
// and for a hobeta header whose size field disagrees with the file.
Status ConvertSource(const char* fileName, size_t nameLength, const uint8_t* bytes, uint32_t size,
                     uint64_t creationTime, const GostraConfig& config, PackedSource& out);

// The blocks one packing call appends, in the order of its file list, with the
// limits of a call: at most 10,000 files, and at most 30 MiB for the image
// together with the data blocks added to it.
class TapeAppend {
 public:
  explicit TapeAppend(uint64_t imageSize) : total_(imageSize) {}
  TapeAppend(const TapeAppend&) = delete;
  TapeAppend& operator=(const TapeAppend&) = delete;
  ~TapeAppend();

  // Looks at the image before anything is added (`size` bytes, named
  // `imagePath`): a TZX tape by its signature gets its blocks in that form; an
  // empty image named ".tzx" (any case) becomes a TZX tape, its file header
  // first; any other image is a TAP tape. An image whose blocks do not end
  // exactly at its end is refused (13, "TAP image is corrupted and cannot be
  // modified."): what is appended after them could not be read.
  Status Start(const char* imagePath, const uint8_t* image, uint64_t size);
  TapeForm Form() const { return form_; }

  // Counts one more file, before it is opened; the 10,001st is refused (23).
  Status TakeFile();
  // Converts one file and adds its blocks; a failed file adds nothing.
  Status AddFile(const char* fileName, size_t nameLength, const uint8_t* bytes, uint32_t size,
                 uint64_t creationTime, const GostraConfig& config);

  const uint8_t* Data() const { return bytes_; }
  uint64_t Size() const { return size_; }
  uint32_t Files() const { return files_; }

 private:
  Status Reserve(uint64_t more);

  // One tape block as a TAP file holds it, in the tape's form.
  uint8_t* PutBlock(uint32_t tapBlockSize);

  uint8_t* bytes_ = nullptr;
  uint64_t size_ = 0;
  uint64_t capacity_ = 0;
  uint64_t total_;  // the image's size plus every data block added so far
  uint32_t files_ = 0;
  TapeForm form_ = TapeForm::Tap;
};

// Whether a name ends in ".tzx", in any letter case.
bool HasTzxExtension(const char* path);

}  // namespace gostra
