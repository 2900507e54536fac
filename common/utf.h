// Conversions between UTF-16 (the host's wide text) and UTF-8 (file names and
// the host's 8-bit text on Linux).
#pragma once
#include <cstdint>

#include "common/status.h"
#include "common/string.h"

// Appends `text` (NUL-terminated UTF-16) as UTF-8; a lone surrogate becomes
// U+FFFD.
Status AppendUtf8(String& out, const char16_t* text);
// Appends `text` (NUL-terminated UTF-8) as UTF-16; a byte that starts no valid
// sequence becomes U+FFFD.
Status AppendUtf16(WString& out, const char* text);
// Appends `list` (UTF-16 texts, each NUL-terminated, ended by an empty one:
// the host's add and delete lists) as the same list in UTF-8.
Status AppendUtf8List(String& out, const char16_t* list);
