/*
 * Drives the reading of one base or of the favourites. LoadReadingState fills a TReadingState with
 * items and an order. TViewerLogic then steps through that order as a ring, shows items, searches,
 * toggles favourites and builds the position strip. Settings, page flags, the search pattern and
 * the user's files live in TProgramState, held by reference. The services carry the page view,
 * prompt and messages. Show comes first and loads the settings; stepping and search move Position,
 * shown_place_ and found_item_; Close saves the settings and, if asked, the place reached.
 */
#include "viewer/viewer.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/record.h"
#include "render/copy.h"
#include "render/info_page.h"
#include "render/render.h"
#include "text/cp1251.h"
#include "viewer/party.h"
#include "viewer/search.h"
#include "viewer/settings.h"

namespace pestrel {

namespace {

// An index names a base only when it is inside the catalogue's list.
bool ValidBase(const TCatalogue& catalogue, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < catalogue.Bases.size();
}

// Why a file could not be written: a path and the system's words, UTF-8 as far as they go.
std::u16string ErrorText(const std::string& error) {
  std::u16string text;
  DecodeUtf8(ReplaceInvalidUtf8(error), text);
  return text;
}

// The messages for a change to one of the user's files that was not made or not written.
struct TChangeTexts {
  std::u16string_view NotWritten;
  std::u16string_view Unreadable;
  std::u16string_view OverLimit;
  std::u16string_view Busy;
  std::u16string_view TooLong;
  std::u16string_view Full;
};

// Shows at most one message: the row matching change.Result, with the error text as details. A
// result with no row, or a row whose text is empty, shows nothing; RememberPosition uses an empty
// text for kFull.
void ReportChange(IMessageBox& messages, const TUserChange& change, const TChangeTexts& texts) {
  // The file's trouble is an error; a change refused for its own size, or for a moment, is
  // a warning.
  const struct {
    TUserChangeResult Result;
    std::u16string_view Text;
    TMessageIcon Icon;
  } kMessages[] = {
      {TUserChangeResult::kNotWritten, texts.NotWritten, TMessageIcon::Error},
      {TUserChangeResult::kUnreadable, texts.Unreadable, TMessageIcon::Error},
      {TUserChangeResult::kOverLimit, texts.OverLimit, TMessageIcon::Error},
      {TUserChangeResult::kBusy, texts.Busy, TMessageIcon::Exclamation},
      {TUserChangeResult::kTooLong, texts.TooLong, TMessageIcon::Exclamation},
      {TUserChangeResult::kFull, texts.Full, TMessageIcon::Exclamation},
  };
  for (const auto& message : kMessages) {
    if (message.Result == change.Result && !message.Text.empty()) {
      messages.Show(message.Text, message.Icon, ErrorText(change.Error));
    }
  }
}

// Where a step from `position` lands in a ring of `count` places (count > 0), and whether
// it went round the ring's end.
int32_t StepPlace(int32_t position, int32_t count, bool forward, bool* round = nullptr) {
  // Examples with count 5. Forward: from 2 to 3; from 4 to 0, round; from -1 to 0, not round.
  // Backward: from 3 to 2; from 0 to 4, round; from 6 to 4, round.
  bool past_end = false;
  int32_t place = 0;
  if (forward) {
    // Compared before adding, so a position at the top of the range cannot overflow.
    past_end = position >= count - 1;
    place = past_end || position < 0 ? 0 : position + 1;
  } else {
    past_end = position <= 0 || position > count;
    place = past_end ? count - 1 : position - 1;
  }
  if (round) *round = past_end;
  return place;
}

}  // namespace

// Resets every field of `reading` before loading, so a failure never leaves the previous base's
// items or order. From Position 1, the first forward step lands on place 2 when there are three or
// more items, and on place 0 otherwise.
bool LoadReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                      TReadingState& reading, TLoadError* error) {
  reading.BaseIndex = index;
  reading.Items = {};
  reading.Order.clear();
  reading.Position = 1;
  reading.Resumed = false;
  TLoadError result = TLoadError::kNone;
  // bad_alloc or length_error, from loading or from making the order, both become kOutOfMemory.
  try {
    // A failed load without an exception also leaves empty items; the order is still made from the
    // resulting count.
    if (!LoadBaseItems(catalogue, index, reading.Items, &result)) reading.Items = {};
    const std::string options =
        ValidBase(catalogue, index) ? HeaderValue(catalogue, index, "options") : std::string();
    reading.Order = MakeOrder(reading.Count(), options, random);
  } catch (const std::bad_alloc&) {
    result = TLoadError::kOutOfMemory;
  } catch (const std::length_error&) {
    result = TLoadError::kOutOfMemory;
  }
  if (result != TLoadError::kNone) {
    // The viewer is still shown, for an empty base.
    reading.Items = {};
    reading.Order.clear();
  }
  if (error) *error = result;
  return result == TLoadError::kNone;
}

