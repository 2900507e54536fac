// make_samples.exe FOLDER: writes the demo's sample images. Each
// <area>_samples.cpp registers the images of its plug-in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

using Maker = bool (*)(const std::string& folder);

struct SampleRegistration {
  SampleRegistration(const char* name, Maker make);
};

// Writes a whole file (Windows path, UTF-8); false on failure.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace samples
