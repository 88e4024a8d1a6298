// Search over 20 000 items, plain and with wildcards, against a baseline scan: the
// standard string find over the same items upper-cased ahead of time (the search keeps no
// upper-cased copy of the base; it compares the stored bytes through a case-folding table).
// Goals: plain search within 1.3 times the baseline, wildcard search within 3 times; and
// the worst cases bounded: "*a*a*a*a*a*a*a*a*b" over items of 10 000 "a" in microseconds
// per item, and a piece of 10 001 bytes ("a?" 5 000 times, then "b") over 100 items of
// 100 000 "a" in well under a second.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>

#include "support.h"
#include "text/cp1251.h"
#include "viewer/matches.h"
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

// Generated items; the last one alone holds `marker`, so that a search for it examines
// every item and then finds one.
const TSearchFixture& Fixture(size_t count, size_t item_bytes, std::u16string_view marker) {
  static std::map<std::tuple<size_t, size_t, std::u16string>, TSearchFixture> fixtures;
  const auto key = std::make_tuple(count, item_bytes, std::u16string(marker));
  auto it = fixtures.find(key);
  if (it != fixtures.end()) return it->second;
  TSearchFixture fixture;
  std::vector<std::string> texts = MakeItems(count, item_bytes, 31);
  std::string& last = texts.back();
  const std::string word = Cp(marker);
  last.replace(last.size() / 2, word.size(), word);
  for (const std::string& item : texts) {
    fixture.UpperItems.push_back(UpperCase8(item));
    fixture.TextBytes += item.size();
  }
  fixture.Items = TItemList::FromTexts(texts);
  return fixtures.emplace(key, std::move(fixture)).first->second;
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

const TSearchFixture& FixtureFor(benchmark::State& state, std::u16string_view marker) {
  return Fixture(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)), marker);
}

void BM_SearchPlain(benchmark::State& state) {
  // Typed in small letters; the stored pattern is upper-cased.
  RunSearch(state, FixtureFor(state, u" Кукушка"), MakeSearchPattern(u"кукушка"), Cp(u"КУКУШКА"));
}

void BM_SearchWildcard(benchmark::State& state) {
  RunSearch(state, FixtureFor(state, u" Кукушка"), MakeSearchPattern(u"ку?ушк*"), Cp(u"КУКУШКА"));
}

// A word of the most common letters only ("тесто": no letter of it is rare in the items),
// so the search's scan for its least common letter stops every few bytes.
void BM_SearchPlainCommonLetters(benchmark::State& state) {
  RunSearch(state, FixtureFor(state, u" тесто"), MakeSearchPattern(u"тесто"), Cp(u"ТЕСТО"));
}

void BM_SearchWildcardCommonLetters(benchmark::State& state) {
  RunSearch(state, FixtureFor(state, u" тесто"), MakeSearchPattern(u"те?то"), Cp(u"ТЕСТО"));
}

// With "ё = е" the table has one more class of four bytes; the search must not slow down.
void BM_SearchPlainYoAsYe(benchmark::State& state) {
  const TSearchFixture& fixture = FixtureFor(state, u" Кукушка");
  const std::string pattern = MakeSearchPattern(u"кукушка");
  const auto expected = static_cast<int32_t>(fixture.Items.size() - 1);
  if (FindMatch(fixture.Items, pattern, 0, SearchYoAsYeFold()) != expected) {
    state.SkipWithError("the search does not find the one marked item");
    return;
  }
  RunPaired(
      state,
      [&] { benchmark::DoNotOptimize(FindMatch(fixture.Items, pattern, 0, SearchYoAsYeFold())); },
      [&] { benchmark::DoNotOptimize(FindMatch(fixture.Items, pattern, 0)); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.TextBytes));
}

// 20 000 items of 100 bytes, the same 2 MB as 2 000 items of 1 KB, and 20 MB as
// 20 000 items of 1 KB: the time per byte stays the same when the search is linear.
void ItemSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({20000, 100})
      ->Args({2000, 1000})
      ->Args({20000, 1000})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SearchPlain)->Apply(ItemSizes);
