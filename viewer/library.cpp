#include "viewer/library.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include "bases/header.h"
#include "bases/install.h"
#include "text/cp1251.h"
#include "viewer/favourites.h"
#include "viewer/positions.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

// Header values are turned into text with the platform's code page, byte by byte.
std::u16string AnsiText(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char byte : bytes) text.push_back(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
  return text;
}

// File names are bytes; those that are not UTF-8 still show.
std::u16string PathText(std::string_view path) {
  std::u16string text;
  DecodeUtf8(ReplaceInvalidUtf8(path), text);
  return text;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::u16string Quoted(std::u16string_view text) {
  return u"«" + std::u16string(text) + u"»";
}

// Whether a base of this origin lists before the user's base folder on the next start, and
// so would hide a base of the same id copied there.
bool ListsBeforeUserFolder(TBaseOrigin origin) {
  return origin == TBaseOrigin::kAppended || origin == TBaseOrigin::kProgramFolder ||
         origin == TBaseOrigin::kUserFolder;
}

// Why writing into the folder failed, in the reader's language.
std::u16string WriteErrorText(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return u"Нет прав на запись в эту папку.";
    case EROFS:
      return u"Папка находится на диске только для чтения.";
    case ENOSPC:
    case EDQUOT:
      return u"На диске не хватает места.";
    case ENOTDIR:
    case EEXIST:
      return u"На месте папки находится файл.";
    default:
      return u"Ошибка записи (код " + PathText(std::to_string(error_number)) + u").";
  }
}

}  // namespace

TLibraryLogic::TLibraryLogic(TProgramState& state, IMessageBox& messages)
    : state_(state), messages_(messages) {}

void TLibraryLogic::Report(std::u16string text, std::u16string detail, TMessageIcon icon) {
  messages_.Show(text, icon, detail);
}

void TLibraryLogic::ReportFileFailure(const std::string& path, TLoadError error) {
  Report(u"Не удалось открыть базу из файла " + Quoted(PathText(path)) + u".",
         std::u16string(LoadErrorText(error)), TMessageIcon::Error);
}

void TLibraryLogic::ReportFileFailures(const std::vector<TFileFailure>& failures) {
  if (failures.empty()) return;
  if (failures.size() == 1) {
    ReportFileFailure(failures.front().Path, failures.front().Error);
    return;
  }
  const size_t count = failures.size();
  const bool one = count % 10 == 1 && count % 100 != 11;
  std::u16string detail;
  const size_t listed = std::min(count, kListedFileFailures);
  for (size_t i = 0; i < listed; ++i) {
    if (i > 0) detail += u"\n";
    detail += Quoted(PathText(failures[i].Path)) + u" — " +
              std::u16string(LoadErrorText(failures[i].Error));
  }
  if (count > listed) {
    detail += u"\n…и ещё " + PathText(std::to_string(count - listed)) + u".";
  }
  Report(u"Не удалось открыть базы из " + PathText(std::to_string(count)) +
             (one ? u" файла." : u" файлов."),
         detail, TMessageIcon::Error);
}

TDiscoveryAhead::TDiscoveryAhead(TBasePlaces places) : places_(std::move(places)) {
  const auto discover = [this] {
    TFound found;
    found.Any = pestrel::FindBases(places_, found.Catalogue, &found.Failures);
    // Bounded by their limits, the user's files cost the window no more than the bases do.
    try {
      found.User.Load(places_.DataFolder);
    } catch (const std::exception&) {
      // Kept in memory only for this run: a change then never writes over the files.
      found.User = {};
    }
    return found;
  };
  if (!ThreadsAvailable()) {
    found_ = std::async(std::launch::deferred, discover);
    return;
  }
  try {
    found_ = std::async(std::launch::async, discover);
  } catch (const std::system_error&) {
    // No thread to be had: the files are read when the result is taken.
    found_ = std::async(std::launch::deferred, discover);
  }
}

bool TLibraryLogic::FindBases(TBasePlaces places) {
  TDiscoveryAhead discovery(std::move(places));
  return FindBases(discovery);
}

