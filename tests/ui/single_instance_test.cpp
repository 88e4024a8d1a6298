// One reader per user: the private channel in-process, and the real program started twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <future>

#include "qt/single_instance.h"
#include "tests/ui/ui_fixtures.h"

namespace pestrel {
namespace {

constexpr int kStartWaitMs = 20000;  // hang guard only

mode_t ModeOf(const QString& path, bool* is_socket = nullptr) {
  struct stat info;
  if (lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  if (is_socket) *is_socket = S_ISSOCK(info.st_mode);
  return info.st_mode & 07777;
}

// A raw client of the channel, as any local process could be.
class TRawClient {
 public:
  explicit TRawClient(const QString& socket_path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~TRawClient() { close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const QByteArray& bytes) {
    send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
  }
  // All of `bytes`, more than the socket holds at once, while the event loop serves the other
  // end.
  bool SendAll(const QByteArray& bytes, int wait_ms) {
    qsizetype sent = 0;
    return QTest::qWaitFor(
        [&] {
          const ssize_t n = send(fd_, bytes.constData() + sent,
                                 static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
          if (n > 0) sent += n;
          return sent == bytes.size();
        },
        wait_ms);
  }
  // Pumps the event loop until the server closes the connection (true) or the time is up;
  // whatever it answered is kept.
  bool ClosedByServer(int wait_ms) {
    return QTest::qWaitFor(
        [this] {
          char buffer[64];
          const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
          if (n > 0) answer_.append(buffer, n);
          return n == 0 || (n < 0 && errno != EAGAIN);
        },
        wait_ms);
  }
  QByteArray Answer() const { return answer_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  QByteArray answer_;
};

// Runs a later start's hand-over on another thread while this one serves the channel.
THandOver HandOverServedAs(const QString& socket_path, const TFileNames& files) {
  auto result = std::async(std::launch::async, [socket_path, files] {
    return HandOver(socket_path, files, kChannelAnswerMs);
  });
  EXPECT_TRUE(QTest::qWaitFor(
      [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      kStartWaitMs));
  return result.get();
}

bool HandOverServed(const QString& socket_path, const TFileNames& files) {
  const THandOver handed = HandOverServedAs(socket_path, files);
  return handed.Answered && handed.NotTaken == 0;
}

class SingleInstanceChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("pestrel"));
    first_ = std::make_unique<TSingleInstance>(folder_);
    ASSERT_EQ(first_->Claim(), TInstanceOutcome::First);
    ASSERT_TRUE(first_->Listening());
  }

  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<TSingleInstance> first_;
};

TEST_F(SingleInstanceChannel, FolderSocketAndLockAreThisUsersOnly) {
  EXPECT_EQ(ModeOf(folder_), 0700u);
  bool is_socket = false;
  EXPECT_EQ(ModeOf(first_->SocketPath(), &is_socket), 0600u);
  EXPECT_TRUE(is_socket);
  EXPECT_EQ(ModeOf(folder_ + QStringLiteral("/lock")), 0600u);
}

TEST_F(SingleInstanceChannel, LaterStartHandsOverItsFilesAndRaises) {
  QSignalSpy raised(first_.get(), &TSingleInstance::RaiseRequested);
  QSignalSpy files(first_.get(), &TSingleInstance::FilesWaiting);
  const std::string absolute = "/srv/базы/тосты.psl";
  // Names are bytes: one not UTF-8, one with a line feed and a "%" in it.
  const std::string not_utf8 = "/srv/\xcf\xf0\xe8\xe2\xe5\xf2.psl";
  const std::string odd = "/srv/a\nb%41 c.psl";
  // The later start's outcome through the real path: the lock is held, so it hands over.
  auto second = std::async(std::launch::async, [&] {
    TSingleInstance later(folder_);
    const TInstanceOutcome outcome =
        later.Claim({"мои/анекдоты.psl", absolute, not_utf8, odd, absolute});
    EXPECT_EQ(later.NotHandedOver(), 0);
    return outcome;
  });
  ASSERT_TRUE(QTest::qWaitFor(
      [&second] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      kStartWaitMs));
  EXPECT_EQ(second.get(), TInstanceOutcome::HandedOver);
  ASSERT_EQ(files.count(), 1);
  // The same file twice waits once.
  EXPECT_EQ(first_->TakeFiles(),
            (TFileNames{QFile::encodeName(QDir::currentPath()).toStdString() + "/мои/анекдоты.psl",
                        absolute, not_utf8, odd}));
  EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised.count() == 1; }, kStartWaitMs));
  // A plain raise carries no files.
  EXPECT_TRUE(HandOverServed(first_->SocketPath(), {}));
  EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised.count() == 2; }, kStartWaitMs));
  EXPECT_EQ(files.count(), 1);
  EXPECT_TRUE(first_->TakeFiles().empty());
}

