// psl install: base files into the user's base folder, where the reader lists them.
#include <cstdlib>
#include <cstring>

#include "bases/install.h"
#include "bases/messages.h"
#include "bases/places.h"
#include "tools/psl/check.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

// One file: checked as psl check does, then copied by the same code the reader's window
// uses for a dropped file. 0 when it is in place.
int InstallOne(const std::string& path, const std::string& folder, TNameClash clash,
               std::ostream& out, std::ostream& err) {
  if (ReportProblems(path, ExamineFile(OpenForReading(path)), err)) {
    err << "psl: " << Format(Tr("%s: not installed"), path) << '\n';
    return 1;
  }
  const TInstallResult result = InstallBaseFile(path, folder, clash);
  switch (result.Error) {
    case TInstallError::kNone:
      if (result.Renamed) {
        out << Format(Tr("%s: installed as %s (a file of its name is there already)"), path,
                      result.Target);
      } else if (result.Replaced) {
        out << Format(Tr("%s: installed as %s (replacing the file there)"), path, result.Target);
      } else {
        out << Format(Tr("%s: installed as %s"), path, result.Target);
      }
      out << '\n';
      return 0;
    case TInstallError::kNotABase:
      throw TUserError(path + ": " + Tr(LoadErrorEnglish(result.LoadError)));
    case TInstallError::kNoFolder:
      throw TUserError(Format(Tr("%s: cannot make the base folder: %s"), folder,
                              std::string(std::strerror(result.Errno))));
    case TInstallError::kSameId:
      throw TUserError(
          Format(Tr("%s: %s holds a base of the same id; the reader would list only one of them "
                    "(remove it, or install over it under its name with --force)"),
                 path, result.SameIdFile));
    case TInstallError::kCannotWrite:
      throw TUserError(result.Target + ": " +
                       WriteFailureText(result.Write.Failure, result.Write.Errno) +
                       (result.Write.Failure == TWriteFailure::kIsSymlink ||
                                result.Write.Failure == TWriteFailure::kReadOnly
                            ? ""
                            : Tr("; nothing was installed")));
  }
  return 1;
}

int Install(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {{"--force", false}});
  if (parsed.Positional.empty()) throw TUserError(Tr("install takes at least one FILE"));
  const std::string folder = UserBaseFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    throw TUserError(Tr("no base folder: neither XDG_DATA_HOME nor HOME is an absolute path"));
  }
  const TNameClash clash = parsed.HasFlag("--force") ? TNameClash::kReplace : TNameClash::kNewName;
  int status = 0;
  for (const std::string& path : parsed.Positional) {
    // One file that cannot go in does not keep the others out.
    status |= GuardCommand(err, [&] { return InstallOne(path, folder, clash, out, err); });
  }
  return status;
}

}  // namespace

int RunInstall(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Install(args, out, err); });
}

}  // namespace pestrel
