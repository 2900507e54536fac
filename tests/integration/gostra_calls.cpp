#include "tests/integration/gostra_calls.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace gostra_it {

const GostraCopy& Defaults() {
  static GostraCopy defaults;
  return defaults;
}

std::string Boxes(const host::BoxLog& log) {
  std::string text;
  for (const auto& box : log.boxes) text += host::FormatBox(box) + "\n";
  return text;
}

Outcome Pack(const GostraCopy& gostra, const std::string& image, const std::string& folder,
             const std::vector<std::string>& names, int flags) {
  host::PackRequest request;
  request.image = image;
  request.srcPath = folder + "\\";
  request.names = names;
  request.flags = flags;
  host::BoxLog log;
  host::CallOutcome outcome = host::Pack(gostra.plugin(), request, log);
  EXPECT_FALSE(outcome.call.threadEnded);
  return {outcome.result, Boxes(log)};
}

Outcome Delete(const GostraCopy& gostra, const std::string& image, const std::vector<std::string>& names) {
  host::BoxLog log;
  host::CallOutcome outcome = host::Delete(gostra.plugin(), image, names, false, log);
  EXPECT_FALSE(outcome.call.threadEnded);
  return {outcome.result, Boxes(log)};
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(host::FromUtf8(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(host::ToUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace gostra_it
