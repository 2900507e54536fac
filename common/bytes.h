// Little-endian fields at named offsets of byte buffers. Callers check the
// length of the buffer before they read or write a field.
#pragma once
#include <cstdint>

inline uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t GetU32(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
}

inline void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
