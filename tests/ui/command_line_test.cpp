// The reader's command line: what it prints and how it ends, in-process and as the real
// program without a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sstream>

#include "bases/record.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/command_line.h"
#include "viewer/favourites.h"

namespace pestrel {
namespace {

constexpr int kWaitMs = 20000;  // hang guard only

struct TRun {
  TReaderStart Start;
  std::string Out;
  std::string Err;
};

TRun Read(const QStringList& arguments, const std::string& program_path = "/nonexistent/pestrel") {
  std::ostringstream out;
  std::ostringstream err;
  TRun run;
  run.Start =
      ReadCommandLine(QStringList{QStringLiteral("pestrel")} + arguments, program_path, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

TRun ReadBytes(const std::vector<std::string>& arguments, const std::string& program_path) {
  std::ostringstream out;
  std::ostringstream err;
  TRun run;
  std::vector<std::string> argv = {"pestrel"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  run.Start = ReadCommandLine(argv, program_path, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// Sets environment variables for one scope and puts the old values back.
class TScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    if (value) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  }
  ~TScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->WasSet) {
        qputenv(it->Name, it->Value);
      } else {
        qunsetenv(it->Name);
      }
    }
  }

 private:
  struct TSaved {
    const char* Name;
    QByteArray Value;
    bool WasSet;
  };
  std::vector<TSaved> saved_;
};

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
  for (const char* option : {"--help", "-h"}) {
    const TRun run = Read({QString::fromLatin1(option)});
    EXPECT_FALSE(run.Start.Run) << option;
    EXPECT_EQ(run.Start.ExitCode, 0) << option;
    EXPECT_TRUE(run.Out.starts_with("Usage: pestrel [FILE.psl...]\n")) << option;
    EXPECT_NE(run.Out.find("--list-bases"), std::string::npos);
    EXPECT_EQ(run.Err, "");
  }
  for (const char* option : {"--version", "-v"}) {
    const TRun run = Read({QString::fromLatin1(option)});
    EXPECT_FALSE(run.Start.Run) << option;
    EXPECT_EQ(run.Start.ExitCode, 0);
    EXPECT_EQ(run.Out, "pestrel 0.84\n");
  }
}

TEST(CommandLine, UnknownOptionIsOneLineAndExitTwo) {
  for (const char* option : {"--bogus", "-x", "--list-bases=yes"}) {
    const TRun run = Read({QString::fromLatin1(option), QStringLiteral("a.psl")});
    EXPECT_FALSE(run.Start.Run) << option;
    EXPECT_EQ(run.Start.ExitCode, 2) << option;
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("pestrel: ")) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("pestrel --help"), std::string::npos) << run.Err;
  }
}

// Qt's own options pass (QApplication takes them), with their values; what is left are the
// files, made absolute; "--" ends the options.
TEST(CommandLine, QtOptionsPassAndTheRestAreFiles) {
  TScopedEnvironment env;
  env.Set("QT_QPA_PLATFORM", "offscreen");
  const TRun run = Read({"-platform", "offscreen", "-style=fusion", "--reverse", "a.psl",
                         "/abs/b.psl", "--", "-dash.psl"});
  EXPECT_TRUE(run.Start.Run) << run.Err;
  const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();
  EXPECT_EQ(run.Start.Files,
            (std::vector<std::string>{here + "/a.psl", "/abs/b.psl", here + "/-dash.psl"}));
  EXPECT_EQ(run.Err, "");
}

TEST(CommandLine, WithoutAGraphicalSessionTheReaderSaysSoAndEndsWithTwo) {
  TScopedEnvironment env;
  env.Set("QT_QPA_PLATFORM", nullptr);
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  const TRun run = Read({"a.psl"});
  EXPECT_FALSE(run.Start.Run);
  EXPECT_EQ(run.Start.ExitCode, 2);
  EXPECT_TRUE(run.Err.starts_with("pestrel: no graphical session")) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1);
  // Naming a platform that needs no display is enough.
  EXPECT_TRUE(Read({"-platform", "offscreen"}).Start.Run);
}

