// What the viewer shows of one file, decided here for both hosts' windows:
// the file read once (shared for reading), recognised, and turned into the
// listing's text or the screen's colour indices. The windows only draw it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "common/string.h"
#include "vidok_wlx/recognise.h"
#include "vidok_wlx/screen.h"

namespace vidok {

// No file the viewer shows is longer: a hobeta file of 255 sectors, a TR-DOS
// program with its trailer and a Parvel-form file of 65535 bytes all fit, with
// room for a screen file that carries a few bytes more.
constexpr uint64_t kLargestViewedFile = 66560;

// How the listing's lines end: "\n" on Linux, "\r\n" for a Windows control and
// clipboard.
enum class LineEnds { Lf, CrLf };

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  // Reads and recognises the file at `path` (8-bit: the ANSI code page on
  // Windows, UTF-8 elsewhere; or UTF-16), named by its last component. A file
  // that is none of the viewer's (too long, neither a program nor a screen)
  // fails with E_UNKNOWN_FORMAT, a file that cannot be read with E_EOPEN or
  // E_EREAD; the document is then empty.
  Status Load(const char* path, LineEnds lineEnds);
  Status Load(const char16_t* path, LineEnds lineEnds);
  // The same for bytes at hand, named `name` with creation time `creationTime`.
  Status LoadBytes(const char* name, size_t nameLength, const uint8_t* bytes, size_t size, uint64_t creationTime,
                   LineEnds lineEnds);

  // Exchanges the contents with `other` (ListLoadNext: the new file replaces
  // the shown one only once it loaded, and the old one goes with `other`).
  void Swap(Document& other);

  FileKind Kind() const { return kind_; }
  // The listing (programs): ASCII text, lines ended as asked.
  const char* Text() const { return text_; }
  size_t TextLength() const { return textLength_; }
  // The screen: kPixelCount colour indices (screen.h).
  const uint8_t* Indices() const { return indices_; }

 private:
  void Clear();
  Status TakeListing(String& listing, LineEnds lineEnds);

  FileKind kind_ = FileKind::None;
  char* text_ = nullptr;  // on the guarded heap
  size_t textLength_ = 0;
  uint8_t* indices_ = nullptr;
};

// The detect string the host matches files against before it offers them to
// the viewer: every file short enough to be one of ours (the viewer decides
// by its name and bytes). Written into `out` when it fits in `size` bytes with
// its terminator, else `out` gets the empty string.
void WriteDetectString(char* out, int size);

}  // namespace vidok
