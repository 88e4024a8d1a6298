// The sanitizer in front of the toolkit's rich-text layout, as the page area uses them: any
// text is sanitized, then laid out in an offscreen document as wide as the reader's page.
// The first byte picks how the rest becomes 16-bit text: decoded from cp1251 (readable
// seeds), or taken as UTF-16 code units. Fails on a crash, on an input whose sanitizing and
// layout take longer than the budget (the window would freeze), on a page longer than the
// sanitizer's cap, and on a document that holds tables nested deeper than the limit, a link
// or a picture. Inputs go up to the page's own cap, 1 MiB (scripts/fuzz.sh gives -max_len).
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "text/html_sanitize.h"

namespace {

// Processor time, not wall time: on a loaded machine the wall clock ran past the budget. One
// layout of the worst page found (a change of script after every letter, at the page's cap)
// takes 0.24 s outside this build; here the sanitizers' allocator and the fuzzer's hooks on
// Qt's allocations and string comparisons make the same work take about 2 s.
constexpr double kBudgetSeconds = 3.0;
constexpr qreal kPageWidth = 360;

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nothing a page names is ever read, as in the page area.
class TSealedDocument : public QTextDocument {
 protected:
  QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return {}; }
};

int FrameDepth(QTextFrame* frame) {
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, 1 + FrameDepth(child));
  return deepest;
}

void LayOut(QTextDocument& document, const std::u16string& html) {
  document.setTextWidth(kPageWidth);
  document.setHtml(
      QString(reinterpret_cast<const QChar*>(html.data()), static_cast<qsizetype>(html.size())));
  document.documentLayout()->documentSize();
}

}  // namespace

// Font lookups keep what fontconfig hands back in caches the leak checker cannot see into;
// a new face name in an input is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string runtime = pestrel::fuzz::FreshFolder("runtime");
  chmod(runtime.c_str(), 0700);  // as Qt expects of a runtime folder
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Qt gets arguments of its own, not libFuzzer's.
  static int qt_argc = 1;
  static char name[] = "fuzz_html_layout";
  static char* qt_argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(qt_argc, qt_argv);
  (void)application;
  // Fonts are found once, before any input is timed.
  TSealedDocument warm_up;
  LayOut(warm_up,
         u"<html><body><h3>Шрифт</h3><b>ж</b><i>к</i><font size=7 face=x>ф</font>"
         u"<table border=1><tr><td>я</td></tr></table><ul><li>л</li></ul></body></html>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 1) return 0;
  const std::u16string input = TextAfterModeByte(data, size);

  const double start = ProcessorSeconds();
  const std::u16string page = SanitizeHtml(input);
  TSealedDocument document;
  LayOut(document, page);
  const double took = ProcessorSeconds() - start;
  if (took > kBudgetSeconds) {
    std::fprintf(stderr, "sanitizing and layout took %.0f ms of processor time, over %.0f ms\n",
                 took * 1000, kBudgetSeconds * 1000);
    abort();
  }

  Check(page.size() <= kSanitizeMaxOutput, "the page is longer than the cap");
  Check(FrameDepth(document.rootFrame()) <= kSanitizeMaxDepth, "tables nested past the limit");
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      Check(!format.isAnchor() && format.anchorHref().isEmpty(), "a link reached the layout");
      Check(!format.isImageFormat(), "a picture reached the layout");
    }
  }
  Check(SanitizeHtml(page) == page, "sanitizing its own output changed it");
  return 0;
}
