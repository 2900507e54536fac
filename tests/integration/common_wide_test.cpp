// The support library as the UTF-16 plug-in has it: system texts and "Not
// enough memory" through the wide functions.
#include <gtest/gtest.h>

#include "common/error_display.h"
#include "tests/integration/support.h"

namespace {

std::vector<host::CaughtBox> Shown(Status status) {
  host::BoxLog log;
  host::RunOnWorker([&] { ShowError(status, nullptr); }, log);
  return log.boxes;
}

TEST(ShowErrorWide, OsErrorTextsAndTheOutOfMemoryText) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                 nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string system = host::ToUtf8(text);
  LocalFree(text);

  auto boxes = Shown(Status::OsError(ERROR_FILE_NOT_FOUND, "then this"));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Wide error");
  EXPECT_EQ(boxes[0].text, system);
  EXPECT_EQ(boxes[1].text, "then this");
  EXPECT_TRUE(boxes[0].ownedByHostWindow && boxes[1].ownedByHostWindow);

  boxes = Shown(Status::OutOfMemory());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Wide error");
  EXPECT_EQ(boxes[0].text, "Not enough memory");
}

}  // namespace
