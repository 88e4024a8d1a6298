// Shared pieces of the benchmarks: generated Russian text, records built from it, a page view
// that keeps nothing, and the paired timing that puts every figure next to its own baseline
// from the same run. Temporary folders and files come from the test-support library.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/page_view.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace pestrel::bench {

// Russian prose in cp1251 made of common words, punctuation and "|" line separators;
// deterministic for a seed. Compresses about as well as the real bases do.
std::string MakeProse(size_t bytes, uint32_t seed);
// `count` items of about `item_bytes` each.
std::vector<std::string> MakeItems(size_t count, size_t item_bytes, uint32_t seed);
// Items each followed by CR LF, as record bodies hold them.
std::string JoinBody(const std::vector<std::string>& items);

// A header with every key the records carry, CR LF after each line.
std::string MakeHeader(std::string_view id, std::string_view name, std::string_view options,
                       size_t count);

// zlib at the level the authoring tool uses.
std::string Compress(std::string_view body);
// A record from its header and an already compressed body, so that many records can share
// one expensive compression.
std::string ComposeRecord(std::string_view header, std::string_view compressed, size_t body_size);

// A copy of the running benchmark program: a real unstripped ELF executable to append
// records to, or to stand as the bare program beside base files.
void CopyOwnProgram(const std::string& to);

// A page view that keeps nothing but the size of the last page and the moment the renderer
// began to hand a page over (its Clear): the renderers' own work ends there, and what
// follows is the view's fixed rhythm of pauses. With `Pauses` off the view takes no pause,
// so the next page is rendered with the caches as the last one left them rather than after
// 3 ms of sleep.
class TTimingPageView : public IPageView {
 public:
  using TClock = std::chrono::steady_clock;
  void Clear() override { ClearedAt = TClock::now(); }
  void AddText(std::u16string_view text) override { PageChars = text.size(); }
  void EndOfSource() override { ++PagesShown; }
  void SetTextSize(int32_t) override {}
  void EnableContextMenu() override {}
  void Navigate(std::u16string_view) override {}
  void Pause() override;

  bool Pauses = true;
  TClock::time_point ClearedAt{};
  size_t PageChars = 0;
  int64_t PagesShown = 0;
};

// Times `operation` and `baseline` in every iteration, alternating which one runs first,
// and reports the operation's time as the benchmark's time (register with UseManualTime)
// together with the counters "baseline_us" and "x_baseline" (operation / baseline). An
// operation that returns a double reports its own duration in seconds instead, for work
// that ends before the call returns (a renderer, whose page load then pauses).
template <class TOperation, class TBaseline>
void RunPaired(benchmark::State& state, TOperation&& operation, TBaseline&& baseline) {
  using TClock = std::chrono::steady_clock;
  double operation_seconds = 0;
  double baseline_seconds = 0;
  int64_t round = 0;
  for (auto _ : state) {
    const bool baseline_first = (round++ % 2) == 1;
    double base = 0;
    if (baseline_first) {
      const auto b0 = TClock::now();
      baseline();
      base = std::chrono::duration<double>(TClock::now() - b0).count();
    }
    double op = 0;
    const auto t0 = TClock::now();
    if constexpr (std::is_same_v<decltype(operation()), double>) {
      op = operation();
    } else {
      operation();
      op = std::chrono::duration<double>(TClock::now() - t0).count();
    }
    if (!baseline_first) {
      const auto b0 = TClock::now();
      baseline();
      base = std::chrono::duration<double>(TClock::now() - b0).count();
    }
    state.SetIterationTime(op);
    operation_seconds += op;
    baseline_seconds += base;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["baseline_us"] = benchmark::Counter(baseline_seconds / n * 1e6);
  state.counters["x_baseline"] =
      benchmark::Counter(baseline_seconds > 0 ? operation_seconds / baseline_seconds : 0);
}

}  // namespace pestrel::bench
