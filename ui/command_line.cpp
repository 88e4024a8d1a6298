#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <string_view>
#include <vector>

#include "bases/catalogue.h"
#include "bases/messages.h"
#include "bases/places.h"
#include "pestrel_version.h"
#include "qt/single_instance.h"
#include "text/cp1251.h"

namespace pestrel {

namespace {

constexpr std::string_view kHelp = N_(R"(Usage: pestrel [FILE.psl...]
       pestrel --list-bases [FILE.psl...]
       pestrel --help | --version

Reads collections of short Russian texts (bases) in a window. The files named are
listed first, before the bases of the program and of the base folders, and the first
of them opens at once; a reader already running takes them over instead.

Options:
  --list-bases   print the bases the reader lists, one a line, without a window:
                 index, id, name and where it comes from (embedded:OFFSET for a
                 record appended to the program, else the file's path), separated
                 by tabs; control characters in them are printed as U+FFFD
  -h, --help     print this help
  -v, --version  print the version

The bases are read from the files named, the program itself (or the *.psl files
beside it), $XDG_DATA_HOME/pestrel/bases and pestrel/bases under each folder of
$XDG_DATA_DIRS. Qt's own options, such as -platform NAME and -style NAME, are taken.

Exit status: 0; 1 when --list-bases finds no base, or when a reader already running
does not answer or does not take every file handed to it; 2 for an unknown option, or
when there is no graphical session to show the window on.
)");

// Qt's own options: QApplication takes them off the command line itself.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "style",         "stylesheet", "session",
    "display",     "geometry",           "qmljsdebugger", "title",      "dialogs",
    "fontengine"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Platforms that show windows without any graphical session.
constexpr std::string_view kPlatformsWithoutDisplay[] = {
    "offscreen", "minimal", "minimalegl", "vnc", "eglfs", "linuxfb", "vkkhrdisplay"};

std::string Local(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// One field of a tab-separated line: tabs and line breaks would break the columns, and the
// other control characters of a name, an id or a path are never printed.
std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return ReplaceControlCharacters(text);
}

// Why the command line was refused, in the user's language: the parser's own text is
// English, and the application object that would load its translation does not exist yet.
std::string ParseError(const QCommandLineParser& parser, const QStringList& arguments) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    // Named as it was typed, with one dash or two, without a value after "=".
    QString typed = QStringLiteral("--") + unknown.first();
    for (const QString& argument : arguments) {
      const QString name = argument.section(QLatin1Char('='), 0, 0);
      if (name.startsWith(QLatin1Char('-')) &&
          QString(name).remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1) ==
              unknown.first()) {
        typed = name;
        break;
      }
    }
    return Format(Tr("unknown option %s"), Local(typed));
  }
  // "Missing value after '-platform'." and "Unexpected value after '--help'.": the option
  // is the quoted part.
  const QString text = parser.errorText();
  const qsizetype open = text.indexOf(QLatin1Char('\''));
  const qsizetype close = text.lastIndexOf(QLatin1Char('\''));
  const std::string option =
      open >= 0 && close > open ? Local(text.mid(open + 1, close - open - 1)) : std::string();
  if (text.startsWith(QStringLiteral("Missing value"))) {
    return Format(Tr("option %s needs a value"), option);
  }
  if (text.startsWith(QStringLiteral("Unexpected value"))) {
    return Format(Tr("option %s takes no value"), option);
  }
  QString plain = text;
  if (plain.endsWith(QLatin1Char('.'))) plain.chop(1);
  return Local(plain);
}