// Requests while the reader cannot take files (a modal window is up) wait within the limits,
// whatever a local client sends: "open" lines in a loop on connection after connection (a
// flood took 2.55 GB in 2.9 s). What is not taken is told to the sender, file by file.
TEST_F(SingleInstanceChannel, WaitingFilesStayWithinTheirLimits) {
  const double started = ui_test::ProcessorSeconds();
  int not_taken = 0;
  int connections = 0;
  for (int round = 0; round < 40; ++round) {
    QByteArray request;
    for (int i = 0; i < 1000; ++i) {
      request += "open /flood/" + QByteArray::number(round) + "/" + QByteArray(100, 'f') +
                 QByteArray::number(i) + ".psl\n";
    }
    request += "raise\n";
    TRawClient client(first_->SocketPath());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.SendAll(request, kStartWaitMs));
    ASSERT_TRUE(client.ClosedByServer(kStartWaitMs));
    const QByteArray answer = client.Answer();
    ASSERT_TRUE(answer.startsWith("ok")) << answer.toStdString();
    not_taken += answer.mid(2).trimmed().toInt();
    ++connections;
  }
  const TFileNames waiting = first_->TakeFiles();
  EXPECT_LE(static_cast<qsizetype>(waiting.size()), kChannelMaxWaitingFiles);
  qsizetype bytes = 0;
  for (const std::string& file : waiting) bytes += static_cast<qsizetype>(file.size());
  EXPECT_LE(bytes, kChannelMaxWaitingBytes);
  EXPECT_EQ(static_cast<qsizetype>(waiting.size()) + not_taken, connections * 1000);
  // A later start is told how many of its files were not taken, and the rest wait.
  ASSERT_EQ(first_->Offer({std::string(kChannelMaxWaitingBytes - 100, 'x')}), 0);
  const THandOver handed =
      HandOverServedAs(first_->SocketPath(), {"/a.psl", "/b.psl", "/" + std::string(200, 'c')});
  EXPECT_TRUE(handed.Answered);
  EXPECT_EQ(handed.NotTaken, 1);
  EXPECT_EQ(first_->TakeFiles().size(), 3u);
  EXPECT_LT(ui_test::ProcessorSeconds() - started, 20.0);
}

struct TJunkRow {
  const char* Name;
  QByteArray Bytes;
};

class SingleInstanceJunk : public SingleInstanceChannel,
                           public ::testing::WithParamInterface<TJunkRow> {};

