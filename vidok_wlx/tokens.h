// The keywords of the 48K BASIC: what the tokens 0xA5..0xFF stand for.
#pragma once
#include <cstdint>

namespace vidok {

// The keyword of a token (0xA5..0xFF) as the listing writes it ("GO TO",
// "<=", "OPEN #"); null for any other byte.
const char* KeywordOf(uint8_t token);

// Whether a keyword is one of the comparison tokens <=, >=, <>, which are
// written without spaces around them.
bool IsSymbolKeyword(uint8_t token);

}  // namespace vidok