bool TLibraryLogic::FindBases(TDiscoveryAhead& discovery) {
  places_ = discovery.places_;
  std::vector<TFileFailure> failures;
  bool found = false;
  try {
    TDiscoveryAhead::TFound result = discovery.found_.get();
    state_.Catalogue = std::move(result.Catalogue);
    failures = std::move(result.Failures);
    found = result.Any;
    state_.User = std::move(result.User);
  } catch (const std::exception&) {
    found = false;
  }
  ReportFileFailures(failures);
  if (!found) Report(kNoBaseText, {}, TMessageIcon::Error);
  return found;
}

void TLibraryLogic::Seed(uint32_t ticks) {
  state_.Random.Seed(ticks);
}

int TLibraryLogic::FavouritesRows() const {
  return state_.User.Favourites().Items().empty() ? 0 : 1;
}

std::vector<std::u16string> TLibraryLogic::Lines() const {
  std::vector<std::u16string> lines;
  lines.reserve(static_cast<size_t>(RowCount()));
  if (FavouritesRows() > 0) lines.emplace_back(kFavouritesName);
  for (const TOneBase& base : state_.Catalogue.Bases) lines.push_back(DecodeCp1251(base.Name));
  return lines;
}

std::u16string TLibraryLogic::InfoLabelText(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const THeaderText header =
      IsFavouritesRow(row) ? FavouritesCatalogueEntry(state_.User.Favourites().Items()).Header
                           : state_.Catalogue.Bases[static_cast<size_t>(IndexOfRow(row))].Header;
  return AnsiText(HeaderValue(header, "descr")) + u"\nВ базе " +
         AnsiText(HeaderValue(header, "count")) + u" записей\nДата создания: " +
         AnsiText(HeaderValue(header, "date"));
}

int TLibraryLogic::FirstGivenRow() const {
  const auto& bases = state_.Catalogue.Bases;
  return !bases.empty() && bases.front().Origin == TBaseOrigin::kGiven ? RowOfIndex(0) : -1;
}

bool TLibraryLogic::OpenFavourites(TReadingState& reading) {
  reading = FavouritesReadingState(state_.User.Favourites().Items(), kFavouritesBaseIndex);
  if (!state_.Settings.ResumeReading) return true;
  // A favourite added or removed since makes the kept place another item: start over.
  if (const TSavedPosition* saved = state_.User.Positions().Find(kFavouritesBaseId)) {
    RestoreSavedPlace(*saved, reading);
  }
  return true;
}

bool TLibraryLogic::OpenForReading(int row, TReadingState& reading,
                                   const std::function<void()>& before_report) {
  if (IsFavouritesRow(row)) return OpenFavourites(reading);
  const int index = IndexOfRow(row);
  TLoadError error = TLoadError::kNone;
  const bool known = index >= 0 && index < Count();
  const TSavedPosition* saved =
      known && state_.Settings.ResumeReading
          ? state_.User.Positions().Find(state_.Catalogue.Bases[static_cast<size_t>(index)].Id)
          : nullptr;
  const bool loaded =
      LoadResumedReadingState(state_.Catalogue, index, state_.Random, saved, reading, &error);
  reading.BaseIndex = index;
  if (!loaded) {
    if (before_report) before_report();
    Report(kLoadFailedText, std::u16string(LoadErrorText(error)), TMessageIcon::Error);
  }
  return loaded;
}

int TLibraryLogic::AddFiles(const std::vector<std::string>& paths) {
  auto& bases = state_.Catalogue.Bases;
  const auto listed = [&bases](const std::string& path) {
    return std::find_if(bases.begin(), bases.end(), [&path](const TOneBase& base) {
      return base.Origin != TBaseOrigin::kAppended && base.Path == path;
    });
  };
  std::string to_open;
  size_t top = 0;
  std::vector<TFileFailure> failures;
  for (const std::string& path : paths) {
    if (listed(path) == bases.end()) {
      TOneBase base;
      const TLoadError error = CheckBaseFile(path, TBaseOrigin::kGiven, base);
      if (error != TLoadError::kNone) {
        failures.push_back({path, error});
        continue;
      }
      bases.insert(bases.begin() + static_cast<std::ptrdiff_t>(top++), std::move(base));
    }
    if (to_open.empty()) to_open = path;
  }
  ReportFileFailures(failures);
  if (to_open.empty()) return -1;
  return RowOfIndex(static_cast<int>(listed(to_open) - bases.begin()));
}

