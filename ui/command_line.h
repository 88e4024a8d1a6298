// The reader's command line: the files to open, and the options that do their work without
// a window (--help, --version, --list-bases).
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

namespace pestrel {

struct TReaderStart {
  bool Run = false;  // start the windows; otherwise end with ExitCode
  int ExitCode = 0;  // 0 done, 1 --list-bases found no base, 2 unknown option or no display
  // The files named, absolute, in the order given: the bytes of each name as given, UTF-8
  // or not.
  std::vector<std::string> Files;
};

// Reads `arguments` (argv as it is: the program's name first, each argument's bytes) with
// the base places of this process and the program file at `program_path`. Everything the
// options print goes to `out`, errors as one line each to `err`; nothing here needs a
// display or an application object. Qt's own options (-platform NAME, -style NAME, ...) are
// taken and left for the application object.
TReaderStart ReadCommandLine(const std::vector<std::string>& arguments,
                             const std::string& program_path, std::ostream& out, std::ostream& err);
// The same for arguments as text (each stands for its name's bytes in the locale's encoding).
TReaderStart ReadCommandLine(const QStringList& arguments, const std::string& program_path,
                             std::ostream& out, std::ostream& err);

// Whether windows can be shown: a platform that needs no display is named (by -platform
// or QT_QPA_PLATFORM: offscreen, minimal, vnc, eglfs, linuxfb, ...), or DISPLAY,
// WAYLAND_DISPLAY or -display names a graphical session.
bool HasGraphicalSession(const QString& platform_option, const QString& display_option);

}  // namespace pestrel
