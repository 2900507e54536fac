// New multi-disk images through the real DLL, as the file manager packs into an
// .mbh that does not exist: the dialog that asks for the disk count and the
// template, what is written, the defaults kept, progress, and every way the
// call can end without an image (cancel, stop, a bad template).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lumeck_wcx/lumeck_ids.h"
#include "tests/integration/lumeck_images.h"
#include "tests/integration/support.h"

#include <psapi.h>  // after windows.h

namespace {

using lumeck_it::DiskBytes;
using lumeck_it::FilledSlot;
using lumeck_it::kSlot;
using lumeck_it::TemplatePathLine;

constexpr int kCount = IDC_NEW_DISK_COUNT, kSize = IDC_NEW_IMAGE_SIZE, kFill = IDC_NEW_FILL_FROM_TEMPLATE,
              kTemplate = IDC_NEW_TEMPLATE_PATH, kMessage = IDC_MESSAGE_LINE;
const char kCountMessage[] = "Please enter number between 1 and 1000000000";

// A copy of the plug-in in a folder of its own (its settings file beside it),
// and a folder of sources.
struct Place {
  it::ScratchFolder scratch;
  std::string sources = scratch.Path("src");
  std::unique_ptr<it::PluginCopy> lumeck;
  explicit Place(const std::vector<std::string>& settings = {}) {
    CreateDirectoryW(host::FromUtf8(sources).c_str(), nullptr);
    lumeck = std::make_unique<it::PluginCopy>(scratch.path(), IT_DLL("Lumeck.wcx"), "Lumeck", settings);
  }
  std::string Image(const std::string& name = "new.mbh") const { return scratch.Path(name); }
  std::string Source(const std::string& name) const { return sources + "\\" + name; }
  std::string Settings() const { return scratch.Path("Lumeck.cfg"); }
};

struct Created {
  int result = -1;
  host::BoxLog log;
  host::ProgressLog progress;
  std::vector<host::CaughtBox> Messages() const {
    std::vector<host::CaughtBox> boxes;
    for (const host::CaughtBox& box : log.boxes)
      if (box.isMessageBox) boxes.push_back(box);
    return boxes;
  }
  int Dialogs() const { return static_cast<int>(log.boxes.size() - Messages().size()); }
};

// PackFilesW into a new image, the dialog answered by `answer`.
std::unique_ptr<Created> Create(const Place& place, const std::string& image, const std::vector<std::string>& names,
                                std::function<void(host::DialogDriver&)> answer, int stopAtCall = 0, int flags = 0) {
  auto created = std::make_unique<Created>();
  created->log.onDialog = std::move(answer);
  created->progress.stopAtCall = stopAtCall;
  host::PackRequest request;
  request.image = image;
  request.srcPath = place.sources + "\\";
  request.names = names;
  request.flags = flags;
  host::CallOutcome outcome = host::Pack(place.lumeck->plugin(), request, created->log, &created->progress);
  EXPECT_FALSE(outcome.call.threadEnded);
  EXPECT_FALSE(outcome.call.timedOut);
  EXPECT_EQ(created->log.dialogsLeftOpen, 0);
  created->result = outcome.result;
  return created;
}

// Answers with a count (and, optionally, a template path), then OK.
std::function<void(host::DialogDriver&)> Answer(const std::string& count, const char* path = nullptr,
                                                 int fill = -1) {
  return [=](host::DialogDriver& d) {
    d.SetText(kCount, count);
    if (fill >= 0 && d.Checked(kFill) != (fill == 1)) d.Click(kFill);
    if (path != nullptr) d.SetText(kTemplate, path);
    EXPECT_TRUE(d.Click(IDOK)) << count;
  };
}

std::vector<int> Sizes(const host::ProgressLog& progress) {
  std::vector<int> sizes;
  for (const auto& call : progress.calls) {
    EXPECT_EQ(call.name, "(null)");
    sizes.push_back(call.size);
  }
  return sizes;
}

TEST(LumeckNewImage, WithoutSettingsTheDialogOffersTheDefaults) {
  Place place;
  it::WriteFileBytes(place.Source("a.mbd"), DiskBytes(1024, 1));
  it::WriteFileBytes(place.Source("b.mbd"), DiskBytes(1024, 2));
  auto created = Create(place, place.Image(), {"a.mbd", "b.mbd"}, [](host::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Lumeck - Create new MBH image");
    EXPECT_EQ(d.Text(kCount), "125");
    EXPECT_EQ(d.Text(kSize), "250 MB");
    EXPECT_FALSE(d.Checked(kFill));
    EXPECT_EQ(d.Text(kTemplate), "");
    EXPECT_FALSE(d.Enabled(kTemplate));
    EXPECT_EQ(d.Text(kMessage), "");
    EXPECT_TRUE(d.Bold(kMessage));
    EXPECT_TRUE(d.Enabled(IDOK));
    EXPECT_EQ(GetFocus(), d.Control(kCount));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(created->result, E_EABORTED);
  EXPECT_EQ(created->Dialogs(), 1);
  EXPECT_TRUE(created->Messages().empty());
  ASSERT_EQ(created->log.boxes.size(), 1u);
  EXPECT_TRUE(created->log.boxes[0].ownedByHostWindow);
  EXPECT_FALSE(it::FileExists(place.Image()));
  EXPECT_FALSE(it::FileExists(place.Settings()));  // nothing confirmed, nothing stored
  EXPECT_TRUE(created->progress.calls.empty());
}

TEST(LumeckNewImage, OneDiskFileIsOfferedAsTheTemplateAndFillsEverySlot) {
  Place place;
  const std::vector<uint8_t> disk = DiskBytes(737280, 4);
  it::WriteFileBytes(place.Source("x.mbd"), disk);
  auto created = Create(
      place, place.Image(), {"x.mbd"},
      [&](host::DialogDriver& d) {
        EXPECT_EQ(d.Text(kTemplate), place.Source("x.mbd"));
        EXPECT_TRUE(d.Checked(kFill));
        EXPECT_TRUE(d.Enabled(kTemplate));
        d.Type(kCount, "3");
        EXPECT_EQ(d.Text(kSize), "6 MB");
        EXPECT_TRUE(d.Click(IDOK));
      },
      0, PK_PACK_MOVE_FILES);
  EXPECT_EQ(created->result, 0);
  EXPECT_TRUE(created->Messages().empty());
  std::vector<uint8_t> expected;
  for (int d = 0; d < 3; ++d) {
    std::vector<uint8_t> slot = FilledSlot(disk);
    expected.insert(expected.end(), slot.begin(), slot.end());
  }
  EXPECT_EQ(it::ReadFileBytes(place.Image()), expected);
  EXPECT_TRUE(it::FileExists(place.Source("x.mbd")));  // a new image never deletes its sources
  EXPECT_EQ(it::ReadLines(place.Settings()),
            (std::vector<std::string>{"[Lumeck]", "NewImage_DiskCount=3", TemplatePathLine(place.Source("x.mbd"))}));

  // The image lists as three disks.
  host::BoxLog log;
  host::WcxWalk walk = host::Walk(place.lumeck->plugin(), place.Image(), host::WalkOptions{}, log);
  EXPECT_EQ(walk.entries.size(), 3u);
}

TEST(LumeckNewImage, WithoutATemplateEverySlotIsZero) {
  Place place;
  auto created = Create(place, place.Image(), {"readme.txt", "1.mbd"}, Answer("3"));
  EXPECT_EQ(created->result, 0);
  EXPECT_EQ(it::ReadFileBytes(place.Image()), std::vector<uint8_t>(3 * kSlot, 0));
}

TEST(LumeckNewImage, TheDiskCountIsCheckedAsItIsTyped) {
  Place place;
  auto created = Create(place, place.Image(), {"a", "b"}, [](host::DialogDriver& d) {
    struct Case {
      std::string text;
      bool typed;
      const char* size;  // null: invalid
    } cases[] = {
        {"0", true, nullptr},
        {"1000000001", true, nullptr},
        {"", false, nullptr},
        {"4294967297", true, nullptr},     // 2^32 + 1 must not pass as 1
        {"5000000000", false, nullptr},    // nor as 705,032,704
        {"12345678901", true, nullptr},    // typing stops at ten digits: 1234567890
        {"18446744073709551617", false, nullptr},
        {"12a", false, nullptr},
        {"1000000000", true, "2 000 000 000 MB"},
        {"1", true, "2 MB"},
        {"0000000040", false, "80 MB"},
        {"500", true, "1 000 MB"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      if (c.typed)
        d.Type(kCount, c.text);
      else
        d.SetText(kCount, c.text);
      EXPECT_EQ(d.Text(kMessage), c.size ? "" : kCountMessage);
      EXPECT_EQ(d.Text(kSize), c.size ? c.size : "");
      EXPECT_EQ(d.Enabled(IDOK), c.size != nullptr);
    }
    EXPECT_EQ(d.Text(kCount), "500");
    d.Type(kCount, "12345678901");
    EXPECT_EQ(d.Text(kCount), "1234567890");
    // OK by the keyboard while the count is invalid: the dialog stays.
    d.Command(IDOK, BN_CLICKED);
    EXPECT_TRUE(IsWindowVisible(d.window()));
    // The template edit follows the box.
    EXPECT_FALSE(d.Enabled(kTemplate));
    d.Click(kFill);
    EXPECT_TRUE(d.Enabled(kTemplate));
    d.Click(kFill);
    EXPECT_FALSE(d.Enabled(kTemplate));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(created->result, E_EABORTED);
  EXPECT_FALSE(it::FileExists(place.Image()));
}

TEST(LumeckNewImage, APathTypedWhileTheBoxIsNotTickedIsNotRemembered) {
  Place place({"NewImage_DiskCount=7", TemplatePathLine("C:\\old.mbd")});
  auto first = Create(place, place.Image("one.mbh"), {"a", "b"}, [](host::DialogDriver& d) {
    EXPECT_EQ(d.Text(kCount), "7");
    EXPECT_EQ(d.Text(kSize), "14 MB");
    EXPECT_EQ(d.Text(kTemplate), "C:\\old.mbd");
    EXPECT_FALSE(d.Checked(kFill));
    d.SetText(kTemplate, "C:\\typed.mbd");
    d.SetText(kCount, "2");
    EXPECT_TRUE(d.Click(IDOK));
  });
  EXPECT_EQ(first->result, 0);
  EXPECT_EQ(it::FileSize(place.Image("one.mbh")), 2 * kSlot);
  EXPECT_EQ(it::ReadLines(place.Settings()),
            (std::vector<std::string>{"[Lumeck]", "NewImage_DiskCount=2", TemplatePathLine("C:\\old.mbd")}));
  auto second = Create(place, place.Image("two.mbh"), {"a", "b"}, [](host::DialogDriver& d) {
    EXPECT_EQ(d.Text(kCount), "2");
    EXPECT_EQ(d.Text(kTemplate), "C:\\old.mbd");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(second->result, E_EABORTED);
}

TEST(LumeckNewImage, ProgressForEverySlotAndAStopLeavesNoFile) {
  Place place;
  it::WriteFileBytes(place.Source("t.mbd"), DiskBytes(4096, 9));
  auto whole = Create(place, place.Image(), {"t.mbd"}, Answer("3"));
  EXPECT_EQ(whole->result, 0);
  EXPECT_EQ(Sizes(whole->progress), (std::vector<int>{0, -33, -1000, 0, -66, -1000, 0, -100, -1000}));
  ASSERT_TRUE(DeleteFileW(host::FromUtf8(place.Image()).c_str()));

  // Stopped at the second slot's first call, with a template and without one.
  for (bool withTemplate : {true, false}) {
    SCOPED_TRACE(withTemplate);
    auto stopped = Create(place, place.Image(), {withTemplate ? "t.mbd" : "t.txt"}, Answer("3"), 4);
    EXPECT_EQ(stopped->result, E_EABORTED);
    EXPECT_EQ(Sizes(stopped->progress), (std::vector<int>{0, -33, -1000, 0, -66, -1000}));
    EXPECT_TRUE(stopped->Messages().empty());
    EXPECT_FALSE(it::FileExists(place.Image()));
  }
  // The answers of the dialog stand although no image was made.
  EXPECT_EQ(it::ReadLines(place.Settings())[1], "NewImage_DiskCount=3");
}

// The callback is taken by the call it was set for: a later call without a new
// one reports nothing.
int gCallbackCalls = 0;
int WCX_API CountingCallback(WcxChar16*, int) {
  ++gCallbackCalls;
  return 1;
}

TEST(LumeckNewImage, EachCallUsesOnlyTheCallbackSetForIt) {
  Place place;
  const host::WcxPlugin& lumeck = place.lumeck->plugin();
  host::BoxLog log;
  log.onDialog = Answer("2");
  int results[2] = {-1, -1};
  std::vector<int> calls;
  host::RunOnWorker(
      [&] {
        gCallbackCalls = 0;
        lumeck.SetProcessDataProcW(INVALID_HANDLE_VALUE, CountingCallback);
        for (int i = 0; i < 2; ++i) {
          std::wstring image = host::FromUtf8(place.Image("call" + std::to_string(i) + ".mbh"));
          std::wstring src = host::FromUtf8(place.sources + "\\"), list = L"a";
          list.push_back(0);
          list.push_back(0);
          results[i] = lumeck.PackFilesW(&image[0], nullptr, &src[0], &list[0], 0);
          calls.push_back(gCallbackCalls);
        }
      },
      log);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(calls, (std::vector<int>{6, 6}));
}

TEST(LumeckNewImage, EveryFailedCreationLeavesNoFile) {
  Place place;
  it::WriteFileBytes(place.Source("odd.mbd"), DiskBytes(1000, 1));
  it::WriteFileBytes(place.Source("big.mbd"), DiskBytes(kSlot + 1024, 1));
  struct Case {
    std::string name;    // the one name packed
    const char* fill;    // the template typed into the dialog (null: as offered)
    int result;
    const char* message; // null: none
  } cases[] = {
      {"odd.mbd", nullptr, 1, "Invalid size of MBD image"},
      {"big.mbd", nullptr, 1, "Invalid size of MBD image"},
      {"missing.mbd", nullptr, E_EOPEN, nullptr},
      {"a.txt", "", E_EOPEN, nullptr},  // the box ticked with no path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto created = Create(place, place.Image(), {c.name}, Answer("2", c.fill, 1));
    EXPECT_EQ(created->result, c.result);
    std::vector<host::CaughtBox> messages = created->Messages();
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].caption, "Lumeck error");
      EXPECT_EQ(messages[0].text, c.message);
    }
    EXPECT_FALSE(it::FileExists(place.Image()));
  }

  // A single image whose path would not fit the template field: refused before
  // the dialog.
  std::string deep = it::FolderOfLength(place.scratch, 255);
  host::PackRequest request;
  request.image = place.Image();
  request.srcPath = deep + "\\";
  request.names = {"x.mbd"};
  host::BoxLog log;
  EXPECT_EQ(host::Pack(place.lumeck->plugin(), request, log).result, E_EOPEN);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_TRUE(log.boxes[0].isMessageBox);
  EXPECT_EQ(log.boxes[0].text, "MBD image path is too long");
  EXPECT_FALSE(it::FileExists(place.Image()));
}

// The largest requests: no memory in proportion to the count, and a stop is
// obeyed at once. A callback that watches the process's memory as it goes.
struct Watch {
  uint64_t calls = 0;
  uint64_t stopAt = 0;  // 0: never
  size_t largestWorkingSet = 0;
} gWatch;

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

int WCX_API WatchingCallback(WcxChar16*, int size) {
  if (size != 0) return 1;
  ++gWatch.calls;
  if (gWatch.calls % 250000 == 1) gWatch.largestWorkingSet = std::max(gWatch.largestWorkingSet, WorkingSet());
  return gWatch.calls == gWatch.stopAt ? 0 : 1;
}

int CreateWatched(const Place& place, const std::string& image, const std::string& count, uint64_t stopAt) {
  host::BoxLog log;
  log.onDialog = Answer(count);
  int result = -1;
  gWatch = Watch{};
  gWatch.stopAt = stopAt;
  host::RunOnWorker(
      [&] {
        place.lumeck->plugin().SetProcessDataProcW(INVALID_HANDLE_VALUE, WatchingCallback);
        std::wstring path = host::FromUtf8(image), src = host::FromUtf8(place.sources + "\\"), list = L"a";
        list.append(2, L'\0');
        result = place.lumeck->plugin().PackFilesW(&path[0], nullptr, &src[0], &list[0], 0);
      },
      log);
  return result;
}

TEST(LumeckNewImage, HugeImagesHoldNoMemoryPerDiskAndStopAtOnce) {
  Place place;
  // Five million disks (10 TB, sparse): every slot reported, nothing kept per slot.
  size_t before = WorkingSet();
  EXPECT_EQ(CreateWatched(place, place.Image(), "5000000", 0), 0);
  EXPECT_EQ(gWatch.calls, 5000000u);
  EXPECT_LT(gWatch.largestWorkingSet, before + 32 * 1048576) << before;
  EXPECT_EQ(it::FileSize(place.Image()), 5000000 * kSlot);
  ASSERT_TRUE(DeleteFileW(host::FromUtf8(place.Image()).c_str()));

  // Stopped at the third slot: 21 and no file.
  EXPECT_EQ(CreateWatched(place, place.Image(), "5000000", 3), E_EABORTED);
  EXPECT_EQ(gWatch.calls, 3u);
  EXPECT_FALSE(it::FileExists(place.Image()));

  // A thousand million disks: where the file system takes a file of 2 PB the
  // first slot's stop ends it (21); where it does not, setting the length fails
  // (19). Either way at once and without a file.
  int result = CreateWatched(place, place.Image(), "1000000000", 1);
  EXPECT_TRUE(result == E_EABORTED || result == E_EWRITE) << result;
  EXPECT_LE(gWatch.calls, 1u);
  EXPECT_FALSE(it::FileExists(place.Image()));
  if (result == E_EWRITE) printf("note: this file system does not take a 2 PB file (19)\n");
}

}  // namespace
