#include "qt/page_fetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace pestrel {

namespace {

// Where the module is: the file PESTREL_FETCH_MODULE names (an absolute path: tests whose
// program lies deeper in the build tree), else the program's private library folder, found
// from the program's own folder (the build tree keeps the same layout).
QStringList ModuleCandidates() {
  QStringList candidates;
  const QString named = qEnvironmentVariable("PESTREL_FETCH_MODULE");
  if (named.startsWith(QLatin1Char('/'))) candidates.append(named);
  candidates.append(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/" PESTREL_FETCH_MODULE_FROM_PROGRAM)));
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
