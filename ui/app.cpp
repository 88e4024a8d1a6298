#include "ui/app.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <iostream>

#include "bases/load_error.h"
#include "bases/messages.h"
#include "bases/places.h"
#include "qt/accessible.h"
#include "qt/desktop.h"
#include "qt/services_qt.h"
#include "qt/single_instance.h"
#include "ui/command_line.h"
#include "ui/context.h"
#include "ui/main_form.h"

namespace pestrel {

int RunPestrel(int argc, char** argv) {
  // The command line first: --help, --version, --list-bases and the refusals need no
  // display, and without one the application object would abort the program.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QFile::decodeName(argv[i]));
  const std::string program_path = OwnExecutablePath();
  // The command line's messages and help in the user's language; the windows' texts are
  // Russian whatever it is.
  BindMessageCatalogue(program_path);
  const TReaderStart start = ReadCommandLine(arguments, program_path, std::cout, std::cerr);
  if (!start.Run) return start.ExitCode;
  std::vector<std::string> files;
  for (const QString& file : start.Files) files.push_back(QFile::encodeName(file).toStdString());
  // The base files are read on a thread of their own while the window system starts and
  // the main window is built.
  TDiscoveryAhead discovery(OwnBasePlaces(program_path, std::move(files)));

  TProgramState state;
  TApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pestrel"));
  app.setObjectName(QStringLiteral("pestrel"));
  InstallQtTranslations(app);
  // The desktop's look, with a selection that can be read.
  QApplication::setPalette(ReadablePalette(QApplication::palette()));
  InstallMenuEntryAccessibility();

  TQtSettingsStore store;
  TQtMessageBox messages;
  TQtClipboard clipboard;
  TUiContext context{state, store, messages, clipboard, DefaultUpdateHost()};
  app.SetOutOfMemoryHandler([&messages] {
    messages.Show(kLoadFailedText, TMessageIcon::Error, LoadErrorText(TLoadError::kOutOfMemory));
  });
  TSingleInstance guard;
  TMainForm main_form(context);
  if (!main_form.Build(discovery, &guard)) {
    if (guard.Outcome() != TInstanceOutcome::NoAnswer) return 0;
    // A reader that holds the channel but does not answer (stopped or hung) must not
    // silently swallow every later start.
    std::fprintf(stderr,
                 "pestrel: уже запущенная копия программы не ответила за %d с; "
                 "если она зависла, завершите её\n",
                 kChannelAnswerMs / 1000);
    return 1;
  }
  // The reader has no log: a data file it did not read whole is told on stderr, once.
  for (const std::string& warning : state.User.Warnings()) {
    std::fprintf(stderr, "pestrel: %s\n", warning.c_str());
  }
  QObject::connect(&main_form, &QDialog::finished, &app, &QCoreApplication::quit);
  SetProgramIconAfterFirstPaint(main_form);
  main_form.show();
  // 1 when running out of memory ended the loop.
  return app.exec();
}

}  // namespace pestrel
