// Pages: the renderer with the filter on, the filter and its folding alone, HTML to plain
// text and ReplaceAll, each at 100 B, 10 KB and 1 MB of text. Linear cost shows as the same time
// per byte at every size (the "per_byte" counter). The baseline of each case is one copy of the
// text plus one pass that reads every character: the least any transformation of the text costs.
//
// The renderer's own work ends when it begins handing the page to the view; the view is then
// given its fixed 1 ms pauses between the steps of a page load. The time reported
// is the renderer's work alone, with the pauses left out (RenderTextFiltered) or taken
// between the pages (RenderTextFilteredAfterPauses, whose "with_pauses_us" is the whole call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "render/obscene.h"
#include "render/render.h"
#include "support.h"
#include "text/cp1251.h"
#include "text/fold.h"
#include "text/html_text.h"
#include "viewer/state.h"

namespace pestrel::bench {
namespace {

// Words the filter masks, and one it must leave alone at the start of a line.
constexpr std::array<std::u16string_view, 6> kRudeWords = {
    u" сука ", u" хуйня ", u" бляха ", u" ебал ", u" долбоёб ", u" пиздец ",
};

// Plain item text as the viewer decodes it: prose, line separators, quotes, and a rude
// word about every 400 characters.
std::u16string PlainText(size_t chars) {
  std::u16string text = DecodeCp1251(MakeProse(chars, 41));
  size_t k = 0;
  for (size_t at = 20; at + 16 < text.size(); at += 400, ++k) {
    const std::u16string_view word = kRudeWords[k % kRudeWords.size()];
    text.replace(at, word.size(), word);
  }
  // A few characters that the renderer escapes.
  for (size_t at = 97; at < text.size(); at += 997) text[at] = u'<';
  return text;
}

// A page the way the renderers frame it: line breaks, paragraphs, bold, references.
std::u16string HtmlPage(size_t chars) {
  std::u16string prose = DecodeCp1251(MakeProse(chars, 43));
  std::u16string page = u"<html><body>\r\n<h3 align=center>Заголовок</h3>\r\n<p>";
  size_t k = 0;
  for (char16_t c : prose) {
    if (page.size() >= chars) break;
    if (c == u'|') {
      page += (++k % 8 == 0) ? u"</p>\r\n<p><b>&laquo;Итак&raquo;</b>&nbsp;" : u"<br>\r\n";
    } else if (c == u'"') {
      page += u"&quot;";
    } else {
      page += c;
    }
  }
  page.resize(std::min(page.size(), chars));
  return page;
}

void CountChars(const std::u16string& text, char16_t what) {
  std::u16string copy(text);
  benchmark::DoNotOptimize(std::count(copy.begin(), copy.end(), what));
  benchmark::DoNotOptimize(copy.data());
}

void ReportPerByte(benchmark::State& state, size_t chars) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chars));
  state.counters["per_byte"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The renderer with the filter on, page after page. `pauses`: the view takes its 1 ms
// pauses after every page, so each page starts with caches and processor cooled by 3 ms of
// sleep (what a reader stepping through items meets); without them the pages follow each
// other at once and the time is the renderer's own work.
void RenderTextFiltered(benchmark::State& state, bool pauses) {
  const auto chars = static_cast<size_t>(state.range(0));
  const std::u16string text = PlainText(chars);
  TViewerSettings settings;
  settings.AntiMat = 1;
  TPageState page;
  page.HeaderMode = true;
  TTimingPageView html;
  html.Pauses = pauses;
  double whole_seconds = 0;
  RunPaired(
      state,
      [&] {
        const auto start = TTimingPageView::TClock::now();
        RenderText(settings, page, html, text);
        const auto end = TTimingPageView::TClock::now();
        whole_seconds += std::chrono::duration<double>(end - start).count();
        return std::chrono::duration<double>(html.ClearedAt - start).count();
      },
      [&] { CountChars(text, u'|'); });
  if (page.LastPage.find(u"с*ка") == std::u16string::npos) {
    state.SkipWithError("the filter did not run");
    return;
  }
  ReportPerByte(state, chars);
  if (pauses) {
    state.counters["with_pauses_us"] =
        whole_seconds / static_cast<double>(state.iterations()) * 1e6;
  }
}

void BM_RenderTextFiltered(benchmark::State& state) {
  RenderTextFiltered(state, /*pauses=*/false);
}

void BM_RenderTextFilteredAfterPauses(benchmark::State& state) {
  RenderTextFiltered(state, /*pauses=*/true);
}

// Times `operation` on plain text of the benchmark's size, against the copy and one pass.
template <class TOperation>
void RunOnPlainText(benchmark::State& state, TOperation&& operation) {
  const auto chars = static_cast<size_t>(state.range(0));
  const std::u16string text = PlainText(chars);
  RunPaired(
      state, [&] { operation(text); }, [&] { CountChars(text, u'|'); });
  ReportPerByte(state, chars);
}

// The filter alone, and its folding alone: neither may be what makes the renderer slow.
void BM_MaskObsceneWords(benchmark::State& state) {
  RunOnPlainText(state, [](const std::u16string& text) {
    std::u16string copy(text);
    MaskObsceneWords(copy);
    benchmark::DoNotOptimize(copy.data());
  });
}

void BM_FoldForMatching(benchmark::State& state) {
  RunOnPlainText(
      state, [](const std::u16string& text) { benchmark::DoNotOptimize(FoldForMatching(text)); });
}

void BM_HtmlToText(benchmark::State& state) {
  const auto chars = static_cast<size_t>(state.range(0));
  const std::u16string page = HtmlPage(chars);
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(HtmlToText(page)); }, [&] { CountChars(page, u'<'); });
  ReportPerByte(state, chars);
}