TEST_P(SingleInstanceJunk, DropsTheConnectionWithoutAnswer) {
  QSignalSpy raised(first_.get(), &TSingleInstance::RaiseRequested);
  QSignalSpy files(first_.get(), &TSingleInstance::FilesWaiting);
  TRawClient client(first_->SocketPath());
  ASSERT_TRUE(client.Connected());
  client.Send(GetParam().Bytes);
  ASSERT_TRUE(client.ClosedByServer(kStartWaitMs));
  EXPECT_TRUE(client.Answer().isEmpty()) << client.Answer().toStdString();
  QTest::qWait(20);
  EXPECT_EQ(raised.count(), 0);
  EXPECT_EQ(files.count(), 0);
  // The channel still serves the next request.
  EXPECT_TRUE(HandOverServed(first_->SocketPath(), {}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SingleInstanceJunk,
    ::testing::Values(TJunkRow{"unknown_verb", "hello\n"}, TJunkRow{"verb_in_capitals", "RAISE\n"},
                      TJunkRow{"verb_with_more", "raise now\n"},
                      TJunkRow{"carriage_return", "raise\r\n"},
                      TJunkRow{"relative_file", "open bases/x.psl\nraise\n"},
                      TJunkRow{"file_with_nul", QByteArray("open /x\0y.psl\nraise\n", 20)},
                      TJunkRow{"file_not_utf8", "open /\xff\xfe.psl\nraise\n"},
                      TJunkRow{"file_too_long",
                               "open /" + QByteArray(kChannelMaxPath, 'a') + "\nraise\n"},
                      TJunkRow{"encoded_file_too_long",
                               "file /" + QByteArray(kChannelMaxPath, 'a') + "\nraise\n"},
                      TJunkRow{"encoded_relative", "file x%2Fy.psl\nraise\n"},
                      TJunkRow{"encoded_nul", "file /x%00y.psl\nraise\n"},
                      TJunkRow{"encoded_badly", "file /x%4.psl\nraise\n"},
                      TJunkRow{"encoded_lower_case", "file /x%4a.psl\nraise\n"},
                      TJunkRow{"encoded_with_raw_byte", "file /\xff.psl\nraise\n"},
                      TJunkRow{"endless_line", QByteArray(3 * kChannelMaxPath, 'r')}),
    testing::TRowName());

TEST_F(SingleInstanceChannel, ServesOnlyAFewConnectionsAndDropsIdleOnes) {
  first_->SetIdleTimeout(300);
  std::vector<std::unique_ptr<TRawClient>> idle;
  for (int i = 0; i < kChannelMaxConnections + 3; ++i) {
    idle.push_back(std::make_unique<TRawClient>(first_->SocketPath()));
    ASSERT_TRUE(idle.back()->Connected());
  }
  // The ones beyond the cap go at once; the first few are held until their time is up.
  for (int i = kChannelMaxConnections; i < kChannelMaxConnections + 3; ++i) {
    EXPECT_TRUE(idle[static_cast<size_t>(i)]->ClosedByServer(200)) << i;
  }
  EXPECT_FALSE(idle[0]->ClosedByServer(100));
  // A later start gets through once the idle ones are dropped, within its own wait.
  EXPECT_TRUE(HandOverServed(first_->SocketPath(), {}));
  for (int i = 0; i < kChannelMaxConnections; ++i) {
    EXPECT_TRUE(idle[static_cast<size_t>(i)]->ClosedByServer(kStartWaitMs)) << i;
  }
}

// The folder keeps every other user out; the peer check is the second line, seen when the
// folder is opened for the test and a process running as "nobody" connects.
TEST_F(SingleInstanceChannel, RefusesAPeerOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  QSignalSpy raised(first_.get(), &TSingleInstance::RaiseRequested);
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0711), 0);
  ASSERT_EQ(chmod(QFile::encodeName(folder_).constData(), 0711), 0);
  ASSERT_EQ(chmod(QFile::encodeName(first_->SocketPath()).constData(), 0666), 0);
  const QByteArray path = QFile::encodeName(first_->SocketPath());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls from here on.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(2);
    (void)!write(fd, "raise\n", 6);
    char answer[8];
    const ssize_t n = read(fd, answer, sizeof(answer));
    _exit(n > 0 ? 1 : 0);  // 0: closed without an answer
  }
  int status = -1;
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, kStartWaitMs));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: no setuid";
  QTest::qWait(20);
  EXPECT_EQ(raised.count(), 0);
  EXPECT_TRUE(HandOverServed(first_->SocketPath(), {}));
}

