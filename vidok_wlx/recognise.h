// What a file copied out of an image (or kept by a user) holds: a BASIC
// program, a screen, or nothing the viewer shows. The name decides first, as
// the plug-ins write it; the bytes decide where the name does not:
//
//   hobeta file     extension "$..." or "hob", a header whose checksum holds:
//                   its type ('B' program, 'C' code), start and length
//   Parvel form     "NAME.<type>" and six numbers (common/naming.h): type 0 a
//                   program (len: with variables, vars: without, start: the
//                   autostart line), type 3 code (start, len)
//   TR-DOS name     ".B" program, ".C" code, with the two parameters that
//                   extraction keeps in the creation time (common/trdos_file.h):
//                   a program's length with and without variables, code's
//                   start and length; a program may end with the autostart
//                   trailer 0x80 0xAA <line>
//   headerless      Gostra's "headerlessNN" / "dataNN" names of a block
//                   without header
//   ".scr"          a screen
//   content         a program: whole lines to the end (or to a variables
//                   area that reads to the end), rising line numbers up to
//                   9999, each line starting with a statement keyword
//
// Code is a screen when it is 6912 bytes long, or when its parameters say start
// 16384 and length 6912 (6144: the bitmap alone). A headerless block is one
// when it is 6912 bytes long. A program named as one is shown even when its
// lines are damaged (with a note); content alone never claims a file whose
// lines would not read cleanly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace vidok {

enum class FileKind { None, Program, Screen };

struct Recognition {
  FileKind kind = FileKind::None;
  uint32_t offset = 0;         // the program's or screen's first byte in the file
  uint32_t length = 0;         // program: lines and variables; screen: 6912 or 6144
  uint32_t programLength = 0;  // program: the lines (kLinesUntilVariables: as they read)
  int32_t autostart = -1;      // program: the autostart line, -1 none or unknown
  const char* rule = nullptr;  // which rule decided, for tests and logs
};

// `name` is the file's name or path (its last component counts), `creationTime`
// its creation time as a FILETIME (0 when there is none).
Recognition Recognise(const char* name, size_t nameLength, const uint8_t* bytes, size_t size, uint64_t creationTime);

// The listing of a recognised program (listing.h).
Status AppendProgramListing(String& out, const Recognition& what, const uint8_t* bytes, size_t size);

}  // namespace vidok
