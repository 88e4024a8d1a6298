// The main window's work without any window: finding the bases, the lines of the list, the
// information label, opening a base for the viewer, and adding the files a user names or
// drops.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/load_error.h"
#include "platform/services.h"
#include "viewer/state.h"

namespace pestrel {

inline constexpr char16_t kNoBaseText[] = u"Ошибка: не найдено ни одной базы!";
// The one message for a base that cannot be opened (the reason goes under it).
inline constexpr char16_t kLoadFailedText[] = u"Ошибка загрузки базы!";
inline constexpr char16_t kFavouritesName[] = u"Избранное";
// Files that gave no base are told in one box, the first this many of them by name.
inline constexpr size_t kListedFileFailures = 10;

// Discovery over `places` begun on a thread of its own, so that the base files, and the
// reader's own files of its data folder, are read while the program starts its window
// system and builds its window; TLibraryLogic::FindBases takes the result. It only reads
// files; what it found is reported by FindBases. The destructor waits for the thread.
class TDiscoveryAhead {
 public:
  explicit TDiscoveryAhead(TBasePlaces places);
  TDiscoveryAhead(const TDiscoveryAhead&) = delete;
  TDiscoveryAhead& operator=(const TDiscoveryAhead&) = delete;
  const TBasePlaces& Places() const { return places_; }

 private:
  friend class TLibraryLogic;
  struct TFound {
    TCatalogue Catalogue;
    std::vector<TFileFailure> Failures;
    bool Any = false;
    TUserData User;
  };
  TBasePlaces places_;
  std::future<TFound> found_;
};

class TLibraryLogic {
 public:
  TLibraryLogic(TProgramState& state, IMessageBox& messages);

  // Discovery over `places` while the main window is built, and the reader's own files of
  // its data folder (a file not read whole leaves a line in TUserData::Warnings). A named
  // file that gives no base gets a message box naming it and why (several such files one box
  // that lists them); with no base at all,
  // "Ошибка: не найдено ни одной базы!" is shown and the result is false.
  bool FindBases(TBasePlaces places);
  // The same with the discovery begun ahead; it can be taken once.
  bool FindBases(TDiscoveryAhead& discovery);
  // Seeds the random generator of the reading orders.
  void Seed(uint32_t ticks);

  const TCatalogue& Catalogue() const { return state_.Catalogue; }
  int Count() const { return static_cast<int>(state_.Catalogue.Bases.size()); }

  // The list's rows: "Избранное" first while there is a favourite, then every base in the
  // catalogue's order. Rows follow the favourites as they are now, so the list is filled
  // anew when a closing viewer leaves them changed; catalogue indexes never move with them.
  int FavouritesRows() const;
  int RowCount() const { return FavouritesRows() + Count(); }
  bool IsFavouritesRow(int row) const { return FavouritesRows() > 0 && row == 0; }
  // The catalogue index of a base's row (-1 for the favourites' row), and back.
  int IndexOfRow(int row) const { return row - FavouritesRows(); }
  int RowOfIndex(int index) const { return index < 0 ? index : index + FavouritesRows(); }

  // The line of the list for each row: a base's name.
  std::vector<std::u16string> Lines() const;
  // The information label's text for `row`: its base's "descr", "count" and "date", the
  // values turned into text with the platform's code page. Empty for a row that is none.
  std::u16string InfoLabelText(int row) const;
  // The row of the first base of a file the user named, or -1.
  int FirstGivenRow() const;

  // Opening `row` for the viewer: its reading state, or false with the failure reported
  // ("Ошибка загрузки базы!" and why) after `before_report` has run. The viewer is shown
  // either way, for an empty base after a failure, and then the program ends. The order is
  // made from a seed, so that "Продолжать с места" can keep it whenever it is turned on;
  // with that option on (the settings must be loaded), a base and the favourites reopen
  // where they were left.
  bool OpenForReading(int row, TReadingState& reading,
                      const std::function<void()>& before_report = {});

  // Files the user names while the reader runs (a later start hands them over): each is
  // listed at the top, before all others, in the order given, unless the list already
  // holds that very file. Files that give no base get one message box. The row to open:
  // that of the first file of `paths` that gives a base, or -1. Rows move: call it only
  // while no viewer holds one.
  int AddFiles(const std::vector<std::string>& paths);

  // Files dropped onto the list: each base file is copied into the user's base folder and
  // listed where the next start will list it; a damaged file, a base whose id is listed
  // from the program or that folder already, and a copy that fails are refused with a
  // message box, and a copy under another name than the dropped file's is told. The row of
  // the last base added, or -1. Rows move, as for AddFiles.
  int InstallFiles(const std::vector<std::string>& paths);

  // The places discovery read: the folders to watch for bases put in or taken out.
  const TBasePlaces& Places() const { return places_; }
  // The user's base folder and the shared ones read again, for bases put in, taken out or
  // renamed since; the other rows stay. True when the list changed. Rows move, as for
  // AddFiles.
  bool RereadFolders();

 private:
  bool OpenFavourites(TReadingState& reading);
  void Report(std::u16string text, std::u16string detail, TMessageIcon icon);
  void ReportFileFailure(const std::string& path, TLoadError error);
  // One box for all of them: ten thousand damaged files named at once gave ten thousand boxes
  // one after another.
  void ReportFileFailures(const std::vector<TFileFailure>& failures);
  int InstallFile(const std::string& path);
  int Insert(TOneBase base);

  TProgramState& state_;
  IMessageBox& messages_;
  TBasePlaces places_;
};

}  // namespace pestrel