TEST(CommandLine, GraphicalSessionFromThePlatformOrTheDisplay) {
  struct Row {
    const char* Name;
    const char* Platform;  // QT_QPA_PLATFORM
    const char* Display;
    const char* Wayland;
    QString PlatformOption;
    QString DisplayOption;
    bool Expected;
  };
  for (const Row& row : {
           Row{"nothing", nullptr, nullptr, nullptr, {}, {}, false},
           Row{"x11", nullptr, ":0", nullptr, {}, {}, true},
           Row{"wayland", nullptr, nullptr, "wayland-0", {}, {}, true},
           Row{"empty_display", nullptr, "", "", {}, {}, false},
           Row{"offscreen", "offscreen", nullptr, nullptr, {}, {}, true},
           Row{"minimal_with_arguments", "minimal:enable_fonts", nullptr, nullptr, {}, {}, true},
           Row{"fallback_list", "wayland;vnc", nullptr, nullptr, {}, {}, true},
           Row{"xcb_needs_a_display", "xcb", nullptr, nullptr, {}, {}, false},
           Row{"option_over_variable", "offscreen", nullptr, nullptr, "xcb", {}, false},
           Row{"display_option", nullptr, nullptr, nullptr, {}, ":1", true},
       }) {
    TScopedEnvironment env;
    env.Set("QT_QPA_PLATFORM", row.Platform);
    env.Set("DISPLAY", row.Display);
    env.Set("WAYLAND_DISPLAY", row.Wayland);
    EXPECT_EQ(HasGraphicalSession(row.PlatformOption, row.DisplayOption), row.Expected) << row.Name;
  }
}

// The list the reader would show, one tab-separated line a base: the named files first,
// then the program's own place, then the base folders; no display needed.
TEST(CommandLine, ListBasesPrintsTheCatalogueWithWhereEachComesFrom) {
  ui_test::TFixtureFolder program;
  program.Add({"23_side", "Рядом\tс табуляцией", "", {"s"}});
  ui_test::TFixtureFolder named;
  named.Add({"23_named", "Названная", "", {"n"}});
  QTemporaryDir data;
  ui_test::TFixtureFolder user;
  user.Add({"23_user", "Своя", "", {"u"}});
  user.Add({"23_side", "Своя, как рядом", "", {"u"}});
  ASSERT_TRUE(QDir().mkpath(data.filePath("pestrel")));
  ASSERT_TRUE(QFile::link(user.Path(), data.filePath("pestrel/bases")));
  // The favourites are no base file: they get no line, and move no base's number.
  TFavourites favourites;
  ASSERT_TRUE(favourites.Add(MakeFavourite("23_side", "s", "", "2026-02-23")));
  std::string error;
  ASSERT_TRUE(favourites.Save(data.filePath("pestrel/favourites.tsv").toStdString(), error))
      << error;
  TScopedEnvironment env;
  env.Set("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
  env.Set("XDG_DATA_DIRS", "relative/ignored");
  env.Set("QT_QPA_PLATFORM", nullptr);
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);

  const TRun run = Read({"--list-bases", named.BaseFile("23_named"), named.Path() + "/no.psl"},
                        program.ProgramPath());
  EXPECT_FALSE(run.Start.Run);
  EXPECT_EQ(run.Start.ExitCode, 0);
  const std::string user_folder = data.filePath("pestrel/bases").toStdString();
  EXPECT_EQ(run.Out, "0\t23_named\tНазванная\t" + named.BaseFile("23_named").toStdString() +
                         "\n1\t23_side\tРядом с табуляцией\t" +
                         program.BaseFile("23_side").toStdString() + "\n2\t23_user\tСвоя\t" +
                         user_folder + "/23_user.psl\n");
  EXPECT_EQ(run.Err, "pestrel: " + named.Path().toStdString() +
                         "/no.psl: its file is missing or cannot be read\n");

  // Records appended to a program (a copy of psl, an unstripped ELF file) show where they
  // stand in it.
  const QString carrier = program.Path() + "/carrier";
  ASSERT_TRUE(QFile::copy(QStringLiteral(PESTREL_BINARY_DIR "/tools/psl/psl"), carrier));
  QFile file(carrier);
  ASSERT_TRUE(file.open(QIODevice::Append));
  const qint64 offset = file.size();
  const std::string record =
      BuildRecord("id=inside\r\nname=" + testing::ToCp1251("Внутри") + "\r\n", "x\r\n");
  const std::string padding(4096, '\0');
  file.write(record.data(), static_cast<qint64>(record.size()));
  file.write(padding.data(), static_cast<qint64>(padding.size()));
  file.close();
  const TRun embedded = Read({"--list-bases"}, carrier.toStdString());
  EXPECT_EQ(embedded.Start.ExitCode, 0);
  EXPECT_TRUE(
      embedded.Out.starts_with("0\tinside\tВнутри\tembedded:" + std::to_string(offset) + "\n"))
      << embedded.Out;

  env.Set("XDG_DATA_HOME", named.Path().toLocal8Bit().constData());
  const TRun none = Read({"--list-bases"}, "/nonexistent/pestrel");
  EXPECT_EQ(none.Start.ExitCode, 1);
  EXPECT_EQ(none.Out, "");
  EXPECT_EQ(none.Err, "pestrel: no base found\n");
}

