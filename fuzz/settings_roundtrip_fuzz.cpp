// A settings file is the user's, and may hold anything an editor or another
// version of the plug-in put there. Whatever it holds, loading it gives a
// record that, saved and loaded again, is the same record: nothing read is
// lost or changed by the save, and no stored value outlives a save that
// should have replaced it. Input: one byte picking the plug-in (Parvel,
// Gostra, Lumeck), then the text of its settings file. Run through the
// plug-ins' own file-backed settings, in a folder of their own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host_services.h"
#include "common/profile_settings.h"
#include "gostra_wcx/gostra_config.h"
#include "lumeck_wcx/lumeck_config.h"
#include "parvel_wcx/parvel_config.h"

using namespace parvel;
using namespace gostra;
using namespace lumeck;

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

int Quiet(char*, char*, int32_t) { return 0; }

std::string gFolder;

// Leaves nothing behind in the temporary folder when the run ends.
void RemoveFolder() {
  for (const char* name : {kParvelSettingsFile, kGostraSettingsFile, kLumeckSettingsFile})
    unlink((gFolder + "/" + name).c_str());
  rmdir(gFolder.c_str());
}

// The settings folder, named to the plug-ins as the host names it.
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/settings_roundtrip_fuzz_XXXXXX";
    std::string made = mkdtemp(pattern);
    tExtensionStartupInfo info;
    memset(&info, 0, sizeof info);
    info.StructSize = sizeof info;
    memcpy(info.PluginConfDir, made.c_str(), made.size() + 1);
    info.MessageBox = Quiet;
    host_services::Take(&info);
    gFolder = made;
    atexit(RemoveFolder);
    return made;
  }();
  return folder;
}

void Store(const char* fileName, const uint8_t* text, size_t size) {
  std::string path = Folder() + "/" + fileName;
  FILE* file = fopen(path.c_str(), "wb");
  Check(file != nullptr);
  Check(fwrite(text, 1, size, file) == size);
  Check(fclose(file) == 0);
}

// Whole records compared byte for byte: each starts as a copy of the defaults,
// so that bytes no field owns are equal too.
template <typename Record>
bool Same(const Record& a, const Record& b) {
  return memcmp(&a, &b, sizeof a) == 0;
}

// Parvel's and Gostra's records: loaded over the defaults, saved, loaded again.
template <typename Record>
void RoundTrip(const char* fileName, const char* section, uint32_t longestName, const Record& defaults,
               void (*read)(Settings&, Record&), Status (*write)(Settings&, Record&), const uint8_t* text,
               size_t size) {
  Store(fileName, text, size);
  ProfileSettings<char> settings(section);
  Check(settings.StartUp(nullptr, fileName, longestName));
  Record loaded = defaults;
  read(settings, loaded);
  Record saved = loaded;
  Check(write(settings, saved).ok());
  Record again = defaults;
  read(settings, again);
  Check(Same(loaded, again));
}

// As Lumeck's start-up reads it: the disk count as text, when it is there and
// not too long.
LumeckConfig LoadLumeck(ProfileSettings<char16_t>& settings) {
  char16_t count[64];
  uint32_t read = settings.ReadText(kNewImageDiskCount, count, 64);
  LumeckConfig config = LumeckDefaults();
  ReadLumeckConfig(settings, read > 0 && read < 63 ? count : nullptr, config);
  return config;
}

void Lumeck(const uint8_t* text, size_t size) {
  Store(kLumeckSettingsFile, text, size);
  ProfileSettings<char16_t> settings("Lumeck");
  Check(settings.StartUp(nullptr, kLumeckSettingsFile, kLumeckLongestName));
  LumeckConfig loaded = LoadLumeck(settings);
  WriteLumeckConfig(settings, loaded);
  Check(Same(loaded, LoadLumeck(settings)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      RoundTrip(kParvelSettingsFile, "Parvel", kParvelLongestName, ParvelDefaults(), ReadParvelConfig,
                WriteParvelConfig, data + 1, size - 1);
      break;
    case 1:
      RoundTrip(kGostraSettingsFile, "Gostra", kGostraLongestName, GostraDefaults(), ReadGostraConfig,
                WriteGostraConfig, data + 1, size - 1);
      break;
    default:
      Lumeck(data + 1, size - 1);
      break;
  }
  return 0;
}
