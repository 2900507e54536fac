// The support library where it really runs: message boxes over the host's
// window, the end of a thread on a fatal error, and the file handle's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/file_handle.h"
#include "common/heap.h"
#include "tests/integration/support.h"

namespace {

std::string SystemText(DWORD error) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                 nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
                 nullptr);
  std::string result = text ? text : "";
  LocalFree(text);
  return result;
}

std::vector<host::CaughtBox> Shown(Status status, WindowHandle owner = nullptr) {
  host::BoxLog log;
  host::CallResult call = host::RunOnWorker([&] { ShowError(status, owner); }, log);
  EXPECT_FALSE(call.threadEnded);
  return log.boxes;
}

TEST(ShowError, OsErrorTextFirstThenTheMessage) {
  auto boxes = Shown(Status::OsError(ERROR_ACCESS_DENIED, "Error saving settings."));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Test error");
  EXPECT_EQ(boxes[0].text, SystemText(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(boxes[0].text.empty());
  EXPECT_EQ(boxes[1].caption, "Test error");
  EXPECT_EQ(boxes[1].text, "Error saving settings.");
  for (const auto& box : boxes) EXPECT_TRUE(box.ownedByHostWindow);
}

TEST(ShowError, OutOfMemoryIsNotEnoughMemory) {
  auto boxes = Shown(Status::OutOfMemory());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Not enough memory");
  boxes = Shown(Status{StatusFailed | StatusShow | StatusOsError, 0, 8, "Archive path too long"});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Not enough memory");
  EXPECT_EQ(boxes[1].text, "Archive path too long");
}

TEST(ShowError, ShowsOnlyFailuresMarkedToBeShown) {
  EXPECT_TRUE(Shown(Status{StatusFailed | StatusOsError, 0, 5, "hidden"}).empty());
  EXPECT_TRUE(Shown(Status{StatusShow, 0, 0, "not failed"}).empty());
  EXPECT_TRUE(Shown(Status::Code(E_EWRITE)).empty());
  // An error the system has no text for shows no box of its own; the message still shows.
  auto boxes = Shown(Status::OsError(0x2ABCDEF0u, "Only this"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Only this");
}

TEST(ShowError, WideMessagesAndAGivenOwner) {
  HWND owner = host::HostWindow();
  auto boxes = Shown(Status::WideMessage(u"Disk \u00e9t\u00e9 full"), owner);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Disk \xC3\xA9t\xC3\xA9 full");
  EXPECT_EQ(boxes[0].owner, owner);
}

TEST(FindHostWindow, TheVisibleUnownedWindowOfThisProcess) {
  HWND host = host::HostWindow();
  EXPECT_EQ(FindHostWindow(), host);
  ShowWindow(host, SW_HIDE);
  EXPECT_EQ(FindHostWindow(), nullptr);
  ShowWindow(host, SW_SHOWNORMAL);
}

TEST(FatalError, ShowsItsBoxAndEndsOnlyTheCallingThread) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {nullptr, "Unrecoverable error occured.\nPlease report to the author!\n"},
      {"Internal error GN39", "Unrecoverable error occured.\nPlease report to the author!\n\nInternal error:\nGN39"},
      {"Index out of list",
       "Unrecoverable error occured.\nPlease report to the author!\n\nInternal error:\nIndex out of list"},
  };
  for (const auto& c : cases) {
    host::BoxLog log;
    bool returned = false;
    host::CallResult call = host::RunOnWorker(
        [&] {
          FatalError(c.text);
          returned = true;
        },
        log);
    EXPECT_TRUE(call.threadEnded);
    EXPECT_EQ(call.exitCode, 10u);
    EXPECT_FALSE(returned);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].caption, "Test error");
    // MessageBox shows the text; a trailing line break is not part of the static text.
    std::string expected = c.shown;
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    std::string shown = log.boxes[0].text;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(log.boxes[0].owner, nullptr);
  }
}

TEST(FatalError, HeapDamageEndsTheThreadThatFindsIt) {
  host::BoxLog log;
  host::CallResult call = host::RunOnWorker(
      [] {
        auto* block = static_cast<uint8_t*>(Allocate(10));
        block[10] = 0;
        Free(block);
      },
      log);
  EXPECT_TRUE(call.threadEnded);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_NE(log.boxes[0].text.find("Internal error:\nMemory corrupted"), std::string::npos);
}

