// Writing pictures as PNG files: 8-bit RGB, stored (uncompressed) deflate
// blocks, which every viewer reads. Enough for pictures of dialogs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// `rgb` holds height rows of width pixels, 3 bytes each, top row first.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

}  // namespace host
