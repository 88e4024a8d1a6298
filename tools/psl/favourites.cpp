// psl favourites: the reader's favourites as fortune text, or as JSON for scripts.
#include <cstdlib>
#include <string>

#include "bases/messages.h"
#include "bases/places.h"
#include "text/cp1251.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/favourites.h"
#include "viewer/fortune_text.h"

namespace pestrel {

namespace {

void PrintJson(const std::vector<TFavourite>& favourites, std::ostream& out) {
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  out << '[';
  bool first = true;
  for (const TFavourite& favourite : favourites) {
    out << (first ? "\n" : ",\n") << "  {\"base\": " << JsonString(Cp1251ToUtf8(favourite.BaseId))
        << ", \"text\": " << JsonString(Cp1251ToUtf8(favourite.Text))
        << ", \"added\": " << JsonString(favourite.Added) << ", \"html\": " << flag(favourite.Html)
        << ", \"header\": " << flag(favourite.Header)
        << ", \"obscene\": " << flag(favourite.Obscene) << '}';
    first = false;
  }
  out << (first ? "]\n" : "\n]\n");
}

int Favourites(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {{"--json", false}});
  if (!parsed.Positional.empty()) throw TUserError(Tr("favourites takes no FILE"));
  const std::string folder = UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    throw TUserError(Tr("no data folder: neither XDG_DATA_HOME nor HOME is an absolute path"));
  }
  const std::string path = folder + "/" + std::string(kFavouritesFileName);
  TFavourites favourites;
  const TUserFileReading reading = favourites.Load(path);
  // The reader says the same on its start; what was read is printed all the same.
  if (!reading.Warning.empty()) err << "psl: " << reading.Warning << '\n';
  if (reading.State == TUserFileState::kUnreadable) return 1;

  if (parsed.HasFlag("--json")) {
    PrintJson(favourites.Items(), out);
  } else if (favourites.Items().empty()) {
    err << "psl: " << Format(Tr("%s: no favourites (the reader keeps them there)"), path) << '\n';
  } else {
    out << FavouritesAsFortunes(favourites.Items());
  }
  return 0;
}

}  // namespace

int RunFavourites(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Favourites(args, out, err); });
}

}  // namespace pestrel
