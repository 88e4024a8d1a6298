/*
 * Keeps a QFileSystemWatcher in step with a list of folders and emits Changed once they settle.
 * Follow works out the wanted paths: each existing folder with its files matching the name
 * filters, or, for a missing folder, the nearest existing folder above it. It then drops watched
 * paths no longer wanted and adds wanted ones not yet watched. Every folder or file change runs
 * Follow again and restarts the single-shot settle timer, so Changed fires only kSettleMs after
 * the last change.
 */
#include "qt/folder_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace pestrel {

TFolderWatch::TFolderWatch(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &TFolderWatch::Changed);
  // Each change may make or take folders and files to watch; the settling starts again.
  const auto changed = [this] {
    Follow();
    settle_.start();
  };
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
}

void TFolderWatch::Watch(const QStringList& folders, const QStringList& name_filters) {
  folders_ = folders;
  name_filters_ = name_filters;
  const QStringList old = Watched();
  if (!old.isEmpty()) watcher_.removePaths(old);
  Follow();
}

QStringList TFolderWatch::Watched() const {
  return watcher_.directories() + watcher_.files();
}

void TFolderWatch::Follow() {
  QSet<QString> wanted;
  for (const QString& folder : folders_) {
    if (folder.isEmpty()) continue;
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir()) {
      wanted.insert(path);
      for (const QFileInfo& file :
           QDir(path).entryInfoList(name_filters_, QDir::Files | QDir::Hidden | QDir::System)) {
        wanted.insert(file.absoluteFilePath());
      }
      continue;
    }
    // The nearest folder above that exists.
    while (!QFileInfo(path).isDir()) {
      const QString above = QFileInfo(path).path();
      if (above == path) break;
      path = above;
    }
    if (QFileInfo(path).isDir()) wanted.insert(path);
  }
  QStringList gone;
  for (const QString& path : Watched()) {
    if (!wanted.contains(path)) gone.append(path);
  }
  if (!gone.isEmpty()) watcher_.removePaths(gone);
  // Read again after the removal, so that only paths not watched now are added.
  const QStringList now = Watched();
  QStringList added;
  for (const QString& path : wanted) {
    if (!now.contains(path)) added.append(path);
  }
  if (!added.isEmpty()) watcher_.addPaths(added);
}

}  // namespace pestrel
