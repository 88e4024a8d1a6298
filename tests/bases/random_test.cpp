// The random source and the reading-order shuffle: a given seed always gives one order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bases/random.h"

namespace pestrel {
namespace {

TEST(Random, IsTheHighHalfOfOutputTimesN) {
  TRandom random(12345);
  std::mt19937 reference(12345);
  for (uint32_t n : {1u, 2u, 3u, 10u, 1000u, 0xFFFFFFFFu}) {
    const uint64_t x = reference();
    EXPECT_EQ(random.Random(n), static_cast<uint32_t>((x * n) >> 32)) << n;
  }
  // The generator is the standard one: the 10000th output for the default seed.
  std::mt19937 standard;
  standard.discard(9999);
  EXPECT_EQ(standard(), 4123659995u);
  TRandom seeded(5489u);
  for (int i = 0; i < 9999; ++i) seeded.Random(2);
  EXPECT_EQ(seeded.Random(0xFFFFFFFFu),
            static_cast<uint32_t>((4123659995ull * 0xFFFFFFFFull) >> 32));
}

TEST(MakeOrder, DrawsAThenBCountTimes) {
  for (uint32_t seed : {1u, 77u, 4000000000u}) {
    for (int32_t count : {2, 5, 57}) {
      TRandom random(seed);
      const std::vector<int32_t> order = MakeOrder(count, "", random);
      std::mt19937 reference(seed);
      std::vector<int32_t> expected(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) expected[static_cast<size_t>(k)] = k;
      for (int32_t k = 0; k < count; ++k) {
        const auto a = static_cast<size_t>((static_cast<uint64_t>(reference()) * count) >> 32);
        const auto b = static_cast<size_t>((static_cast<uint64_t>(reference()) * count) >> 32);
        std::swap(expected[a], expected[b]);
      }
      EXPECT_EQ(order, expected) << seed << "/" << count;
    }
  }
}

TEST(MakeOrder, NoShuffleAndSmallCounts) {
  TRandom random(9);
  EXPECT_EQ(MakeOrder(4, "header, NoShuffle", random), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(MakeOrder(1, "", random), (std::vector<int32_t>{0}));
  EXPECT_TRUE(MakeOrder(0, "", random).empty());
  // Two openings in a row draw on from the same generator: independent orders.
  const auto first = MakeOrder(30, "", random);
  const auto second = MakeOrder(30, "", random);
  EXPECT_NE(first, second);
  auto sorted = first;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t k = 0; k < 30; ++k) EXPECT_EQ(sorted[static_cast<size_t>(k)], k);
}

}  // namespace
}  // namespace pestrel