// A file's name need not be UTF-8 (here: cp1251 bytes): named on the command line it is kept
// byte for byte, for the window and for --list-bases alike, where it became U+FFFD and was
// not found.
TEST(CommandLine, FileNamesThatAreNotUtf8AreKeptByteForByte) {
  ui_test::TFixtureFolder named;
  named.Add({"23_bytes", "Байты", "", {"b"}});
  const std::string folder = QFile::encodeName(named.Path()).toStdString();
  const std::string name = "\xcf\xf0\xe8\xe2\xe5\xf2.psl";
  ASSERT_EQ(std::rename(QFile::encodeName(named.BaseFile("23_bytes")).constData(),
                        (folder + "/" + name).c_str()),
            0);
  QTemporaryDir data;
  TScopedEnvironment env;
  env.Set("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
  env.Set("XDG_DATA_DIRS", "relative/ignored");
  env.Set("QT_QPA_PLATFORM", "offscreen");
  const std::string here = QFile::encodeName(QDir::currentPath()).toStdString();

  const TRun start = ReadBytes({folder + "/" + name, "relative-" + name}, "/nonexistent/pestrel");
  EXPECT_TRUE(start.Start.Run) << start.Err;
  EXPECT_EQ(start.Start.Files,
            (std::vector<std::string>{folder + "/" + name, here + "/relative-" + name}));

  const TRun listed = ReadBytes({"--list-bases", folder + "/" + name}, "/nonexistent/pestrel");
  EXPECT_EQ(listed.Start.ExitCode, 0) << listed.Err;
  EXPECT_TRUE(listed.Out.starts_with("0\t23_bytes\tБайты\t" + folder + "/")) << listed.Out;
  EXPECT_EQ(listed.Err, "");
}

// Ids, names and file names go to a terminal: their control characters (here: ask the
// terminal for a reply, set its title, clear the screen) are printed as U+FFFD.
TEST(CommandLine, ListBasesPrintsNoControlCharacter) {
  ui_test::TFixtureFolder program;
  program.Add({"evil\x1b[6n", "Имя\x1b]0;title\x07", "", {"x"}});
  QTemporaryDir data;
  TScopedEnvironment env;
  env.Set("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
  env.Set("XDG_DATA_DIRS", "relative/ignored");
  const std::string folder = program.Path().toStdString();
  const TRun run = Read({"--list-bases", program.Path() + "/no\x1b[2J.psl"}, program.ProgramPath());
  EXPECT_EQ(run.Start.ExitCode, 0);
  const std::string x = "\xEF\xBF\xBD";
  EXPECT_EQ(run.Out, "0\tevil" + x + "[6n\tИмя" + x + "]0;title" + x + "\t" + folder + "/evil" + x +
                         "[6n.psl\n");
  EXPECT_EQ(run.Err,
            "pestrel: " + folder + "/no" + x + "[2J.psl: its file is missing or cannot be read\n");
}

// The real program with no display at all: the options that need none work, the rest ends
// with one line and 2 instead of Qt's abort.
TEST(CommandLineProgram, WorksWithoutADisplayWhereItCan) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE"}) {
    env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  struct Row {
    QStringList Arguments;
    int Code;
    const char* OutStart;
    const char* ErrStart;
  };
  for (const Row& row : {
           Row{{}, 2, "", "pestrel: no graphical session"},
           Row{{"--version"}, 0, "pestrel 0.84\n", ""},
           Row{{"--help"}, 0, "Usage: pestrel", ""},
           Row{{"--list-bases"}, 0, "0\t23_about\t", ""},
           Row{{"--frobnicate"}, 2, "", "pestrel: unknown option --frobnicate"},
       }) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PESTREL_BINARY_DIR "/ui/pestrel"), row.Arguments);
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    const std::string joined = row.Arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << joined;
    EXPECT_EQ(process.exitCode(), row.Code) << joined;
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.starts_with(row.OutStart)) << joined << ": " << out;
    EXPECT_TRUE(err.starts_with(row.ErrStart)) << joined << ": " << err;
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << joined << ": " << err;
  }
}