// The guarded heap's block header is laid out differently in the two widths
// (common/heap.h); each build must carry its own.
TEST(GuardedHeap, BlocksCarryTheHeaderOfThisWidth) {
  auto* block = static_cast<uint8_t*>(Allocate(10));
  ASSERT_NE(block, nullptr);
#ifdef _WIN64
  const std::vector<uint8_t> header{10, 0, 0, 0, 0, 0, 0x66, 0x99};  // 48-bit size, guard 0x9966
#else
  const std::vector<uint8_t> header{10, 0, 0, 0, 0x11, 0x33, 0x66, 0x99};  // u32 size, guard 0x99663311
#endif
  EXPECT_EQ(std::vector<uint8_t>(block - heap::kHeaderSize, block), header);
  EXPECT_EQ(std::vector<uint8_t>(block + 10, block + 14), (std::vector<uint8_t>{0x99, 0x66, 0x33, 0xFF}));
  Free(block);
}

TEST(GuardedHeap, TheLargestSizesOfThisWidth) {
  // A size that overflows with its header and trailer: null in both widths.
  EXPECT_EQ(Allocate(SIZE_MAX - heap::kOverhead + 1), nullptr);
  host::BoxLog log;
  void* block = &log;
#ifdef _WIN64
  // A size past 48 bits does not fit the header: an internal error.
  host::CallResult call = host::RunOnWorker([&] { block = Allocate(size_t{1} << 48); }, log);
  EXPECT_TRUE(call.threadEnded);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].text.rfind("Unrecoverable error occured.", 0), 0u);
#else
  // Every size fits the u32 header: only the system refuses, and the thread goes on.
  host::CallResult call = host::RunOnWorker([&] { block = Allocate(SIZE_MAX - heap::kOverhead); }, log);
  EXPECT_FALSE(call.threadEnded);
  EXPECT_EQ(block, nullptr);
  EXPECT_TRUE(log.boxes.empty());
#endif
}

TEST(FileHandle, EmptyFilesMapToTheMarker) {
  it::ScratchFolder folder;
  std::string path = folder.Path("empty");
  it::WriteFileBytes(path, {});
  fileHandle file;
  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Reading().With(FileFlag::Mapped)).ok());
  EXPECT_TRUE(file.IsEmptyMapping());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(file.View()), 1u);
  EXPECT_EQ(file.MappedSize(), 0u);
  EXPECT_TRUE(file.Close(true).ok());
  EXPECT_FALSE(file.IsEmptyMapping());
}

TEST(FileHandle, MapsWholeFilesAndReadsSeeksAndWrites) {
  it::ScratchFolder folder;
  std::string path = folder.Path("data");
  it::WriteFileBytes(path, {10, 20, 30, 40});
  fileHandle file;
  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Reading().With(FileFlag::Sequential | FileFlag::Mapped)).ok());
  ASSERT_EQ(file.Size(), 4u);
  EXPECT_EQ(file.View()[2], 30);
  uint8_t two[2];
  EXPECT_TRUE(file.Seek(1));
  EXPECT_TRUE(file.Read(two, 2));
  EXPECT_EQ(two[0], 20);
  EXPECT_EQ(two[1], 30);
  EXPECT_FALSE(file.Read(two, 2));  // only one byte left: a short read fails
  EXPECT_TRUE(file.Close(true).ok());

  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Writing(kOpenExisting)).ok());
  EXPECT_TRUE(file.SeekToEnd());
  EXPECT_TRUE(file.Write("\x32", 1));
  EXPECT_TRUE(file.Close(true).ok());
  EXPECT_EQ(it::ReadFileBytes(path), (std::vector<uint8_t>{10, 20, 30, 40, 50}));
}

TEST(FileHandle, CreatedOnlyWhenCreateAlwaysMadeTheFile) {
  it::ScratchFolder folder;
  std::string path = folder.Path("made");
  fileHandle file;
  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Writing(kCreateAlways)).ok());
  EXPECT_TRUE(file.Created());
  EXPECT_TRUE(file.Close(true).ok());
  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Writing(kCreateAlways)).ok());
  EXPECT_FALSE(file.Created());
  EXPECT_TRUE(file.Close(true).ok());
  // CREATE_NEW never counts as created, and fails with 16 over an existing file.
  Status again = file.Open(path.c_str(), FileOptions::Writing(kCreateNew));
  EXPECT_EQ(again.hostCode, E_ECREATE);
  EXPECT_EQ(file.LastError(), static_cast<uint32_t>(ERROR_FILE_EXISTS));
}

