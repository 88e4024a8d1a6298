// The viewer's commands without any window: what the viewer window wires its menu to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bases/body.h"
#include "platform/page_view.h"
#include "platform/services.h"
#include "viewer/favourites.h"
#include "viewer/matches.h"
#include "viewer/state.h"

namespace pestrel {

// Reads base `index` into a reading state: items, order (shuffled unless "noshuffle"),
// Position 1. False when the body could not be loaded (the items are then empty), with the
// reason in `error` when given; running out of memory is such a reason, never an exception.
bool LoadReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                      TReadingState& reading, TLoadError* error = nullptr);

class TViewerLogic {
 public:
  // A reading state whose BaseIndex is kFavouritesBaseIndex reads the favourites as they
  // are now; a change to them shows from the next opening on.
  TViewerLogic(TProgramState& state, TViewerServices services, TReadingState reading);

  TReadingState& Reading() { return reading_; }
  const TReadingState& Reading() const { return reading_; }

  // The show handler's work: settings, zoom, option flags, first page. The window sets its
  // menu marks from the settings afterwards.
  void Show();
  void ShowItem(int32_t index);
  // The index into Items of the item on the screen; -1 before the first one.
  int32_t ShownItem() const { return shown_item_; }
  void NextItem();
  void PreviousItem();
  void FindItem();
  void FindNextItem();
  void SearchItems();
  // Shows an item that a search found, and where it stands in the reading order; Position
  // stays.
  void ShowFound(int32_t index);
  // "Найти все": the search dialog, then every matching item. Nothing when the dialog was
  // cancelled; with no match "Ничего не найдено." is shown and the list is empty.
  std::optional<std::vector<TListedMatch>> FindAllItems();
  // The item of a listed match; "Найти далее" goes on after it.
  void ShowListedMatch(int32_t index);
  // The first match of the search on the page shown, while that page is a search's hit
  // ("Найти", "Найти далее", a listed match): for the page view to select (see FoundText).
  std::optional<std::u16string> FoundOnPage() const;
  void ToggleNightMode(bool mark);
  // A text size step (0 to 4) and a filter mode (0 to 2); others change nothing.
  void SelectFontSize(int32_t step);
  void SelectAntiMat(int32_t mode);
  // True when the clipboard took the text.
  bool CopyPageText();
  // The check entries of the reader's own options; `mark` is the entry's mark after the menu
  // flipped it.
  void SetYoAsYe(bool mark);
  void SetResumeReading(bool mark);

  // "В избранное" is offered while an item with text is shown (not on the information page).
  bool FavouriteOffered() const;
  // Whether the item shown is a favourite.
  bool IsFavourite() const;
  // Adds the item shown to the favourites or removes it, and writes them (a failure is
  // reported). True when it is a favourite afterwards.
  bool ToggleFavourite();
  bool ReadingFavourites() const { return reading_.BaseIndex == kFavouritesBaseIndex; }

  // The time the page on the screen takes to read, for the show.
  int64_t PageReadingTimeMs() const;
  // Shows the page on the screen once more, in another page view (the show's).
  void ShowPageOn(IPageView& view);
  // Closing the viewer, by whatever way: the settings are written, and with "Продолжать с
  // места" on, where the reader is in the base.
  void Close();

  // Stepping and search are offered for more than one item.
  bool SteppingOffered() const { return reading_.Count() > 1; }
  // The filter submenu is offered for bases with "obscene" in their options.
  bool FilterOffered() const;

  // Where the reader is: the base's name and the number of the item shown, "Тосты · 12 / 46";
  // on the information page the number of items, "Тосты · 46", and of a base reopened at its
  // kept place the number "Далее" goes on with, "Тосты · продолжение с 7 / 46".
  // Items count as read: the first one stepping shows is 1, the next 2, round the ring; a
  // search hit takes the number stepping gives its item (before the first step, counted from
  // the item "Далее" will show). A step onto the first item read after the last says
  // "· с начала" until the next step, one back past the first item read "· с конца". The
  // favourites count in the order they were added: the first favourite is 1 however
  // reading began, and the notes come at the ends of that order.
  std::u16string PositionText() const;
  // The same place in words a screen reader speaks well: "Тосты, 12 из 46", "Тосты, 1 из 46,
  // с начала", "Тосты, записей: 46" on the information page.
  std::u16string SpokenPosition() const;

 private:
  // The open base's catalogue and index: the favourites' own entry while they are read;
  // null when BaseIndex names no base.
  const TCatalogue* BaseCatalogue(int32_t& index) const;
  // What the strip and the spoken place are made of: the base's name, the item's number as
  // PositionText counts it (0 on the information page), the number of items, and
  // which way the last step went round the ring (0 when it did not).
  struct TShownPlace {
    std::u16string BaseName;
    int32_t Number = 0;
    int32_t Count = 0;
    int32_t Wrapped = 0;
    // On the information page of a base reopened at its kept place: the number "Далее"
    // goes on with; 0 otherwise.
    int32_t ResumesAt = 0;
  };
  TShownPlace ShownPlace() const;
  // The open base's "options" header value; empty when BaseIndex names no base.
  std::string Options() const;
  // The item shown as a favourite: as it was kept, while the favourites are read.
  TFavourite ShownFavourite() const;
  void RememberPosition();
  void ShowPosition();
  // The number the strip gives the item at `place` in Order.
  int32_t PlaceNumber(int32_t place) const;

  // Moves Position by one in the ring and shows that item.
  void Step(bool forward);

  TProgramState& state_;
  TViewerServices services_;
  TReadingState reading_;
  // While the favourites are read: those shown, each with its own base, and their entry.
  std::vector<TFavourite> favourites_;
  TCatalogue favourites_entry_;
  int32_t shown_item_ = -1;
  // The item shown as a search's hit; -1 when the page shown is none.
  int32_t found_item_ = -1;
  // The place in Order of the item shown; -1 while the information page is shown.
  int32_t shown_place_ = -1;
  // The last step went round the ring (+1 past the last item, -1 past the first).
  int32_t wrapped_ = 0;
  // An item has been shown by stepping: until then Position holds only its start value,
  // and leaving it goes round nothing the reader has seen.
  bool stepped_ = false;
  // The place in Order of the first item read, numbered 1; none before the first step of a
  // reading begun afresh.
  std::optional<int32_t> start_place_;
};

}  // namespace pestrel
