/*
 * Checks a set that counts how often a key was added before, where a key is a kind number together
 * with a run of bytes. The Add helper passes a string's bytes to the set and returns the earlier
 * count, which the tests compare with fixed numbers, with a std::map used as a model, and with a
 * second set that reserved its room in advance. The random keys come from fixed seeds, so a
 * failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "common/counting_set.h"

namespace {

uint32_t Add(CountingSet& set, uint32_t kind, const std::string& key) {
  // No test expects 99, so a call that leaves the output unwritten is noticed.
  uint32_t earlier = 99;
  EXPECT_TRUE(set.Add(kind, reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint32_t>(key.size()), &earlier).ok());
  return earlier;
}

TEST(CountingSet, CountsEarlierOccurrencesPerKind) {
  CountingSet set;
  EXPECT_EQ(Add(set, 0, "NAME"), 0u);
  EXPECT_EQ(Add(set, 0, "NAME"), 1u);
  EXPECT_EQ(Add(set, 1, "NAME"), 0u);  // another kind does not count
  EXPECT_EQ(Add(set, 0, "name"), 0u);  // bytes compare exactly
  EXPECT_EQ(Add(set, 0, "NAME"), 2u);
  EXPECT_EQ(Add(set, 0, ""), 0u);
  EXPECT_EQ(Add(set, 0, ""), 1u);
  // The explicit length 3 keeps the zero byte and what follows it. A key cut at the zero would
  // make the next line count 1 instead of 0.
  EXPECT_EQ(Add(set, 0, std::string("A\0B", 3)), 0u);
  EXPECT_EQ(Add(set, 0, std::string("A\0C", 3)), 0u);
}

TEST(CountingSet, AgreesWithAPlainMapOverManyKeys) {
  CountingSet set;
  std::map<std::pair<uint32_t, std::string>, uint32_t> expected;
  std::mt19937 random(7);
  for (int i = 0; i < 60000; ++i) {
    uint32_t kind = random() % 2;
    std::string key = "K" + std::to_string(random() % 5000);
    // The map creates a missing entry as 0 and the postfix increment returns the old value, which
    // is the count of earlier additions.
    uint32_t before = expected[std::make_pair(kind, key)]++;
    ASSERT_EQ(Add(set, kind, key), before);
  }
}

TEST(CountingSet, ContainsWhatWasAddedAndReservingChangesNothing) {
  CountingSet set, reserved;
  // Room for 20000 covers the 18000 possible keys, 9000 names in two kinds, while the other set
  // has to grow as it goes.
  ASSERT_TRUE(reserved.Reserve(20000).ok());
  auto has = [](const CountingSet& s, uint32_t kind, const std::string& key) {
    return s.Contains(kind, reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint32_t>(key.size()));
  };
  EXPECT_FALSE(has(set, 0, "A"));  // nothing added yet, no table yet
  std::mt19937 random(11);
  for (int i = 0; i < 30000; ++i) {
    std::string key = "K" + std::to_string(random() % 9000);
    uint32_t kind = random() % 2;
    ASSERT_EQ(Add(set, kind, key), Add(reserved, kind, key));
  }
  for (int k = 0; k < 9000; ++k) {
    std::string key = "K" + std::to_string(k);
    EXPECT_EQ(has(set, 0, key), has(reserved, 0, key));
  }
  Add(set, 1, "only in kind 1");
  EXPECT_TRUE(has(set, 1, "only in kind 1"));
  EXPECT_FALSE(has(set, 0, "only in kind 1"));
  // A key that is only the beginning of a stored one must not match.
  EXPECT_FALSE(has(set, 1, "only in kind"));
  Add(set, 0, "");
  EXPECT_TRUE(has(set, 0, ""));
  EXPECT_FALSE(has(set, 1, ""));
}

}  // namespace
