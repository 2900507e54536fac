// The variables area after a program (layout.h), shown below its listing as
// lines that zmakebas ignores (they begin with "#"): numbers as PRINT writes
// them, strings with the escapes of the listing, arrays with their dimensions
// row by row, FOR variables with their limit, step and loop.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace vidok {

// Appends "# Variables:" and one or more lines per variable of bytes[0,
// length), up to the end mark 0x80 or the end; a variable cut short or a byte
// that starts none ends the lines with a note naming its offset, counted from
// `base` (the offset of bytes[0] in the program).
Status AppendVariables(String& out, const uint8_t* bytes, uint32_t length, uint32_t base);

// Whether bytes[0, length) are whole variables up to the end, or up to an end
// mark 0x80 that is the last byte.
bool ReadsAsVariables(const uint8_t* bytes, uint32_t length);

}  // namespace vidok
