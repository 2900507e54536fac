// What the Gostra integration tests share: the plug-in with its defaults, the
// packing and deleting calls as the file manager makes them with what they
// showed, and the files a folder holds.
#pragma once
#include <string>
#include <vector>

#include "tests/integration/gostra_hooks.h"
#include "tests/integration/support.h"

namespace gostra_it {

// A copy of the plug-in with the built-in options, loaded once per program.
const GostraCopy& Defaults();

// Every box a call showed, one "[caption] text" line each.
std::string Boxes(const host::BoxLog& log);

struct Outcome {
  int code = -1;
  std::string boxes;
};
// PackFiles of `names` (relative to `folder`) into `image`; the worker thread must survive.
Outcome Pack(const GostraCopy& gostra, const std::string& image, const std::string& folder,
             const std::vector<std::string>& names, int flags = 0);
// DeleteFiles of the listed `names`.
Outcome Delete(const GostraCopy& gostra, const std::string& image, const std::vector<std::string>& names);

// The names of the files (not folders) in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace gostra_it
