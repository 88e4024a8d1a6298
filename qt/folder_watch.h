// Watching folders for files put in, taken out, renamed or written, told once things settle.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace pestrel {

class TFolderWatch : public QObject {
  Q_OBJECT

 public:
  // How long the folders must stay still before Changed: a file being copied in is written
  // in many steps, and one reading after the last is enough.
  static constexpr int kSettleMs = 250;

  explicit TFolderWatch(QObject* parent = nullptr);

  // Watches `folders` and their files whose names match `name_filters` ("*.psl") in place of
  // what was watched. A folder that does not exist is watched through the nearest folder
  // above it that does, so that making it is seen as well.
  void Watch(const QStringList& folders, const QStringList& name_filters);
  // The paths watched now, folders and files.
  QStringList Watched() const;

 signals:
  void Changed();

 private:
  void Follow();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QStringList folders_;
  QStringList name_filters_;
};

}  // namespace pestrel
