// Laying out the worst page of each kind that once made Qt's layout take minutes: what the
// page area does with a page (the sanitizer, then Qt's rich-text layout of the result in a
// document as wide as the reader's page), for items as the renderers hand them over. The
// baseline is the same number of characters of Russian prose laid out the same way, so
// "x_baseline" says how much dearer than an ordinary page of that length each kind is.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>
#include <functional>
#include <string>

#include "platform/memory.h"
#include "platform/page_view.h"
#include "qt/strings.h"
#include "render/page.h"
#include "render/render.h"
#include "support.h"
#include "text/cp1251.h"
#include "text/html_sanitize.h"

namespace pestrel::bench {
namespace {

constexpr qreal kPageWidth = 360;
constexpr int kPixelSize = 15;  // the middle text size

// What the page area does with a page: sanitize it, lay it out once.
void LayOut(const std::u16string& page) {
  const std::u16string safe = SanitizeHtml(page);
  QTextDocument document;
  QFont font;
  font.setPixelSize(kPixelSize);
  document.setDefaultFont(font);
  document.setTextWidth(kPageWidth);
  document.setHtml(ToQString(safe));
  benchmark::DoNotOptimize(document.documentLayout()->documentSize());
}

// The page the renderer hands over for an item.
std::u16string Framed(const std::u16string& item, bool html) {
  TMemoryPageView control;
  TPageState page;
  (html ? RenderHtml : RenderText)(TViewerSettings{}, page, control, item);
  return control.Page;
}

// `piece` again and again, to `length` characters.
std::u16string Filled(std::u16string_view piece, size_t length) {
  std::u16string out;
  out.reserve(length + piece.size());
  while (out.size() < length) out.append(piece);
  out.resize(length);
  return out;
}

// Prose with the length the page area ends up with for `page`.
std::u16string ProseLike(const std::u16string& page) {
  const size_t length = SanitizeHtml(page).size();
  std::u16string prose = DecodeCp1251(MakeProse(length, 7));
  for (char16_t& c : prose) {
    if (c == u'|') c = u' ';
  }
  return u"<html><body>" + prose + u"</html></body>";
}

void RunKind(benchmark::State& state, const std::function<std::u16string()>& make) {
  const std::u16string page = make();
  const std::u16string baseline = ProseLike(page);
  RunPaired(
      state, [&] { LayOut(page); }, [&] { LayOut(baseline); });
  state.counters["page_chars"] = static_cast<double>(page.size());
  state.counters["laid_out_chars"] = static_cast<double>(SanitizeHtml(page).size());
}

// One item of 900 KiB of "a" (a 1 KB base file) froze the reader for 285 s.
void BM_RunOfLetters(benchmark::State& state) {
  RunKind(state, [] { return Framed(std::u16string(900 * 1024, u'a'), false); });
}

// 1000 KiB of quotation marks, between which no line may break: 19.7 s.
void BM_RunOfQuotationMarks(benchmark::State& state) {
  RunKind(state, [] { return Framed(std::u16string(1000 * 1024, u'\u2039'), false); });
}

// 1 MB of "<" in a plain item: 4 M characters of "&lt;" in the page.
void BM_AngleBracketsInAPlainItem(benchmark::State& state) {
  RunKind(state, [] { return Framed(std::u16string(1000000, u'<'), false); });
}

// The same in an item of an HTML base: the sanitizer writes each as "&lt;".
void BM_AngleBracketsInAnHtmlItem(benchmark::State& state) {
  RunKind(state, [] { return Framed(std::u16string(1000000, u'<'), true); });
}

// A list of 16 383 items (273 bytes on disk): 5.8 s.
void BM_ListItems(benchmark::State& state) {
  RunKind(state, [] { return Framed(u"<ul>" + Filled(u"<li>я", 5 * 16383), true); });
}

// An update answer of one word of 900 KiB, under the answer's cap of 1 MiB: over 300 s.
void BM_UpdateAnswerOfOneWord(benchmark::State& state) {
  RunKind(state,
          [] { return u"<html><body>" + std::u16string(900 * 1024, u'x') + u"</body></html>"; });
}

// A favourite far larger than any page (60 MB cost 255 s when "Избранное" opened): only the
// page's cap of it reaches the layout.
void BM_LargeFavourite(benchmark::State& state) {
  RunKind(state, [] { return Framed(std::u16string(16 << 20, u'a'), false); });
}

// A letter with many accents: shaping each looks back over the marks before it.
void BM_Accents(benchmark::State& state) {
  RunKind(state,
          [] { return Framed(Filled(u"a" + std::u16string(40, u'\u0301'), 1 << 20), true); });
}

// A change of script after every letter: every letter is an item of its own to the layout.
void BM_ScriptAfterEveryLetter(benchmark::State& state) {
  RunKind(state, [] { return Framed(Filled(u"a\u044f", 1 << 20), true); });
}

// Each iteration is a whole layout of a large page: a few are enough.
#define PESTREL_LAYOUT_BENCH(name) \
  BENCHMARK(name)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)
PESTREL_LAYOUT_BENCH(BM_RunOfLetters);
PESTREL_LAYOUT_BENCH(BM_RunOfQuotationMarks);
PESTREL_LAYOUT_BENCH(BM_AngleBracketsInAPlainItem);
PESTREL_LAYOUT_BENCH(BM_AngleBracketsInAnHtmlItem);
PESTREL_LAYOUT_BENCH(BM_ListItems);
PESTREL_LAYOUT_BENCH(BM_UpdateAnswerOfOneWord);
PESTREL_LAYOUT_BENCH(BM_LargeFavourite);
PESTREL_LAYOUT_BENCH(BM_Accents);
PESTREL_LAYOUT_BENCH(BM_ScriptAfterEveryLetter);

}  // namespace
}  // namespace pestrel::bench

int main(int argc, char** argv) {
  // Qt's text layout needs a GUI application, on no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qt_argc = 1;
  QGuiApplication application(qt_argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
