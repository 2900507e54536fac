// The settings path rule and the configuration record's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/config_store.h"
#include "common/profile_settings.h"
#include "common/settings.h"

namespace {

TEST(PlaceBesideModule, ReplacesTheFileNameWhenTheLongestNameFits) {
  struct Case {
    std::string modulePath;
    uint32_t longest;
    bool placed;
    const char* expected;
  } cases[] = {
      {"C:\\plugins\\Parvel.wcx64", 13, true, "C:\\plugins\\Parvel.cfg"},
      {"/z/plugins/Parvel.wcx64", 13, true, "/z/plugins/Parvel.cfg"},
      {"C:\\a/b\\Parvel.wcx", 13, true, "C:\\a/b\\Parvel.cfg"},
      {"Parvel.wcx", 13, true, "Parvel.cfg"},
      {"C:\\" + std::string(244, 'x'), 13, true, nullptr},    // n + L = 260
      {"C:\\" + std::string(245, 'x'), 13, false, nullptr},   // n + L = 261
      {"C:\\" + std::string(258, 'x'), 0, false, nullptr},    // a truncated path: n = 261
  };
  for (const Case& c : cases) {
    char path[kSettingsPathSize] = {};
    memcpy(path, c.modulePath.data(), c.modulePath.size() < 261 ? c.modulePath.size() : 261);
    uint32_t n = static_cast<uint32_t>(c.modulePath.size() < 261 ? c.modulePath.size() : 261);
    uint32_t folder = 99;
    EXPECT_EQ(PlaceBesideModule(path, n, "Parvel.cfg", c.longest, folder), c.placed) << c.modulePath;
    if (c.expected != nullptr) {
      EXPECT_STREQ(path, c.expected);
      EXPECT_EQ(folder, strlen(c.expected) - strlen("Parvel.cfg"));
    } else if (c.placed) {
      EXPECT_EQ(std::string(path), "C:\\Parvel.cfg");
      EXPECT_EQ(folder, 3u);
    }
  }
  char16_t wide[kSettingsPathSize] = u"C:\\\u00e9t\u00e9\\Lumeck.wcx";
  uint32_t folder = 0;
  ASSERT_TRUE(PlaceBesideModule(wide, 17, "Lumeck.cfg", 10, folder));
  EXPECT_EQ(std::u16string(wide), u"C:\\\u00e9t\u00e9\\Lumeck.cfg");
}

// The templates folder beside the settings file: nothing while no path is
// known, nothing (and an empty text) when it does not fit the caller's room.
TEST(ProfileSettings, BesideModuleFitsOrGivesNothing) {
  static int here = 0;  // an address inside this program, which stands in for the plug-in
  ProfileSettings<char> settings("Test");
  char out[kSettingsPathSize];
  memset(out, 'x', sizeof out);
  EXPECT_FALSE(settings.BesideModule("templates", out, sizeof out));
  EXPECT_EQ(out[0], 0);

  ASSERT_TRUE(settings.StartUp(&here, "Parvel.cfg", 13));
  std::string path = settings.Path();
  ASSERT_GT(path.size(), strlen("Parvel.cfg"));
  ASSERT_EQ(path.substr(path.size() - strlen("Parvel.cfg")), "Parvel.cfg");
  const std::string expected = path.substr(0, path.size() - strlen("Parvel.cfg")) + "templates";
  ASSERT_TRUE(settings.BesideModule("templates", out, sizeof out));
  EXPECT_EQ(std::string(out), expected);
  memset(out, 'x', sizeof out);
  EXPECT_FALSE(settings.BesideModule("templates", out, expected.size()));  // no room for the terminator
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(settings.BesideModule("templates", out, expected.size() + 1));
  EXPECT_EQ(std::string(out), expected);
}

// A record whose every byte is the same when it is whole.
struct Probe {
  uint8_t bytes[616];
};
Probe Filled(uint8_t value) {
  Probe probe;
  memset(probe.bytes, value, sizeof probe.bytes);
  return probe;
}

std::atomic<int> gSaves{0};
Status CountSave(Probe& copy, bool, WindowHandle) {
  ++gSaves;
  return copy.bytes[0] == 0xEE ? Status::OsError(5, kSettingsSaveFailed) : Status::Success();
}

TEST(ConfigStore, ReadersNeverSeeAMixtureOfTwoRecords) {
  static ConfigStore<Probe> store(Filled(1), CountSave);
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0}, reads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (uint32_t k = 0; !stop; ++k) (void)store.Set(Filled(static_cast<uint8_t>(2 + (k + w) % 200)), false, false, nullptr);
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      Probe seen;
      for (int k = 0; k < 200000; ++k) {
        store.Get(seen);
        for (uint8_t b : seen.bytes) {
          if (b != seen.bytes[0]) {
            ++torn;
            break;
          }
        }
        ++reads;
      }
    });
  }
  for (size_t t = 2; t < threads.size(); ++t) threads[t].join();
  stop = true;
  threads[0].join();
  threads[1].join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(reads.load(), 600000);
}

