#include "qt/page_fetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace pestrel {

namespace {

// Where the module is: beside the installed program's library folder, or, for a program
// run from the build tree (tests, benchmarks), where the build put it. An installed program
// never looks into a build tree.
QStringList ModuleCandidates() {
  const QString program_dir = QCoreApplication::applicationDirPath();
  QStringList candidates = {
      QDir::cleanPath(program_dir + QStringLiteral("/" PESTREL_FETCH_MODULE_FROM_PROGRAM))};
  const QString build_dir = QDir::cleanPath(QStringLiteral(PESTREL_BUILD_TREE));
  if (program_dir == build_dir || program_dir.startsWith(build_dir + QLatin1Char('/'))) {
    candidates.append(QStringLiteral(PESTREL_FETCH_MODULE_BUILT));
  }
  return candidates;
}

TStartPageFetchEntry LoadEntry() {
  for (const QString& path : ModuleCandidates()) {
    QLibrary module(path);
    // Never unloaded: its objects live as long as the program. Without the hint Qt unloads
    // the module when the program ends, under objects of its that are still there.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) continue;
    if (auto entry = reinterpret_cast<TStartPageFetchEntry>(module.resolve(kStartPageFetchEntry))) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<IPageFetch> StartPageFetch(const TPageFetchRequest& request,
                                           IPageFetch::TEvents events) {
  static const TStartPageFetchEntry entry = LoadEntry();
  if (!entry) return nullptr;
  return std::unique_ptr<IPageFetch>(entry(request, events));
}

}  // namespace pestrel