BENCHMARK(BM_SearchWildcard)->Apply(ItemSizes);
BENCHMARK(BM_SearchPlainCommonLetters)->Apply(ItemSizes);
BENCHMARK(BM_SearchWildcardCommonLetters)->Apply(ItemSizes);
BENCHMARK(BM_SearchPlainYoAsYe)->Apply(ItemSizes);

// The list of every match for a word most items hold, against walking the same matches with
// "Найти далее": what the snippets cost on top of the search.
void BM_ListMatches(benchmark::State& state) {
  const TSearchFixture& fixture = FixtureFor(state, u" Кукушка");
  TReadingState reading;
  reading.Items = fixture.Items;
  const std::string pattern = MakeSearchPattern(state.range(2) ? u"н?*т" : u"не");
  const auto walk = [&] {
    size_t found = 0;
    for (int32_t at = FindMatch(reading.Items, pattern, 0); at >= 0;
         at = FindMatch(reading.Items, pattern, at + 1)) {
      ++found;
    }
    return found;
  };
  const size_t matches = walk();
  if (ListMatches(reading, {}, pattern, SearchCaseFold(), 0).size() != matches || matches == 0) {
    state.SkipWithError("the list and the search disagree");
    return;
  }
  RunPaired(
      state,
      [&] { benchmark::DoNotOptimize(ListMatches(reading, {}, pattern, SearchCaseFold(), 0)); },
      [&] { benchmark::DoNotOptimize(walk()); });
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["per_match"] = benchmark::Counter(
      static_cast<double>(matches),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ListMatches)
    ->Args({20000, 100, 0})
    ->Args({20000, 100, 1})
    ->Args({2000, 1000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

// "a?" `pairs` times and then one letter, as typed (the search wraps it in "*"), over 100
// items of 100 000 "a" (argument 1: 0 for no other letter, otherwise a "b" at every that
// many places; argument 2: 1 when the last letter is "b", 0 for "a"). The baseline looks
// for "BB", which no item holds, in the upper-cased items: one pass over the same 10 MB.
//
// - {5000, 0, 1}: a piece of 10 001 bytes that needs a "b" none of the items holds; the
//   scan for the piece's rarest byte, "b", passes each item once.
// - {5000, 5001, 0}: no "b" in the piece, so the scan stops at every "a" and its checks
//   fail late (at a "b" of the wrong parity); bit-parallel matching takes over and keeps
//   thousands of partial matches alive: up to 157 words a byte. The worst case there is.
// - {127, 101, 0}: the same with the longest word the search field takes (255 characters):
//   4 words a byte.
void BM_SearchLongPiece(benchmark::State& state) {
  const auto pairs = static_cast<size_t>(state.range(0));
  const auto b_every = static_cast<size_t>(state.range(1));
  const size_t count = 100;
  std::string item(100000, 'a');
  if (b_every > 0) {
    for (size_t at = b_every - 1; at < item.size(); at += b_every) item[at] = 'b';
  }
  const std::vector<std::string> texts(count, item);
  const TItemList items = TItemList::FromTexts(texts);
  std::vector<std::string> upper;
  for (const std::string& one : texts) upper.push_back(UpperCase8(one));
  std::u16string word;
  for (size_t i = 0; i < pairs; ++i) word += u"a?";
  word += state.range(2) ? u"b" : u"a";
  const std::string pattern = MakeSearchPattern(word);
  if (FindMatch(items, pattern, 0) != -1) {
    state.SkipWithError("the items matched a piece they cannot hold");
    return;
  }
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(FindMatch(items, pattern, 0)); },
      [&] { benchmark::DoNotOptimize(BaselineFind(upper, "BB")); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count * item.size()));
  state.counters["pattern_bytes"] = static_cast<double>(pattern.size());
}

BENCHMARK(BM_SearchLongPiece)
    ->Args({5000, 0, 1})
    ->Args({5000, 5001, 0})
    ->Args({127, 101, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
