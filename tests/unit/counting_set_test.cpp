#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "common/counting_set.h"

namespace {

uint32_t Add(CountingSet& set, uint32_t kind, const std::string& key) {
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
    uint32_t before = expected[std::make_pair(kind, key)]++;
    ASSERT_EQ(Add(set, kind, key), before);
  }
}

}  // namespace