// For the favourites, the list is copied from the user's favourites now and given a one-base
// catalogue entry of its own, so later changes do not alter this reading. For a resumed base,
// start_place_ is set to where a fresh reading's first step lands, so numbering starts at 1 there:
// with 10 items that is place 2.
TViewerLogic::TViewerLogic(TProgramState& state, TViewerServices services, TReadingState reading)
    : state_(state), services_(services), reading_(std::move(reading)) {
  if (ReadingFavourites()) {
    favourites_ = state_.User.Favourites().Items();
    favourites_entry_.Bases.push_back(FavouritesCatalogueEntry(favourites_));
  } else if (reading_.Resumed && reading_.Count() > 0) {
    // The count goes on from where a reading begun afresh starts, as it went before the base
    // was closed (which step began it is not kept).
    start_place_ = StepPlace(1, reading_.Count(), true);
  }
}

// Favourites and empty bases number places as place + 1; a base counts from start_place_ round the
// ring, or before the first step from where the next forward step lands.
int32_t TViewerLogic::PlaceNumber(int32_t place) const {
  const int32_t count = reading_.Count();
  if (ReadingFavourites() || count == 0) return place + 1;
  // Before the first step: counted from the item "Далее" will show.
  const int32_t start = start_place_.value_or(StepPlace(reading_.Position, count, true));
  // Done in 64 bits so the subtraction cannot overflow. With count 5 and start 3: place 3 is 1,
  // place 4 is 2, and place 0 is (0 - 3 + 5) % 5 + 1 = 3.
  return static_cast<int32_t>((int64_t{place} - start + count) % count) + 1;
}

// The favourites read their own one-entry catalogue at index 0. A base index outside the program's
// catalogue gives null, which callers treat as an empty header, no name or no id.
const TCatalogue* TViewerLogic::BaseCatalogue(int32_t& index) const {
  if (ReadingFavourites()) {
    index = 0;
    return &favourites_entry_;
  }
  index = reading_.BaseIndex;
  return ValidBase(state_.Catalogue, index) ? &state_.Catalogue : nullptr;
}

std::string TViewerLogic::Options() const {
  int32_t index = 0;
  const TCatalogue* catalogue = BaseCatalogue(index);
  return catalogue ? HeaderValue(*catalogue, index, "options") : std::string();
}

bool TViewerLogic::FilterOffered() const {
  return HasOption(Options(), "obscene");
}

// Settings are reloaded from the store on every Show. The zoom and the page's html and header
// flags are then set from them and from the base's options before anything is rendered.
void TViewerLogic::Show() {
  LoadSettings(services_.Store, state_.Settings);
  SetZoomLevel(services_.View, state_.Settings.FontSize);
  const std::string options = Options();
  state_.Page.HtmlMode = HasOption(options, "html");
  state_.Page.HeaderMode = HasOption(options, "header");
  // A base of one item skips the information page and shows that item at once: whatever Position
  // holds, a step in a ring of one lands on place 0.
  if (reading_.Count() == 1) {
    NextItem();
    return;
  }
  // Back on the information page there is no place, no search hit and no wrap note for the strip.
  shown_place_ = -1;
  found_item_ = -1;
  wrapped_ = 0;
  std::u16string info;
  int32_t index = 0;
  if (const TCatalogue* catalogue = BaseCatalogue(index)) {
    info = BuildInfoPage(*catalogue, index);
  } else {
    // Without a catalogue entry the page is built as for a base with an empty header.
    TCatalogue blank;
    blank.Bases.emplace_back();
    info = BuildInfoPage(blank, 0);
  }
  RenderHtml(state_.Settings, state_.Page, services_.View, info);
}

