// The reader with a base of 20 000 items: open it, show its first page, step through all
// 20 000 items and search it, through the same viewer logic the viewer window drives, with
// in-memory services in place of the window. One iteration does all of it.
//
// Every page load gives the view three fixed 1 ms pauses; "pauses_us" measures those
// pauses alone in the same run (the baseline of a step), so "step_us" minus "pauses_us" is
// the reader's own work per step; "step_cpu_us" is the processor time of a step, which the
// pauses do not use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>

#include "bases/catalogue.h"
#include "platform/memory.h"
#include "support.h"
#include "text/cp1251.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace pestrel::bench {
namespace {

using TClock = std::chrono::steady_clock;

double Microseconds(TClock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The processor time this thread has used: the reader's own work, without the pauses.
double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct TReaderFixture {
  std::unique_ptr<testing::TTempDir> Folder;
  std::string ProgramPath;
};

// A base file of `count` items beside a bare program; the last item alone holds the word
// "Кукушка".
const TReaderFixture& Fixture(size_t count) {
  static std::map<size_t, TReaderFixture> fixtures;
  auto it = fixtures.find(count);
  if (it != fixtures.end()) return it->second;
  TReaderFixture fixture;
  fixture.Folder = std::make_unique<testing::TTempDir>("reader");
  std::vector<std::string> items = MakeItems(count, 100, 53);
  std::string& last = items.back();
  std::string word;
  EncodeCp1251(u" Кукушка", word);
  last.replace(last.size() / 2, word.size(), word);
  const std::string body = JoinBody(items);
  testing::WriteFile(
      *fixture.Folder / "jokes.psl",
      ComposeRecord(MakeHeader("jokes", "Jokes", "obscene", count), Compress(body), body.size()));
  fixture.ProgramPath = *fixture.Folder / "pestrel";
  CopyOwnProgram(fixture.ProgramPath);
  return fixtures.emplace(count, std::move(fixture)).first->second;
}

void BM_ReaderOpenStepSearch(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  const TReaderFixture& fixture = Fixture(count);
  double open_us = 0, show_us = 0, steps_us = 0, steps_cpu_us = 0, max_step_us = 0, search_us = 0,
         search_found_us = 0;
  int64_t pages = 0;
  bool correct = true;
  for (auto _ : state) {
    TProgramState program;
    program.Settings.AntiMat = 1;  // the filter on: every page is masked
    TTimingPageView html;
    TMemoryServices services;

    const auto t0 = TClock::now();
    FindBases(fixture.ProgramPath, program.Catalogue);
    TReadingState reading;
    correct &= LoadReadingState(program.Catalogue, 0, program.Random, reading);
    TViewerLogic viewer(program, services.Services(html), std::move(reading));
    const auto t1 = TClock::now();
    viewer.Show();
    const auto t2 = TClock::now();
    const double cpu_before = ThreadCpuMicroseconds();
    for (size_t i = 0; i < count; ++i) {
      const auto s0 = TClock::now();
      viewer.NextItem();
      max_step_us = std::max(max_step_us, Microseconds(TClock::now() - s0));
    }
    const auto t3 = TClock::now();
    steps_cpu_us += ThreadCpuMicroseconds() - cpu_before;
    // A word no item holds: every item is examined, then the message.
    services.Prompt.Answer(u"зюзюка");
    viewer.FindItem();
    const auto t4 = TClock::now();
    // A wildcard word only the last item matches: every item is examined, then its page.
    services.Prompt.Answer(u"ку?ушк*");
    viewer.FindItem();
    const auto t5 = TClock::now();

    correct &= viewer.Reading().Count() == static_cast<int32_t>(count) &&
               services.Messages.shown.size() == 1 &&
               program.Search.SearchStart == static_cast<int32_t>(count);
    open_us += Microseconds(t1 - t0);
    show_us += Microseconds(t2 - t1);
    steps_us += Microseconds(t3 - t2);
    search_us += Microseconds(t4 - t3);
    search_found_us += Microseconds(t5 - t4);
    pages += html.PagesShown;
    state.SetIterationTime(std::chrono::duration<double>(t5 - t0).count());
  }
  if (!correct) {
    state.SkipWithError("the reader did not open, step and search the base as expected");
    return;
  }

  // The baseline of one step: the view's pauses alone, through a page load of nothing.
  TTimingPageView idle;
  constexpr int kPauseSamples = 200;
  const auto p0 = TClock::now();
  const double p0_cpu = ThreadCpuMicroseconds();
  for (int i = 0; i < kPauseSamples; ++i) ShowPage(idle, u"");
  const double pauses_us = Microseconds(TClock::now() - p0) / kPauseSamples;
  const double pauses_cpu_us = (ThreadCpuMicroseconds() - p0_cpu) / kPauseSamples;

  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open_us / n / 1000;
  state.counters["first_page_us"] = show_us / n;
  state.counters["step_us"] = steps_us / n / static_cast<double>(count);
  state.counters["step_cpu_us"] = steps_cpu_us / n / static_cast<double>(count);
  state.counters["max_step_us"] = max_step_us;
  state.counters["pauses_us"] = pauses_us;
  state.counters["pauses_cpu_us"] = pauses_cpu_us;
  state.counters["search_ms"] = search_us / n / 1000;
  state.counters["search_found_ms"] = search_found_us / n / 1000;
  state.counters["pages"] = static_cast<double>(pages) / n;
}

BENCHMARK(BM_ReaderOpenStepSearch)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