int TLibraryLogic::InstallFiles(const std::vector<std::string>& paths) {
  int row = -1;
  for (const std::string& path : paths) {
    if (const int added = InstallFile(path); added >= 0) row = RowOfIndex(added);
  }
  return row;
}

int TLibraryLogic::InstallFile(const std::string& path) {
  const std::u16string file = Quoted(PathText(FileNameOf(path)));
  const std::u16string refused = u"Файл " + file + u" не добавлен в базы";
  TOneBase base;
  if (const TLoadError error = CheckBaseFile(path, TBaseOrigin::kGiven, base);
      error != TLoadError::kNone) {
    Report(refused + u".", std::u16string(LoadErrorText(error)), TMessageIcon::Error);
    return -1;
  }
  for (const TOneBase& other : state_.Catalogue.Bases) {
    if (other.Id == base.Id && ListsBeforeUserFolder(other.Origin)) {
      Report(refused + u": база " + Quoted(DecodeCp1251(other.Name)) +
                 u" с тем же id уже есть в списке.",
             other.Origin == TBaseOrigin::kAppended ? std::u16string(u"Она встроена в программу.")
                                                    : u"Её файл: " + PathText(other.Path) + u".",
             TMessageIcon::Exclamation);
      return -1;
    }
  }
  if (places_.UserFolder.empty()) {
    Report(refused + u": не найдена папка для баз пользователя.",
           u"Не задана ни переменная XDG_DATA_HOME, ни HOME.", TMessageIcon::Error);
    return -1;
  }
  TInstallResult result = InstallBaseFile(path, places_.UserFolder, TNameClash::kNewName);
  switch (result.Error) {
    case TInstallError::kNone:
      break;
    case TInstallError::kNotABase:
      Report(refused + u".", std::u16string(LoadErrorText(result.LoadError)), TMessageIcon::Error);
      return -1;
    case TInstallError::kSameId:
      Report(refused + u": база с тем же id уже есть в папке баз.",
             u"Её файл: " + PathText(result.SameIdFile) + u".", TMessageIcon::Exclamation);
      return -1;
    case TInstallError::kNoFolder:
    case TInstallError::kCannotWrite:
      Report(refused + u": не удалось записать его в папку " +
                 Quoted(PathText(places_.UserFolder)) + u".",
             WriteErrorText(result.Errno ? result.Errno : result.Write.Errno), TMessageIcon::Error);
      return -1;
  }
  const std::u16string name = DecodeCp1251(result.Base.Name);
  const std::string target = FileNameOf(result.Target);
  const int row = Insert(std::move(result.Base));
  if (result.Renamed) {
    Report(u"База " + Quoted(name) + u" добавлена в файл " + Quoted(PathText(target)) + u": файл " +
               file + u" в папке баз уже есть.",
           PathText(places_.UserFolder), TMessageIcon::Information);
  }
  return row;
}

bool TLibraryLogic::RereadFolders() {
  auto& bases = state_.Catalogue.Bases;
  const auto listed = [&bases] {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(bases.size());
    for (const TOneBase& base : bases) rows.emplace_back(base.Path, base.Header.Text());
    return rows;
  };
  const auto before = listed();
  RereadBaseFolders(places_, state_.Catalogue);
  return listed() != before;
}

int TLibraryLogic::Insert(TOneBase base) {
  auto& bases = state_.Catalogue.Bases;
  // A base of the same id from a shared folder is hidden by this one from the next start on.
  std::erase_if(bases, [&base](const TOneBase& other) {
    return other.Origin == TBaseOrigin::kSystemFolder && other.Id == base.Id;
  });
  // Where the next start lists it: after the program's bases and the user's files of smaller
  // names, before the shared folders.
  const std::string name = FileNameOf(base.Path);
  const auto at = std::find_if(bases.begin(), bases.end(), [&name](const TOneBase& other) {
    return other.Origin == TBaseOrigin::kSystemFolder ||
           (other.Origin == TBaseOrigin::kUserFolder && FileNameOf(other.Path) > name);
  });
  const auto row = at - bases.begin();
  bases.insert(at, std::move(base));
  return static_cast<int>(row);
}

}  // namespace pestrel