// "|" to "<br>": a pair that one left-to-right pass replaces exactly.
void BM_ReplaceAllLineBreaks(benchmark::State& state) {
  RunOnPlainText(state, [](const std::u16string& text) {
    std::u16string copy(text);
    ReplaceAll(copy, u"|", u"<br>");
    benchmark::DoNotOptimize(copy.data());
  });
}

// "&amp;" to "&": a replacement can complete a new occurrence ("&amp;amp;"), so this pair
// takes the rescanning path, which must stay linear too.
void BM_ReplaceAllRescanning(benchmark::State& state) {
  const auto chars = static_cast<size_t>(state.range(0));
  std::u16string text = PlainText(chars);
  for (size_t at = 50; at + 9 < text.size(); at += 120) text.replace(at, 9, u"&amp;amp;");
  RunPaired(
      state,
      [&] {
        std::u16string copy(text);
        ReplaceAll(copy, u"&amp;", u"&");
        benchmark::DoNotOptimize(copy.data());
      },
      [&] { CountChars(text, u'&'); });
  ReportPerByte(state, chars);
}

// The pauses are not in the reported time, so the library would pick iteration counts
// from the renderer's work alone and spend minutes sleeping; the counts are fixed instead.
BENCHMARK(BM_RenderTextFiltered)
    ->Arg(100)
    ->Arg(10 * 1024)
    ->Arg(1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTextFilteredAfterPauses)
    ->Arg(100)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTextFilteredAfterPauses)
    ->Arg(10 * 1024)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTextFilteredAfterPauses)
    ->Arg(1024 * 1024)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// The three text sizes, timed by the operation itself.
void TextSizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(100)->Arg(10 * 1024)->Arg(1024 * 1024)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MaskObsceneWords)->Apply(TextSizes);
BENCHMARK(BM_FoldForMatching)->Apply(TextSizes);
BENCHMARK(BM_HtmlToText)->Apply(TextSizes);
BENCHMARK(BM_ReplaceAllLineBreaks)->Apply(TextSizes);
BENCHMARK(BM_ReplaceAllRescanning)->Apply(TextSizes);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
