// The program's random source: MT19937 seeded once, and the reading-order shuffle.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace pestrel {

class TRandom {
 public:
  explicit TRandom(uint32_t seed = 5489u) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // A number from 0 to n - 1: the high 32 bits of the next output times n.
  uint32_t Random(uint32_t n);
  // The next output whole, e.g. to seed another generator with.
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// The reading order of `count` items: 0..count-1, shuffled by `count` exchanges of
// Order[Random(count)] and Order[Random(count)] unless the options ask for "noshuffle".
std::vector<int32_t> MakeOrder(int32_t count, std::string_view options, TRandom& random);

}  // namespace pestrel
