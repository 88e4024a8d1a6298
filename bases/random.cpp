#include "bases/random.h"

#include "bases/record.h"

namespace pestrel {

uint32_t TRandom::Random(uint32_t n) {
  const uint64_t x = static_cast<uint32_t>(engine_());
  return static_cast<uint32_t>((x * n) >> 32);
}

std::vector<int32_t> MakeOrder(int32_t count, std::string_view options, TRandom& random) {
  std::vector<int32_t> order(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t k = 0; k < count; ++k) order[static_cast<size_t>(k)] = k;
  if (HasOption(options, "noshuffle")) return order;
  for (int32_t k = 0; k < count; ++k) {
    // Both draws happen before the exchange, a first: a given seed must always give the
    // same order.
    const uint32_t a = random.Random(static_cast<uint32_t>(count));
    const uint32_t b = random.Random(static_cast<uint32_t>(count));
    std::swap(order[a], order[b]);
  }
  return order;
}

}  // namespace pestrel
