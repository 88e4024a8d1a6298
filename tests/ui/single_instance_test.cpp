// One reader per user: the guard in-process, and the real program started twice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/qt/single_instance.h"

namespace pestrel {
namespace {

constexpr int kStartWaitMs = 20000;  // hang guard only

QString UniqueName() {
  return QStringLiteral("pestrel-test-%1-%2")
      .arg(QCoreApplication::applicationPid())
      .arg(QDateTime::currentMSecsSinceEpoch());
}

bool Listening(const QString& name) {
  QLocalSocket probe;
  probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  probe.connectToServer(name);
  const bool up = probe.waitForConnected(200);
  probe.abort();
  return up;
}

TEST(SingleInstanceGuard, SecondClaimAsksTheFirstToComeForward) {
  const QString name = UniqueName();
  auto first = std::make_unique<TSingleInstance>(name);
  ASSERT_TRUE(first->Claim());
  QSignalSpy raised(first.get(), &TSingleInstance::RaiseRequested);
  TSingleInstance second(name);
  EXPECT_FALSE(second.Claim());
  ASSERT_TRUE(raised.wait(kStartWaitMs));
  EXPECT_EQ(raised.count(), 1);
  // A client that sends something else is not taken for a request.
  QLocalSocket stranger;
  stranger.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  stranger.connectToServer(name);
  ASSERT_TRUE(stranger.waitForConnected(kStartWaitMs));
  stranger.write("hello\n");
  stranger.flush();
  QTest::qWait(100);
  EXPECT_EQ(raised.count(), 1);
  // Nothing is left behind when the first one goes.
  first.reset();
  TSingleInstance third(name);
  EXPECT_TRUE(third.Claim());
}

TEST(SingleInstanceGuard, NameIsPerUser) {
  EXPECT_EQ(TSingleInstance::DefaultName(), QStringLiteral("pestrel-%1").arg(getuid()));
}

TEST(SingleInstanceProgram, SecondStartEndsAtOnceWhileTheFirstRuns) {
  const QString program = QStringLiteral(PESTREL_BINARY_DIR "/ui/pestrel");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  if (Listening(TSingleInstance::DefaultName())) {
    GTEST_SKIP() << "a reader is already running for this user";
  }
  QTemporaryDir runtime;
  QTemporaryDir config;
  ASSERT_EQ(chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(kStartWaitMs));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return Listening(TSingleInstance::DefaultName()); }, kStartWaitMs));
  if (first.state() != QProcess::Running) {
    GTEST_SKIP() << "another reader took the name while this one started";
  }

  QProcess second;
  second.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(kStartWaitMs));
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  RecordProperty("second_start_ms", static_cast<int>(elapsed));
  std::printf("second start ended after %lld ms\n", static_cast<long long>(elapsed));

  // Killed, the first leaves nothing that would stop the next start.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(kStartWaitMs));
  QProcess third;
  third.setProcessEnvironment(env);
  third.start(program, {});
  ASSERT_TRUE(third.waitForStarted(kStartWaitMs));
  EXPECT_TRUE(
      QTest::qWaitFor([] { return Listening(TSingleInstance::DefaultName()); }, kStartWaitMs));
  EXPECT_EQ(third.state(), QProcess::Running);
  third.kill();
  third.waitForFinished(kStartWaitMs);
}

}  // namespace
}  // namespace pestrel
