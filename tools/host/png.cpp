/*
 * Builds a complete PNG in memory and writes it to disk in one call. WritePng prefixes each pixel
 * row with a filter byte, Stored wraps the rows in a zlib stream without compressing them, and
 * Chunk frames each part with its length and checksum.
 */
#include "tools/host/png.h"

#include <cstdio>

#include "tools/host/driver.h"

namespace host {
namespace {

// Returns the running value without the final inversion, which Chunk applies. Bits are taken
// lowest first, hence the right shifts and the reflected polynomial.
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and the data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(&out[start], out.size() - start) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks (at most 65,535 bytes each).
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  // Testing at the end gives even empty input its one final block. 100,000 bytes become blocks of
  // 65,535 and 34,465, with only the second marked last.
  do {
    size_t count = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + count == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(count >> 8));
    // Each block repeats its length inverted. Both go low byte first, unlike the big-endian
    // numbers elsewhere in a PNG.
    out.push_back(static_cast<uint8_t>(~count));
    out.push_back(static_cast<uint8_t>(~count >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + count);
    at += count;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, which ends the zlib stream.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, b << 16 | a);
  return out;
}

}  // namespace

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != size_t{width} * height * 3 || width == 0 || height == 0) return false;
  std::vector<uint8_t> raw;
  raw.reserve((size_t{width} * 3 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb.begin() + size_t{y} * width * 3, rgb.begin() + size_t{y + 1} * width * 3);
  }
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", Stored(raw));
  Chunk(file, "IEND", {});
  FILE* out = _wfopen(FromUtf8(path).c_str(), L"wb");
  if (out == nullptr) return false;
  bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed even after a short write, and a failed close also counts as failure because
  // buffered data may be flushed only then.
  return fclose(out) == 0 && written;
}

}  // namespace host
