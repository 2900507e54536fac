// The demo's tape image: a program that starts itself, a screen, the same
// screen under a name in other letter case, an array saved without its data,
// a block without header, and a name with characters Windows cannot show.
#include "tests/fixtures/tap_builder.h"
#include "tools/samples/samples.h"

namespace {

using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapData;
using fixtures::TapHeader;

bool MakeDemoTape(const std::string& folder) {
  std::vector<uint8_t> tape = Join({
      TapHeader(0, "GAME", 200, 10, 180), TapData(Pattern(200, 1)),
      TapHeader(3, "SCREEN", 6912, 16384, 0x8000), TapData(Pattern(6912, 2)),
      TapHeader(3, "screen", 6912, 16384, 0x8000), TapData(Pattern(6912, 3)),
      TapHeader(1, "scores", 40, 0x8E00, 0x8000),
      TapHeader(3, "A/B*C", 100, 32768, 0x8000), TapData(Pattern(100, 4)),
      TapData(Pattern(500, 5)),
  });
  return samples::WriteWholeFile(folder + "\\gostra-demo.tap", tape);
}

samples::SampleRegistration registration("gostra-demo.tap", MakeDemoTape);

}  // namespace