// Indexes are into Items, not into Order; out-of-range indexes are ignored.
void TViewerLogic::ShowItem(int32_t index) {
  if (index < 0 || index >= reading_.Count()) return;
  shown_item_ = index;
  // Any page shown here stops being a search hit; ShowFound sets found_item_ again after this
  // call.
  found_item_ = -1;
  // The mode is worked out from the item and the page's current flags. It then becomes the page's
  // flags, which the next item's mode starts from.
  const TItemMode mode =
      reading_.ItemMode(static_cast<size_t>(index), {state_.Page.HtmlMode, state_.Page.HeaderMode});
  state_.Page.HtmlMode = mode.Html;
  state_.Page.HeaderMode = mode.Header;
  const std::u16string text = DecodeCp1251(reading_.Items[static_cast<size_t>(index)]);
  if (state_.Page.HtmlMode) {
    RenderHtml(state_.Settings, state_.Page, services_.View, text);
  } else {
    RenderText(state_.Settings, state_.Page, services_.View, text);
  }
}

void TViewerLogic::ShowPosition() {
  const int32_t position = reading_.Position;
  // Position is a place in Order, and Order maps it to an index in Items.
  if (position < 0 || static_cast<size_t>(position) >= reading_.Order.size()) return;
  shown_place_ = position;
  ShowItem(reading_.Order[static_cast<size_t>(position)]);
}

// The window hides stepping for fewer than two items; an empty base still must not step
// into an empty order if a command reaches it anyway.
void TViewerLogic::NextItem() {
  Step(true);
}

void TViewerLogic::PreviousItem() {
  Step(false);
}

// For a base, a forward step onto start_place_ notes +1, and a backward step off it notes -1.
// Example with 5 items and start 2: places 2, 3, 4, 0 and 1 are numbered 1 to 5, and the next
// forward step, onto 2, notes +1.
void TViewerLogic::Step(bool forward) {
  const int32_t count = reading_.Count();
  if (count == 0) return;
  const int32_t from = reading_.Position;
  bool round = false;
  reading_.Position = StepPlace(from, count, forward, &round);
  if (ReadingFavourites()) {
    // The favourites count in their own order: the ring's ends are theirs.
    wrapped_ = round && stepped_ ? (forward ? 1 : -1) : 0;
  } else if (!start_place_) {
    // The first step of a fresh reading fixes the place numbered 1 wherever it landed.
    start_place_ = reading_.Position;
    wrapped_ = 0;
  } else if (!stepped_) {
    wrapped_ = 0;
  } else if (forward) {
    wrapped_ = reading_.Position == *start_place_ ? 1 : 0;
  } else {
    wrapped_ = from == *start_place_ ? -1 : 0;
  }
  stepped_ = true;
  ShowPosition();
}

void TViewerLogic::FindItem() {
  const std::optional<std::u16string> word = services_.Prompt.Run();
  if (!word) return;
  // A new word searches from the first item again. FindNextItem keeps SearchStart and so goes on
  // after the last hit.
  state_.Search.SearchStart = 0;
  state_.Search.SearchPattern = MakeSearchPattern(*word);
  SearchItems();
}

void TViewerLogic::FindNextItem() {
  if (state_.Search.SearchPattern.empty()) {
    FindItem();
  } else {
    SearchItems();
  }
}

void TViewerLogic::SearchItems() {
  const int32_t found = FindMatch(reading_.Items, state_.Search.SearchPattern,
                                  state_.Search.SearchStart, SearchFold(state_.Settings.YoAsYe));
  if (found < 0) {
    services_.Messages.Show(u"Ничего не найдено.", TMessageIcon::Exclamation);
    return;
  }
  // The next search begins after this hit; when nothing is found, SearchStart stays where it was.
  state_.Search.SearchStart = found + 1;
  ShowFound(found);
}

void TViewerLogic::ShowFound(int32_t index) {
  if (index < 0 || index >= reading_.Count()) return;
  // The strip shows where the found item stands in the reading order.
  shown_place_ = -1;
  // A linear search of Order; if the item is not in it, the strip shows no number. Position is
  // left alone, so the next step goes on from where stepping had reached.
  for (size_t place = 0; place < reading_.Order.size(); ++place) {
    if (reading_.Order[place] == index) {
      shown_place_ = static_cast<int32_t>(place);
      break;
    }
  }
  wrapped_ = 0;
  ShowItem(index);
  // Set after ShowItem, which clears it.
  found_item_ = index;
}