// The descriptors the process holds now.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Every descriptor the channel opens (the lock, the listening socket, each connection, a
// later start's own) is closed again, whichever way a connection ends: once a reader that
// served junk, an idle peer and a request, and still had a peer connected, is gone, the
// process holds what it held before.
TEST(SingleInstanceGuard, LeavesNoDescriptorOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("pestrel"));
  const int before = OpenDescriptors();
  std::unique_ptr<TRawClient> still_connected;
  {
    TSingleInstance first(folder);
    ASSERT_EQ(first.Claim(), TInstanceOutcome::First);
    first.SetIdleTimeout(200);
    {
      TRawClient junk(first.SocketPath());
      junk.Send("nonsense\n");
      EXPECT_TRUE(junk.ClosedByServer(kStartWaitMs));
      TRawClient idle(first.SocketPath());
      EXPECT_TRUE(idle.ClosedByServer(kStartWaitMs));
    }
    still_connected = std::make_unique<TRawClient>(first.SocketPath());
    EXPECT_TRUE(HandOverServed(first.SocketPath(), {"/tmp/база.psl"}));
  }
  still_connected.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SingleInstanceGuard, StaleSocketFileIsReplaced) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pestrel"));
  ASSERT_TRUE(TSingleInstance::PrepareFolder(folder));
  // What a crashed reader leaves: a socket file nobody listens on.
  const QString socket_path = folder + QStringLiteral("/socket");
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
  }
  TSingleInstance first(folder);
  EXPECT_EQ(first.Claim(), TInstanceOutcome::First);
  EXPECT_TRUE(first.Listening());
  EXPECT_TRUE(HandOverServed(socket_path, {}));
}

TEST(SingleInstanceGuard, ReaderThatNeverAnswersIsReportedAfterTheWait) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pestrel"));
  TSingleInstance first(folder);
  ASSERT_EQ(first.Claim(), TInstanceOutcome::First);
  // Nothing serves the event loop here, as in a stopped reader.
  QElapsedTimer clock;
  clock.start();
  TSingleInstance second(folder);
  EXPECT_EQ(second.Claim(), TInstanceOutcome::NoAnswer);
  EXPECT_EQ(second.Outcome(), TInstanceOutcome::NoAnswer);
  EXPECT_GE(clock.elapsed(), kChannelAnswerMs - 50);
  EXPECT_FALSE(second.Listening());
}

struct TFolderRow {
  const char* Name;
  // Makes what the row stands for; a reason when it cannot be made here.
  std::function<std::string(const QString& folder)> Make;
  bool Usable;
};

class SingleInstanceFolder : public ::testing::TestWithParam<TFolderRow> {};

TEST_P(SingleInstanceFolder, IsUsedOnlyWhenPrivate) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pestrel"));
  const std::string cannot = GetParam().Make(folder);
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  EXPECT_EQ(TSingleInstance::PrepareFolder(folder), GetParam().Usable);
  TSingleInstance guard(folder);
  EXPECT_EQ(guard.Claim(), TInstanceOutcome::First);
  EXPECT_EQ(guard.Listening(), GetParam().Usable);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SingleInstanceFolder,
    ::testing::Values(
        TFolderRow{"missing_is_made", [](const QString&) { return std::string(); }, true},
        TFolderRow{"made_under_a_strict_umask",
                   [](const QString& folder) {
                     const mode_t saved = umask(0777);
                     EXPECT_TRUE(TSingleInstance::PrepareFolder(folder));
                     umask(saved);
                     return std::string();
                   },
                   true},
        TFolderRow{"open_to_others",
                   [](const QString& folder) {
                     QDir().mkpath(folder);
                     chmod(QFile::encodeName(folder).constData(), 0755);
                     return std::string();
                   },
                   false},
        TFolderRow{"symbolic_link_to_a_private_folder",
                   [](const QString& folder) {
                     const QString real = folder + QStringLiteral("-real");
                     QDir().mkpath(real);
                     chmod(QFile::encodeName(real).constData(), 0700);
                     QFile::link(real, folder);
                     return std::string();
                   },
                   false},
        TFolderRow{"a_file",
                   [](const QString& folder) {
                     QFile file(folder);
                     EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                     return std::string();
                   },
                   false},
        TFolderRow{"of_another_user",
                   [](const QString& folder) {
                     QDir().mkpath(folder);
                     chmod(QFile::encodeName(folder).constData(), 0700);
                     if (geteuid() != 0) return std::string("needs root to give a folder away");
                     EXPECT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
                     return std::string();
                   },
                   false}),
    testing::TRowName());

