// Whatever file the host hands over, the Linux libraries answer with a code
// and never crash it: the input becomes an image file (the first byte picks
// .mbd, .tap or .mbh, whether its entries are tested or extracted, and whether
// a multi-disk image is padded to whole slots), which the plug-ins' exports
// open, list, test or extract and close as the host does; the content plug-in
// computes every column of it. Exercised through
// the real exports of the libraries this fuzz build makes, loaded as the host
// loads them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/linux_host/driver.h"

namespace {

using namespace linux_host;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Plugins {
  Plugin parvel, gostra, lumeck, wdx;
  std::string folder;
  Plugins() {
    char pattern[] = "/tmp/linux_exports_fuzz_XXXXXX";
    folder = mkdtemp(pattern);
    LoadOptions options;
    options.configFolder = folder;
    std::string error;
    std::string bin = LINUX_PLUGIN_DIR;
    Check(parvel.Load(bin + "/Parvel.wcx", options, &error) && gostra.Load(bin + "/Gostra.wcx", options, &error) &&
          lumeck.Load(bin + "/Lumeck.wcx", options, &error) && wdx.Load(bin + "/Parvel.wdx", options, &error));
  }
};

Plugins& Loaded() {
  static Plugins plugins;
  return plugins;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    std::string command = "rm -rf '" + path + "'";
    Check(system(command.c_str()) == 0);
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Plugins& plugins = Loaded();
  uint8_t options = data[0];
  static const char* const kExtensions[] = {".mbd", ".tap", ".mbh"};
  int kind = (options & 3) % 3;
  const Plugin& plugin = kind == 0 ? plugins.parvel : kind == 1 ? plugins.gostra : plugins.lumeck;
  std::string image = plugins.folder + "/image" + kExtensions[kind];
  FILE* file = fopen(image.c_str(), "wb");
  Check(file != nullptr);
  if (size > 1) Check(fwrite(data + 1, 1, size - 1, file) == size - 1);
  Check(fclose(file) == 0);
  // A multi-disk image holds whole 2 MiB slots: bit 4 pads the input with
  // zeros (a sparse file) up to the next one, so that a short input is a disk.
  if (kind == 2 && (options & 0x10)) {
    const off_t slot = 2097152;
    off_t length = static_cast<off_t>(size - 1);
    Check(truncate(image.c_str(), length == 0 ? slot : (length + slot - 1) / slot * slot) == 0);
  }

  std::string out = plugins.folder + "/out";
  mkdir(out.c_str(), 0755);
  bool extract = (options & 4) != 0;
  int count = 0;
  Walk walk = WalkArchive(plugin, image, extract ? PK_OM_EXTRACT : PK_OM_LIST, [&](const Entry& entry) {
    Action action;
    if (S_ISDIR(entry.attr) || ++count > 16) return action;
    action.operation = extract ? PK_EXTRACT : PK_TEST;
    // Flat: the entry's number, so that no name of the image makes a path.
    action.destName = out + "/" + std::to_string(count);
    return action;
  });
  Check(!walk.threadEnded);
  for (const Entry& entry : walk.entries) Check(entry.problem.empty());
  if (walk.opened) Check(walk.closeResult == 0);
  if (kind == 0)
    for (int field = 0; field < 8; ++field) {
      FieldValue value = GetValue(plugins.wdx, image, field, 64, (options & 8) != 0);
      Check(value.text.find("!!") == std::string::npos);
    }
  RemoveTree(out);
  unlink(image.c_str());
  return 0;
}
