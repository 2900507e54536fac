// The names under which tape entries are listed, and the reading of file names
// given back to the plug-in.
//
// TR-DOS form:  [<number><separator>]<name>.[$]<type>   e.g. "000!   GAME.B"
//               [<number><separator>]data<n>[.$C]        (no header block)
// Parvel form:  the BS-DOS host name of the entry's FileEntry (common/naming.h)
//               headerless<n>                           (no header block)
// Either form:  a duplicate suffix "[2]", "[3]", ... after a name that an
//               earlier entry already has (letters A-Z compared without case).
// Bytes that cannot stand in a Windows name, bytes from 0x7F on and "#" are
// written as "#" and two upper-case hexadecimal digits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "common/string.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_model.h"

namespace gostra {

constexpr uint32_t kMaxListedName = 259;  // the host's FileName holds 260 bytes
constexpr uint32_t kMaxNumberedEntries = 256;

extern const char kTooManyForNumbering[];
extern const char kFilenameTooLong[];  // "Filename too long"

// The name of `entry` into `out` (replacing what it held): the plain name and,
// with `withSuffix`, its duplicate suffix. Fails with "Filename too long" when it
// would not fit the host's field.
Status entryName(const TapeModel& model, const TapeEntry& entry, bool withSuffix, String& out);

// The checks made when an image is opened, after parseImage: no more than 256
// entries when TR-DOS names are numbered, then the duplicate counts.
Status checkNames(TapeModel& model);
// The first of those checks: no more than 256 entries when TR-DOS names are numbered.
Status CheckNumbering(const GostraConfig& config, uint32_t entryCount);
// Appends the duplicate suffix of `entry` to its plain name: "[n]" with n its
// duplicateCount + 1, nothing for a count of 0; "Filename too long" past 259.
Status AddDuplicateSuffix(const TapeEntry& entry, String& name);
// The key under which duplicates are counted: the name with A to Z folded to
// lower case, into `key` (kMaxListedName bytes); returns its length.
uint32_t DuplicateKey(String& name, uint8_t* key);
// Sets every entry's duplicateCount: how many earlier entries have the same
// plain name. A name that cannot be formed ends the counting silently; its
// failure shows when the host lists that entry.
void countDuplicates(TapeModel& model);

// The length of a number prefix (two upper-case hexadecimal or three decimal
// digits and the separator, escaped as names carry it) at the start of `name`,
// or 0. The width of the configured numbering is tried first.
uint32_t skipNumberPrefix(const char* name, size_t length, const GostraConfig& config);
// A name for a block without header: "headerless<digits>", or "data<digits>"
// after any number prefix when `creationTime` is the headerless marker.
bool isHeaderlessName(const char* name, size_t length, uint64_t creationTime, const GostraConfig& config);

struct TrdosName {
  uint8_t typeCharacter = 'C';
  uint8_t name[10];             // space-padded
  bool hobeta = false;          // the extension began with "$" (detectHobeta on)
  uint32_t nameLength = 0;      // decoded bytes before the dot, all of them
  uint32_t extensionLength = 0; // decoded characters after the dot, "$" included
};
// A file name of the TR-DOS form read back into a tape header's type and name.
TrdosName parseTrdosName(const char* name, size_t length, const GostraConfig& config);
// The tape header type of a name read back: 0 for "B" alone, 3 for "C" with an
// extension of 1 or 3 characters, otherwise the type character itself.
uint8_t TrdosBlockType(const TrdosName& name);

}  // namespace gostra
