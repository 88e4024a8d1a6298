// One running reader per user: the first start listens on an abstract local socket; a later
// start asks it to come forward and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace pestrel {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // An abstract socket leaves nothing behind after a crash, so no stale marker can block
  // the next start.
  explicit TSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

  // "pestrel-<uid>".
  static QString DefaultName();

  // True when this is the only instance (it listens from now on). False when another one
  // runs: that one has been asked to raise and activate its active window.
  bool Claim();

 signals:
  void RaiseRequested();

 private:
  bool AskRunningInstance();
  void Accept();

  QString name_;
  QLocalServer* server_ = nullptr;
};

// What the running instance does when asked: its active window (the modal one if any,
// else the application window) comes to the front.
void RaiseActiveWindow();

}  // namespace pestrel