TEST(ConfigStore, ReplacesTheRecordAndSavesOnlyWhenAsked) {
  ConfigStore<Probe> store(Filled(1), CountSave);
  gSaves = 0;
  EXPECT_TRUE(store.Set(Filled(2), false, false, nullptr).ok());
  EXPECT_EQ(gSaves, 0);
  EXPECT_TRUE(store.Set(Filled(3), true, false, nullptr).ok());
  EXPECT_EQ(gSaves, 1);
  // A failed save leaves the record replaced in memory.
  Status failed = store.Set(Filled(0xEE), true, false, nullptr);
  EXPECT_EQ(failed.osError, 5u);
  EXPECT_STREQ(failed.text(), "Error saving settings.");
  Probe seen;
  EXPECT_EQ(store.Get(seen).bytes[615], 0xEE);
}

// Two counters that two writers raise, each its own, and a settings "file"
// that a save writes slowly, byte by byte, so that overlapping saves would mix.
struct Counters {
  uint32_t a;
  uint32_t b;
  uint8_t padding[120];
};
Counters gFile;
std::atomic<int> gSavesRunning{0}, gMostSavesAtOnce{0};

Status SlowSave(Counters& copy, bool, WindowHandle) {
  int running = ++gSavesRunning;
  for (int most = gMostSavesAtOnce; running > most && !gMostSavesAtOnce.compare_exchange_weak(most, running);) {
  }
  const auto* from = reinterpret_cast<const uint8_t*>(&copy);
  auto* to = reinterpret_cast<uint8_t*>(&gFile);
  for (size_t i = 0; i < sizeof copy; ++i) {
    to[i] = from[i];
    if (i % 16 == 0) std::this_thread::yield();
  }
  --gSavesRunning;
  return Status::Success();
}

TEST(ConfigStore, ConcurrentChangesAreNeitherLostNorSavedOutOfOrder) {
  static ConfigStore<Counters> store(Counters{}, SlowSave);
  // Many quick changes race for the record; every 500th is saved, the last one
  // of each writer too.
  constexpr uint32_t kChanges = 300000;
  std::vector<std::thread> writers;
  writers.emplace_back([] {
    for (uint32_t k = 0; k < kChanges; ++k)
      (void)store.Change([](Counters& c) { ++c.a; }, k % 500 == 499, false, nullptr);
  });
  writers.emplace_back([] {
    for (uint32_t k = 0; k < kChanges; ++k)
      (void)store.Change([](Counters& c) { ++c.b; }, k % 500 == 499, false, nullptr);
  });
  // A third writer sets a field of its own, less often, and always saves.
  writers.emplace_back([] {
    for (uint32_t k = 1; k <= 300; ++k)
      (void)store.Change([k](Counters& c) { c.padding[0] = static_cast<uint8_t>(k); }, true, false, nullptr);
  });
  for (std::thread& writer : writers) writer.join();

  Counters final;
  store.Get(final);
  EXPECT_EQ(final.a, kChanges);
  EXPECT_EQ(final.b, kChanges);
  EXPECT_EQ(final.padding[0], static_cast<uint8_t>(300));
  EXPECT_EQ(gMostSavesAtOnce.load(), 1) << "saves ran at the same time";
  EXPECT_EQ(0, memcmp(&gFile, &final, sizeof final)) << "the file does not end with the latest record";
}

// A failed save is shown through the show routine, after the save; the change
// stays in memory.
std::vector<std::string> gShown;
Status FailingSave(Counters&, bool show, WindowHandle) {
  EXPECT_FALSE(show) << "the store shows, not the save routine";
  return Status::OsError(32, kSettingsSaveFailed);
}
void NoteShown(Status status, WindowHandle) { gShown.push_back(status.failed() ? status.text() : "ok"); }

TEST(ConfigStore, AChangeWhoseSaveFailsIsKeptAndShownWhenAsked) {
  ConfigStore<Counters> store(Counters{}, FailingSave, NoteShown);
  gShown.clear();
  Status quiet = store.Change([](Counters& c) { c.a = 7; }, true, false, nullptr);
  EXPECT_EQ(quiet.osError, 32u);
  EXPECT_TRUE(gShown.empty());
  Status shown = store.Change([](Counters& c) { c.b = 9; }, true, true, nullptr);
  EXPECT_EQ(shown.osError, 32u);
  EXPECT_EQ(gShown, std::vector<std::string>{"Error saving settings."});
  Counters now;
  store.Get(now);
  EXPECT_EQ(now.a, 7u);
  EXPECT_EQ(now.b, 9u);
}

}  // namespace
