// The Parvel content plug-in's columns: the eight values of a .mbd image,
// computed from its bytes. Portable; the entry points only open and map the file.
#pragma once
#include <cstdint>

namespace parvel {

constexpr int kFieldCount = 8;
// Files above 64 MiB are refused before any of their bytes are looked at.
constexpr uint64_t kMaxImageFileSize = 67108864;
// "Format" needs at most 25 characters and the terminator; the host must offer 28.
constexpr int kFormatMinBuffer = 28;

// Writes the detect string (EXT="MBD") when it fits, else an empty string.
int ContentDetectString(char* detectString, int maxlen);
// Name and type of field `index` (0..7); 0 and the name left alone for any other.
int ContentSupportedField(int index, char* fieldName, char* units, int maxlen);
// Field `index` of the file whose `size` bytes are at `bytes` (never read when
// the file is refused): writes a 32-bit or 64-bit integer or the format text to
// `value` and returns its field type, or -1 when the file is no readable image
// for that field, the index is unknown or the text does not fit `maxlen` bytes.
int ContentFieldValue(const uint8_t* bytes, uint64_t size, int index, void* value, int maxlen);

}  // namespace parvel