std::optional<std::u16string> TViewerLogic::FoundOnPage() const {
  // Only while the page shown is still the hit: any later ShowItem either changes shown_item_ or
  // clears found_item_.
  if (found_item_ < 0 || found_item_ != shown_item_ || found_item_ >= reading_.Count()) {
    return std::nullopt;
  }
  const std::string_view item = reading_.Items[static_cast<size_t>(found_item_)];
  const TItemMode mode = reading_.ItemMode(static_cast<size_t>(found_item_),
                                           {state_.Page.HtmlMode, state_.Page.HeaderMode});
  return FoundText(item, mode, state_.Settings.AntiMat,
                   TSearchMatcher(state_.Search.SearchPattern, SearchFold(state_.Settings.YoAsYe)));
}

std::optional<std::vector<TListedMatch>> TViewerLogic::FindAllItems() {
  std::optional<std::vector<TListedMatch>> list =
      pestrel::FindAllItems(state_, reading_, services_.Prompt);
  if (list && list->empty())
    services_.Messages.Show(u"Ничего не найдено.", TMessageIcon::Exclamation);
  return list;
}

void TViewerLogic::ShowListedMatch(int32_t index) {
  pestrel::ShowListedMatch(*this, state_.Search, index);
}

void TViewerLogic::ToggleNightMode(bool mark) {
  pestrel::ToggleNightMode(state_.Settings, state_.Page, services_.View, mark);
}

void TViewerLogic::SelectFontSize(int32_t step) {
  pestrel::SelectFontSize(state_.Settings, services_.View, step);
}

void TViewerLogic::SelectAntiMat(int32_t mode) {
  pestrel::SelectAntiMat(state_.Settings, mode);
}

bool TViewerLogic::CopyPageText() {
  return pestrel::CopyPageText(state_.Page, services_.Clipboard);
}

void TViewerLogic::SetYoAsYe(bool mark) {
  state_.Settings.YoAsYe = mark;
}

void TViewerLogic::SetResumeReading(bool mark) {
  state_.Settings.ResumeReading = mark;
}

bool TViewerLogic::FavouriteOffered() const {
  return shown_item_ >= 0 && shown_item_ < reading_.Count() &&
         !reading_.Items[static_cast<size_t>(shown_item_)].empty();
}

TFavourite TViewerLogic::ShownFavourite() const {
  const auto shown = static_cast<size_t>(shown_item_);
  // Callers check FavouriteOffered first, since the item is taken by index without a check. While
  // the favourites are read, favourites_ is picked by the same index, so the favourite keeps its
  // own base id. Otherwise a new favourite is made from the open base's id, the item, the options
  // and today's date.
  if (ReadingFavourites() && shown < favourites_.size()) return favourites_[shown];
  int32_t index = 0;
  const TCatalogue* catalogue = BaseCatalogue(index);
  const std::string id =
      catalogue ? catalogue->Bases[static_cast<size_t>(index)].Id : std::string();
  return MakeFavourite(id, reading_.Items[shown], Options(), TodayIsoDate());
}

bool TViewerLogic::IsFavourite() const {
  if (!FavouriteOffered()) return false;
  const TFavourite favourite = ShownFavourite();
  return state_.User.Favourites().Contains(favourite.BaseId, favourite.Text);
}

bool TViewerLogic::ToggleFavourite() {
  if (!FavouriteOffered()) return false;
  const TFavourite favourite = ShownFavourite();
  const bool wanted = !state_.User.Favourites().Contains(favourite.BaseId, favourite.Text);
  const TUserChange change = state_.User.SetFavourite(favourite, wanted);
  ReportChange(services_.Messages, change,
               {u"Не удалось сохранить избранное.",
                u"Избранное не изменено: не удалось прочитать файл избранного.",
                u"Избранное не изменено: файл избранного слишком велик.",
                u"Избранное не изменено: файл избранного занят другой программой. "
                u"Попробуйте ещё раз.",
                u"Запись не добавлена в избранное: она слишком длинная.",
                u"Запись не добавлена в избранное: избранное заполнено."});
  // Asks again rather than returning `wanted`, so a refused or failed change returns the state the
  // favourites really have.
  return state_.User.Favourites().Contains(favourite.BaseId, favourite.Text);
}

