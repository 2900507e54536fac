// The text of one BASIC line as the listing shows it, written so that zmakebas
// (Debian's text-to-BASIC tool) reads it back into the same bytes:
//   - keywords in capitals, with spaces around them as the ROM lists them
//     (zmakebas drops every space outside strings and REM);
//   - the hidden five-byte numbers left out (zmakebas makes them anew from
//     the digits);
//   - in strings and REM: block graphics as "\" and a two-character drawing
//     ("\':"), UDGs as "\a".."\u", (c) as "\*", "\" as "\\", and every other
//     byte that is no printable character (tokens, control codes with their
//     operand bytes) as "\{n}";
//   - in the program text itself every such byte as "\{n}", and so is a
//     stored space, a digit that carries no hidden number, and the first
//     letters of a name that zmakebas would take for a keyword ("\{112}i").
// A line never ends with "\" (zmakebas would join the next line to it).
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

namespace vidok {

// Appends the text of a line (its bytes without the closing 0x0D).
Status AppendLineText(String& out, const uint8_t* text, uint32_t length);

// Appends bytes as they stand inside a string: "...", with the escapes of
// strings and REM (the quotes themselves are the caller's).
Status AppendStringText(String& out, const uint8_t* text, uint32_t length);

}  // namespace vidok