int ListBases(std::vector<std::string> paths, const std::string& program_path, std::ostream& out,
              std::ostream& err) {
  TCatalogue catalogue;
  std::vector<TFileFailure> failures;
  FindBases(OwnBasePlaces(program_path, std::move(paths)), catalogue, &failures);
  for (const TFileFailure& failure : failures) {
    err << "pestrel: " << ReplaceControlCharacters(failure.Path) << ": "
        << Tr(LoadErrorEnglish(failure.Error)) << '\n';
  }
  if (catalogue.Bases.empty()) {
    err << "pestrel: " << Tr("no base found") << '\n';
    return 1;
  }
  for (size_t i = 0; i < catalogue.Bases.size(); ++i) {
    const TOneBase& base = catalogue.Bases[i];
    out << i << '\t' << Field(Cp1251ToUtf8(base.Id)) << '\t' << Field(Cp1251ToUtf8(base.Name))
        << '\t'
        << (base.Origin == TBaseOrigin::kAppended ? "embedded:" + std::to_string(base.RecordOffset)
                                                  : Field(base.Path))
        << '\n';
  }
  return 0;
}

}  // namespace

bool HasGraphicalSession(const QString& platform_option, const QString& display_option) {
  const QString platform =
      platform_option.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform_option;
  // A list of platforms to try, each with its own arguments after ":".
  for (const QString& entry : platform.split(QLatin1Char(';'))) {
    const std::string name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toStdString();
    for (std::string_view without : kPlatformsWithoutDisplay) {
      if (name == without) return true;
    }
  }
  return !qEnvironmentVariable("DISPLAY").isEmpty() ||
         !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() || !display_option.isEmpty();
}

TReaderStart ReadCommandLine(const QStringList& arguments, const std::string& program_path,
                             std::ostream& out, std::ostream& err) {
  std::vector<std::string> bytes;
  for (const QString& argument : arguments)
    bytes.push_back(QFile::encodeName(argument).toStdString());
  return ReadCommandLine(bytes, program_path, out, err);
}

TReaderStart ReadCommandLine(const std::vector<std::string>& argv, const std::string& program_path,
                             std::ostream& out, std::ostream& err) {
  // The parser takes text. A name whose bytes are not text in the locale's encoding (a file
  // name need not be) would lose them: it goes through the parser as a stand-in, and the
  // file is named by its own bytes afterwards.
  QStringList arguments;
  QHash<QString, std::string> stand_ins;
  for (const std::string& argument : argv) {
    const QByteArray raw = QByteArray::fromStdString(argument);
    QString text = QFile::decodeName(raw);
    if (QFile::encodeName(text) != raw && !raw.startsWith('-')) {
      text = QStringLiteral("\uFFFF%1").arg(stand_ins.size());
      stand_ins.insert(text, argument);
    }
    arguments.append(text);
  }
  QCommandLineParser parser;
  // Qt's options are words after one dash ("-platform"); ours read the same after one dash.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  const QCommandLineOption list_bases(QStringLiteral("list-bases"));
  parser.addOptions({help, version, list_bases});
  for (const char* name : kQtOptionsWithValue) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("x")));
  }
  for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

  TReaderStart start;
  if (!parser.parse(arguments)) {
    err << "pestrel: "
        << Format(Tr("%s (pestrel --help lists the options)"), ParseError(parser, arguments))
        << '\n';
    start.ExitCode = 2;
    return start;
  }
  if (parser.isSet(help)) {
    out << Tr(kHelp);
    return start;
  }
  if (parser.isSet(version)) {
    out << "pestrel " PESTREL_VERSION "\n";
    return start;
  }
  for (const QString& file : parser.positionalArguments()) {
    const auto stand_in = stand_ins.constFind(file);
    start.Files.push_back(AbsoluteFileName(
        stand_in != stand_ins.constEnd() ? *stand_in : QFile::encodeName(file).toStdString()));
  }
  if (parser.isSet(list_bases)) {
    start.ExitCode = ListBases(start.Files, program_path, out, err);
    return start;
  }
  if (!HasGraphicalSession(parser.value(QStringLiteral("platform")),
                           parser.value(QStringLiteral("display")))) {
    err << "pestrel: "
        << Tr("no graphical session to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
              "is set); pestrel --help tells what works without one")
        << '\n';
    start.ExitCode = 2;
    return start;
  }
  start.Run = true;
  return start;
}

}  // namespace pestrel
