// The base file type as a desktop sees it: the installed shared-mime-info XML, compiled by
// update-mime-database into a private data folder, read by Qt's MIME database (the one the
// file dialogs and file managers built on Qt use).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kBaseType = QStringLiteral("application/x-pestrel-base");

// One private data folder for the whole run: Qt reads the folders of the MIME database once
// and keeps them.
class BaseFileType : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new QTemporaryDir;
    const QString packages = data_->filePath(QStringLiteral("mime/packages"));
    QDir().mkpath(packages);
    QFile::copy(QStringLiteral(PESTREL_MIME_XML), packages + "/pestrel.xml");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty()) return;
    QProcess update;
    update.start(tool, {data_->filePath(QStringLiteral("mime"))});
    compiled_ = update.waitForFinished(60000) && update.exitCode() == 0;
    if (!compiled_) errors_ = update.readAllStandardError().toStdString();
    // Our folder first, then the system's for every other type; nothing of the user's.
    qputenv("XDG_DATA_HOME", data_->filePath(QStringLiteral("no-user-data")).toUtf8());
    qputenv("XDG_DATA_DIRS", (data_->path() + QStringLiteral(":/usr/share")).toUtf8());
  }
  static void TearDownTestSuite() { delete data_; }

  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
      GTEST_SKIP() << "update-mime-database is not installed";
    }
    ASSERT_TRUE(compiled_) << "update-mime-database failed: " << errors_;
    ASSERT_TRUE(files_.isValid());
  }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = files_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  static inline QTemporaryDir* data_ = nullptr;
  static inline bool compiled_ = false;
  static inline std::string errors_;
  QTemporaryDir files_;
};

QByteArray SampleBase() {
  QFile file(QStringLiteral(PESTREL_SAMPLE_BASE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST_F(BaseFileType, IsKnownByNameAndByContent) {
  const QByteArray base = SampleBase();
  ASSERT_TRUE(base.startsWith(QByteArray("Psl\0", 4)));
  QByteArray no_zero = base;
  no_zero[3] = '1';
  const struct {
    const char* name;
    QString file;
    QByteArray bytes;
    bool is_base;
  } cases[] = {
      {"a base file", QStringLiteral("toasts.psl"), base, true},
      {"a base under another name", QStringLiteral("download.bin"), base, true},
      {"a base with no extension", QStringLiteral("toasts"), base, true},
      {"the magic without its zero byte", QStringLiteral("notes.bin"), no_zero, false},
      {"a program, which starts as an ELF file", QStringLiteral("reader"),
       QByteArray("\x7f"
                  "ELF\x02\x01\x01",
                  7) +
           QByteArray(57, '\0'),
       false},
  };
  QMimeDatabase database;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QMimeType type = database.mimeTypeForFile(Write(c.file, c.bytes));
    EXPECT_EQ(type.name() == kBaseType, c.is_base) << type.name().toStdString();
  }
  // By its name alone, as for a file not yet downloaded.
  EXPECT_EQ(database.mimeTypeForFile(QStringLiteral("never-written.psl")).name().toStdString(),
            kBaseType.toStdString());
}

TEST_F(BaseFileType, HasAnEnglishAndARussianComment) {
  QMimeDatabase database;
  const QMimeType type = database.mimeTypeForName(kBaseType);
  ASSERT_TRUE(type.isValid());
  QLocale::setDefault(QLocale(QLocale::English));
  EXPECT_EQ(type.comment().toStdString(), "Pestrel text collection");
  QLocale::setDefault(QLocale(QLocale::Russian));
  EXPECT_EQ(type.comment().toStdString(), "Сборник текстов Пестрела");
  EXPECT_EQ(type.globPatterns(), QStringList{QStringLiteral("*.psl")});
}

}  // namespace