int64_t TViewerLogic::PageReadingTimeMs() const {
  return ReadingTimeMs(ShownCharacters(state_.Page));
}

void TViewerLogic::ShowPageOn(IPageView& view) {
  // An empty text shows the kept page again in the frame of the current mode.
  RenderText(state_.Settings, state_.Page, view, std::u16string_view());
}

TViewerLogic::TShownPlace TViewerLogic::ShownPlace() const {
  TShownPlace place;
  int32_t index = 0;
  if (const TCatalogue* catalogue = BaseCatalogue(index)) {
    place.BaseName = DecodeCp1251(catalogue->Bases[static_cast<size_t>(index)].Name);
  }
  place.Count = reading_.Count();
  // A number is given only while an item from the order is shown. On the information page of a
  // resumed base, the strip instead gives the number of the place the next forward step lands on.
  if (shown_place_ >= 0 && shown_place_ < place.Count) {
    place.Number = PlaceNumber(shown_place_);
    place.Wrapped = wrapped_;
  } else if (reading_.Resumed && place.Count > 0) {
    place.ResumesAt = PlaceNumber(StepPlace(reading_.Position, place.Count, true));
  }
  return place;
}

std::u16string TViewerLogic::PositionText() const {
  const TShownPlace place = ShownPlace();
  std::u16string text = place.BaseName;
  if (!text.empty()) text += u" · ";
  // A Number of 0 marks the information page: the count alone, with the resume number before it
  // when there is one.
  if (place.Number == 0) {
    if (place.ResumesAt > 0) {
      text += u"продолжение с " + FormatGroupedNumber(place.ResumesAt) + u" / ";
    }
    return text + FormatGroupedNumber(place.Count);
  }
  text += FormatGroupedNumber(place.Number);
  text += u" / ";
  text += FormatGroupedNumber(place.Count);
  if (place.Wrapped > 0) text += u" · с начала";
  if (place.Wrapped < 0) text += u" · с конца";
  return text;
}

std::u16string TViewerLogic::SpokenPosition() const {
  const TShownPlace place = ShownPlace();
  std::u16string text = place.BaseName;
  if (!text.empty()) text += u", ";
  if (place.Number == 0) {
    text += u"записей: " + FormatGroupedNumber(place.Count);
    if (place.ResumesAt > 0) text += u", продолжение с " + FormatGroupedNumber(place.ResumesAt);
    return text;
  }
  text += FormatGroupedNumber(place.Number);
  text += u" из ";
  text += FormatGroupedNumber(place.Count);
  if (place.Wrapped > 0) text += u", с начала";
  if (place.Wrapped < 0) text += u", с конца";
  return text;
}

void TViewerLogic::Close() {
  SaveSettings(services_.Store, state_.Settings);
  // The settings are saved whether or not the place is kept.
  if (state_.Settings.ResumeReading) RememberPosition();
}

void TViewerLogic::RememberPosition() {
  int32_t index = 0;
  const TCatalogue* catalogue = BaseCatalogue(index);
  // There is nothing to keep when BaseIndex names no base or there are no items.
  if (!catalogue || reading_.Count() == 0) return;
  // The favourites keep the order they were added in: their order needs no seed.
  if (!ReadingFavourites() && !reading_.OrderSeed) return;
  const uint32_t seed = reading_.OrderSeed.value_or(0);
  const TUserChange change = state_.User.KeepPosition(
      catalogue->Bases[static_cast<size_t>(index)].Id, PositionToSave(reading_, seed));
  // A place is never refused for want of room (the oldest goes), only for an id too long.
  ReportChange(services_.Messages, change,
               {u"Не удалось запомнить место в базе.",
                u"Место в базе не запомнено: не удалось прочитать файл мест.",
                u"Место в базе не запомнено: файл мест слишком велик.",
                u"Место в базе не запомнено: файл мест занят другой программой.",
                u"Место в базе не запомнено: у базы слишком длинный id.", u""});
}

}  // namespace pestrel
