// Search over 20 000 items, plain and with wildcards, against a baseline scan: the
// standard string find over the same items upper-cased ahead of time (the search
// upper-cases every item anew, as it must: it keeps no upper-cased copy of the base).
// Goals: plain search within 3 times the baseline; wildcard search linear in the text
// size; a pattern that backtracks, "*a*a*a*a*a*a*a*a*b", over items of 10 000 "a" in
// microseconds per item.
#include <benchmark/benchmark.h>

#include <map>

#include "bases/cp1251.h"
#include "support.h"
#include "viewer/search.h"

namespace pestrel::bench {
namespace {

std::string Cp(std::u16string_view text) {
  std::string out;
  EncodeCp1251(text, out, "?");
  return out;
}

struct TSearchFixture {
  TItemList Items;
  std::vector<std::string> UpperItems;  // the baseline's pre-upper-cased copy
  size_t TextBytes = 0;
};

// Generated items; the last one alone holds the word "Кукушка", so that a search for it
// examines every item and then finds one.
const TSearchFixture& Fixture(size_t count, size_t item_bytes) {
  static std::map<std::pair<size_t, size_t>, TSearchFixture> fixtures;
  auto it = fixtures.find({count, item_bytes});
  if (it != fixtures.end()) return it->second;
  TSearchFixture fixture;
  std::vector<std::string> texts = MakeItems(count, item_bytes, 31);
  std::string& last = texts.back();
  last.replace(last.size() / 2, 8, Cp(u" Кукушка"));
  for (const std::string& item : texts) {
    fixture.UpperItems.push_back(UpperCase8(item));
    fixture.TextBytes += item.size();
  }
  fixture.Items = TItemList::FromTexts(texts);
  return fixtures.emplace(std::make_pair(count, item_bytes), std::move(fixture)).first->second;
}

int32_t BaselineFind(const std::vector<std::string>& upper, const std::string& literal) {
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i].find(literal) != std::string::npos) return static_cast<int32_t>(i);
  }
  return -1;
}

void RunSearch(benchmark::State& state, const TSearchFixture& fixture, const std::string& pattern,
               const std::string& literal) {
  const auto expected = static_cast<int32_t>(fixture.Items.size() - 1);
  if (FindMatch(fixture.Items, pattern, 0) != expected ||
      BaselineFind(fixture.UpperItems, literal) != expected) {
    state.SkipWithError("the search does not find the one marked item");
    return;
  }
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(FindMatch(fixture.Items, pattern, 0)); },
      [&] { benchmark::DoNotOptimize(BaselineFind(fixture.UpperItems, literal)); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.TextBytes));
  state.counters["items"] = static_cast<double>(fixture.Items.size());
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(fixture.TextBytes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SearchPlain(benchmark::State& state) {
  const TSearchFixture& fixture =
      Fixture(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
  // Typed in small letters; the stored pattern is upper-cased.
  RunSearch(state, fixture, MakeSearchPattern(u"кукушка"), Cp(u"КУКУШКА"));
}

void BM_SearchWildcard(benchmark::State& state) {
  const TSearchFixture& fixture =
      Fixture(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
  RunSearch(state, fixture, MakeSearchPattern(u"ку?ушк*"), Cp(u"КУКУШКА"));
}

// 20 000 items of 100 bytes, the same 2 MB as 2 000 items of 1 KB, and 20 MB as
// 20 000 items of 1 KB: the time per byte stays the same when the search is linear.
BENCHMARK(BM_SearchPlain)
    ->Args({20000, 100})
    ->Args({2000, 1000})
    ->Args({20000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchWildcard)
    ->Args({20000, 100})
    ->Args({2000, 1000})
    ->Args({20000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The mask that makes a naive backtracking matcher try every way of placing its eight
// stars: polynomial of high degree in the item length. Items of only "a" never match it.
void BM_SearchBacktrackingMask(benchmark::State& state) {
  const auto item_bytes = static_cast<size_t>(state.range(0));
  const size_t count = 100;
  const std::vector<std::string> texts(count, std::string(item_bytes, 'a'));
  const TItemList items = TItemList::FromTexts(texts);
  std::vector<std::string> upper;
  for (const std::string& item : texts) upper.push_back(UpperCase8(item));
  const std::string pattern = MakeSearchPattern(u"*a*a*a*a*a*a*a*a*b");
  if (FindMatch(items, pattern, 0) != -1) {
    state.SkipWithError("items of only \"a\" matched a mask that needs a \"b\"");
    return;
  }
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(FindMatch(items, pattern, 0)); },
      [&] { benchmark::DoNotOptimize(BaselineFind(upper, "B")); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count * item_bytes));
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_SearchBacktrackingMask)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
