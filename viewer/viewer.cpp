#include "viewer/viewer.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "bases/body.h"
#include "bases/cp1251.h"
#include "bases/header.h"
#include "bases/record.h"
#include "render/html_text.h"
#include "render/info_page.h"
#include "render/render.h"
#include "viewer/search.h"
#include "viewer/settings.h"

namespace pestrel {

namespace {

bool ValidBase(const TCatalogue& catalogue, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < catalogue.Bases.size();
}

}  // namespace

bool LoadReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                      TReadingState& reading, TLoadError* error) {
  reading.BaseIndex = index;
  reading.Items = {};
  reading.Order.clear();
  reading.Position = 1;
  TLoadError result = TLoadError::kNone;
  try {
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

TViewerLogic::TViewerLogic(TProgramState& state, TViewerServices services, TReadingState reading)
    : state_(state), services_(services), reading_(std::move(reading)) {}

std::string TViewerLogic::Options() const {
  if (!ValidBase(state_.Catalogue, reading_.BaseIndex)) return {};
  return HeaderValue(state_.Catalogue, reading_.BaseIndex, "options");
}

bool TViewerLogic::FilterOffered() const {
  return HasOption(Options(), "obscene");
}

void TViewerLogic::Show() {
  LoadSettings(services_.Store, state_.Settings);
  SetZoomLevel(services_.Html, state_.Settings.FontSize);
  const std::string options = Options();
  state_.Page.HtmlMode = HasOption(options, "html");
  state_.Page.HeaderMode = HasOption(options, "header");
  if (reading_.Count() == 1) {
    NextItem();
    return;
  }
  std::u16string info;
  if (ValidBase(state_.Catalogue, reading_.BaseIndex)) {
    info = BuildInfoPage(state_.Catalogue, reading_.BaseIndex);
  } else {
    // Without a catalogue entry the page is built as for a base with an empty header.
    TCatalogue blank;
    blank.Bases.emplace_back();
    info = BuildInfoPage(blank, 0);
  }
  RenderHtml(state_.Settings, state_.Page, services_.Html, info);
}

void TViewerLogic::ShowItem(int32_t index) {
  if (index < 0 || index >= reading_.Count()) return;
  shown_item_ = index;
  if (static_cast<size_t>(index) < reading_.ItemModes.size()) {
    const TItemMode mode = reading_.ItemModes[static_cast<size_t>(index)];
    state_.Page.HtmlMode = mode.Html;
    state_.Page.HeaderMode = mode.Header;
  }
  const std::u16string text = DecodeCp1251(reading_.Items[static_cast<size_t>(index)]);
  if (state_.Page.HtmlMode) {
    RenderHtml(state_.Settings, state_.Page, services_.Html, text);
  } else {
    RenderText(state_.Settings, state_.Page, services_.Html, text);
  }
}

void TViewerLogic::ShowPosition() {
  const int32_t position = reading_.Position;
  if (position < 0 || static_cast<size_t>(position) >= reading_.Order.size()) return;
  ShowItem(reading_.Order[static_cast<size_t>(position)]);
}

// The window hides stepping for fewer than two items; an empty base still must not step
// into an empty order if a command reaches it anyway.
void TViewerLogic::NextItem() {
  const int32_t count = reading_.Count();
  if (count == 0) return;
  // Compared before adding, so a position at the top of the range cannot overflow.
  reading_.Position = reading_.Position >= count - 1 ? 0 : reading_.Position + 1;
  if (reading_.Position < 0) reading_.Position = 0;
  ShowPosition();
}

void TViewerLogic::PreviousItem() {
  const int32_t count = reading_.Count();
  if (count == 0) return;
  reading_.Position =
      reading_.Position <= 0 || reading_.Position > count ? count - 1 : reading_.Position - 1;
  ShowPosition();
}

void TViewerLogic::FindItem() {
  std::u16string word;
  if (services_.Prompt.Run(word) != 1) return;
  state_.Search.SearchStart = 0;
  state_.Search.SearchPattern = MakeSearchPattern(word);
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
    services_.Messages.Show(u"Ничего не найдено.", kIconExclamation);
    return;
  }
  state_.Search.SearchStart = found + 1;
  ShowItem(found);
}

void TViewerLogic::ToggleNightMode(bool mark) {
  pestrel::ToggleNightMode(state_.Settings, state_.Page, services_.Html, mark);
}

void TViewerLogic::SelectFontSize(uint32_t tag) {
  pestrel::SelectFontSize(state_.Settings, services_.Html, tag);
}

void TViewerLogic::SelectAntiMat(uint32_t tag) {
  pestrel::SelectAntiMat(state_.Settings, tag);
}

void TViewerLogic::CopyPageText() {
  pestrel::CopyPageText(state_.Page, services_.Clipboard);
}

void TViewerLogic::Close() {
  SaveSettings(services_.Store, state_.Settings);
}

}  // namespace pestrel
