/*
 * Maps BASIC tokens to their keywords through a table indexed by the token's distance from
 * kFirstToken.
 */
#include "vidok_wlx/tokens.h"

#include "vidok_wlx/layout.h"

namespace vidok {
namespace {

// The position is the token, so an entry out of place would rename the tokens from there on; the
// assertion below checks the count, not the order.
constexpr const char* kKeywords[] = {
    "RND",     "INKEY$", "PI",      "FN",     "POINT",  "SCREEN$", "ATTR",   "AT",        "TAB",
    "VAL$",    "CODE",   "VAL",     "LEN",    "SIN",    "COS",     "TAN",    "ASN",       "ACS",
    "ATN",     "LN",     "EXP",     "INT",    "SQR",    "SGN",     "ABS",    "PEEK",      "IN",
    "USR",     "STR$",   "CHR$",    "NOT",    "BIN",    "OR",      "AND",    "<=",        ">=",
    "<>",      "LINE",   "THEN",    "TO",     "STEP",   "DEF FN",  "CAT",    "FORMAT",    "MOVE",
    "ERASE",   "OPEN #", "CLOSE #", "MERGE",  "VERIFY", "BEEP",    "CIRCLE", "INK",       "PAPER",
    "FLASH",   "BRIGHT", "INVERSE", "OVER",   "OUT",    "LPRINT",  "LLIST",  "STOP",      "READ",
    "DATA",    "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",   "REM",    "FOR",       "GO TO",
    "GO SUB",  "INPUT",  "LOAD",    "LIST",   "LET",    "PAUSE",   "NEXT",   "POKE",      "PRINT",
    "PLOT",    "RUN",    "SAVE",    "RANDOMIZE", "IF",  "CLS",     "DRAW",   "CLEAR",     "RETURN",
    "COPY",
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 0x100 - kFirstToken, "one keyword per token");

}  // namespace

// The range check keeps the subtraction from going negative; no upper check is needed, as the
// table reaches 0xFF.
const char* KeywordOf(uint8_t token) { return token >= kFirstToken ? kKeywords[token - kFirstToken] : nullptr; }

// These are three neighbours in the table: 0xC7 - 0xA5 = 34 is the entry "<=", followed by ">="
// and "<>".
bool IsSymbolKeyword(uint8_t token) { return token >= 0xC7 && token <= 0xC9; }

}  // namespace vidok