TEST(SingleInstanceGuard, DefaultFolderIsTheRuntimeFolderOnlyWhenPrivate) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString fallback = QStringLiteral("/tmp/pestrel-%1").arg(geteuid());
  QTemporaryDir runtime;
  const QByteArray path = QFile::encodeName(runtime.path());
  ASSERT_EQ(chmod(path.constData(), 0700), 0);
  qputenv("XDG_RUNTIME_DIR", path);
  EXPECT_EQ(TSingleInstance::DefaultFolder(), runtime.path() + QStringLiteral("/pestrel"));
  ASSERT_EQ(chmod(path.constData(), 0755), 0);
  EXPECT_EQ(TSingleInstance::DefaultFolder(), fallback);
  qputenv("XDG_RUNTIME_DIR", "relative/run");
  EXPECT_EQ(TSingleInstance::DefaultFolder(), fallback);
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(TSingleInstance::DefaultFolder(), fallback);
  qputenv("XDG_RUNTIME_DIR", saved);
}

// The real program, with its own private runtime folder.
class SingleInstanceProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(program_).isExecutable()) << program_.toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(runtime_.path()).constData(), 0700), 0);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
  }

  std::unique_ptr<QProcess> Start() {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    process->start(program_, {});
    EXPECT_TRUE(process->waitForStarted(kStartWaitMs));
    return process;
  }

  // The first reader is up once the channel takes a raw connection.
  bool Serving() const {
    return QTest::qWaitFor(
        [this] {
          TRawClient probe(SocketPath());
          return probe.Connected();
        },
        kStartWaitMs);
  }

  QString SocketPath() const { return runtime_.path() + QStringLiteral("/pestrel/socket"); }

  const QString program_ = QStringLiteral(PESTREL_BINARY_DIR "/ui/pestrel");
  QTemporaryDir runtime_;
  QTemporaryDir config_;
  QProcessEnvironment env_;
};

TEST_F(SingleInstanceProgram, SecondStartEndsAtOnceWhileTheFirstRuns) {
  auto first = Start();
  ASSERT_TRUE(Serving());
  QElapsedTimer clock;
  clock.start();
  auto second = Start();
  ASSERT_TRUE(second->waitForFinished(kStartWaitMs));
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
  RecordProperty("second_start_ms", static_cast<int>(elapsed));
  std::printf("second start ended after %lld ms\n", static_cast<long long>(elapsed));

  // Killed, the first leaves a socket file behind, which does not stop the next start.
  first->kill();
  ASSERT_TRUE(first->waitForFinished(kStartWaitMs));
  EXPECT_TRUE(QFileInfo::exists(SocketPath()));
  auto third = Start();
  ASSERT_TRUE(Serving());
  EXPECT_EQ(third->state(), QProcess::Running);
  third->kill();
  third->waitForFinished(kStartWaitMs);
}

TEST_F(SingleInstanceProgram, StoppedFirstMakesTheSecondStartSaySoAndEnd) {
  auto first = Start();
  ASSERT_TRUE(Serving());
  ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
  QElapsedTimer clock;
  clock.start();
  auto second = Start();
  const bool ended = second->waitForFinished(kStartWaitMs);
  const qint64 elapsed = clock.elapsed();
  kill(static_cast<pid_t>(first->processId()), SIGCONT);
  ASSERT_TRUE(ended);
  EXPECT_EQ(second->exitCode(), 1);
  const QString said = QString::fromLocal8Bit(second->readAllStandardError());
  EXPECT_TRUE(said.startsWith(QStringLiteral("pestrel: "))) << said.toStdString();
  EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
  EXPECT_GE(elapsed, kChannelAnswerMs);
  RecordProperty("stalled_start_ms", static_cast<int>(elapsed));
  std::printf("start beside a stopped reader ended after %lld ms\n",
              static_cast<long long>(elapsed));
  first->kill();
  first->waitForFinished(kStartWaitMs);
}

TEST_F(SingleInstanceProgram, TwoStartsAtOnceMakeOneReader) {
  auto a = Start();
  auto b = Start();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; },
      kStartWaitMs));
  QTest::qWait(300);
  QProcess* ended = a->state() == QProcess::NotRunning ? a.get() : b.get();
  QProcess* running = ended == a.get() ? b.get() : a.get();
  EXPECT_EQ(running->state(), QProcess::Running);
  EXPECT_EQ(ended->exitCode(), 0);
  running->kill();
  running->waitForFinished(kStartWaitMs);
}

}  // namespace
}  // namespace pestrel