// Under a Russian locale the help and the messages of the command line are Russian, from
// the catalogue (here the build tree's); the window's texts are Russian anyway.
TEST(CommandLineProgram, SpeaksRussianWhereTheLocaleAsks) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    env.remove(QString::fromLatin1(name));
  }
  // C.UTF-8 comes with every Debian 12; LANGUAGE picks the language where the locale is not
  // plain C.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
  env.insert(QStringLiteral("PESTREL_LOCALEDIR"), QStringLiteral(PESTREL_LOCALE_DIR));
  struct Row {
    QStringList Arguments;
    int Code;
    std::string Out;
    std::string Err;
  };
  for (const Row& row : {
           Row{{"--help"}, 0, "Использование: pestrel [FILE.psl...]\n", ""},
           Row{{"--frobnicate"},
               2,
               "",
               "pestrel: неизвестный параметр --frobnicate (параметры перечисляет pestrel "
               "--help)\n"},
           Row{{"-frob=1"},
               2,
               "",
               "pestrel: неизвестный параметр -frob (параметры перечисляет pestrel --help)\n"},
           Row{{"-platform"},
               2,
               "",
               "pestrel: параметру -platform нужно значение (параметры перечисляет pestrel "
               "--help)\n"},
           Row{{"--help=x"},
               2,
               "",
               "pestrel: параметр --help не принимает значения (параметры перечисляет pestrel "
               "--help)\n"},
           Row{{}, 2, "", "pestrel: нет графического сеанса, где показать окно"},
           Row{{"--list-bases", "/nonexistent/a.psl"},
               0,
               "0\t23_about\t",
               "pestrel: /nonexistent/a.psl: файла базы нет, или он не читается\n"},
       }) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PESTREL_BINARY_DIR "/ui/pestrel"), row.Arguments);
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    const std::string joined = row.Arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), row.Code) << joined;
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.starts_with(row.Out)) << joined << ": " << out;
    EXPECT_TRUE(err.starts_with(row.Err)) << joined << ": " << err;
  }
}

}  // namespace
}  // namespace pestrel