TEST(FileHandle, KeepsTheFirstOsErrorAndRefusesASecondOpen) {
  it::ScratchFolder folder;
  std::string path = folder.Path("one");
  it::WriteFileBytes(path, {1});
  fileHandle file;
  ASSERT_TRUE(file.Open(path.c_str(), FileOptions::Reading()).ok());
  Status second = file.Open(path.c_str(), FileOptions::Reading());
  EXPECT_EQ(second.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(second.text(), "Error 2834 (fileHandle already opened)");
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_EQ(file.LastError(), 131u);  // ERROR_NEGATIVE_SEEK, no system call
  EXPECT_FALSE(file.Write("x", 1));   // opened read-only: a later error does not replace the first
  EXPECT_EQ(file.LastError(), 131u);
  EXPECT_TRUE(file.Close(true).ok());

  fileHandle closed;
  uint8_t none;
  EXPECT_TRUE(closed.Read(&none, 0));  // a read of nothing succeeds on a closed object
  EXPECT_TRUE(closed.Close(false).ok());
}

TEST(FileHandle, DeleteOnCloseUnlessKept) {
  it::ScratchFolder folder;
  std::string kept = folder.Path("kept"), dropped = folder.Path("dropped"), destroyed = folder.Path("destroyed");
  {
    fileHandle file;
    ASSERT_TRUE(
        file.Open(kept.c_str(), FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose))
            .ok());
    EXPECT_TRUE(file.Close(true).ok());
    ASSERT_TRUE(file.Open(dropped.c_str(),
                          FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose))
                    .ok());
    EXPECT_TRUE(file.Close(false).ok());
    ASSERT_TRUE(file.Open(destroyed.c_str(),
                          FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose))
                    .ok());
  }  // destroyed while open: closed and deleted
  EXPECT_TRUE(it::FileExists(kept));
  EXPECT_FALSE(it::FileExists(dropped));
  EXPECT_FALSE(it::FileExists(destroyed));

  // A delete that the system refuses (a read-only file) fails the close with 17.
  fileHandle file;
  std::string readOnly = folder.Path("read-only");
  it::WriteFileBytes(readOnly, {1});
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(file.Open(readOnly.c_str(), FileOptions::Reading().With(FileFlag::DeleteOnClose)).ok());
  EXPECT_EQ(file.Close(false).hostCode, E_ECLOSE);
  EXPECT_EQ(file.LastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(it::FileExists(readOnly));
}

TEST(FileHandle, TooLargeFilesReturnTheCallersStatusAndAreClosed) {
  it::ScratchFolder folder;
  std::string path = folder.Path("big");
  it::WriteFileBytes(path, std::vector<uint8_t>(100, 7));
  fileHandle file;
  Status tooLarge = Status::Code(E_UNKNOWN_FORMAT);
  Status opened = file.Open(path.c_str(), FileOptions::Reading().With(FileFlag::Mapped).AtMost(99, tooLarge));
  EXPECT_EQ(opened.hostCode, E_UNKNOWN_FORMAT);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(DeleteFileA(path.c_str()));  // no handle was left open
  // A file that CREATE_ALWAYS made and that fails is deleted again when asked.
  Status made =
      file.Open(path.c_str(),
                FileOptions::Writing(kCreateAlways).With(FileFlag::DeleteOnClose).AtMost(0, Status::Code(E_EWRITE)));
  EXPECT_TRUE(made.ok());  // 0 bytes is not above 0
  EXPECT_TRUE(file.Close(false).ok());
  EXPECT_FALSE(it::FileExists(path));
}

TEST(FileHandle, WidePaths) {
  it::ScratchFolder folder;
  std::wstring path = host::FromUtf8(folder.Path("\xC3\xA9t\xC3\xA9.bin"));
  fileHandle file;
  ASSERT_TRUE(file.Open(reinterpret_cast<const char16_t*>(path.c_str()),
                        FileOptions::Writing(kCreateNew).With(FileFlag::DeleteOnClose))
                  .ok());
  EXPECT_TRUE(file.Write("abc", 3));
  EXPECT_TRUE(file.Close(false).ok());  // deleted through the wide path
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
