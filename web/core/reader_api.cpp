// The module the browser front-end loads: the library and the viewer of the core behind a
// small typed API. Every rule (the list, the pages, order, filter, search, favourites, the
// show's time) runs here; the script only draws what it is given and passes on what the
// user does.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bases/record.h"
#include "render/info_page.h"
#include "text/cp1251.h"
#include "viewer/library.h"
#include "viewer/party.h"
#include "viewer/settings.h"
#include "viewer/viewer.h"
#include "web/core/web_services.h"

namespace pestrel {

namespace {

using emscripten::val;

// Where the script puts the files in the module's memory file system: the site's bases
// stand for the program's own (a folder without a program file, read in the order they
// were written), the user's own bases and data files are restored from the browser's
// storage.
constexpr char kSiteFolder[] = "/site";
constexpr char kUserBases[] = "/user/bases";
constexpr char kUserData[] = "/user";

std::string Utf8(std::u16string_view text) {
  return EncodeUtf8(text);
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  DecodeUtf8(ReplaceInvalidUtf8(text), out);
  return out;
}

const char* IconName(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Error:
      return "error";
    case TMessageIcon::Exclamation:
      return "exclamation";
    case TMessageIcon::Information:
      break;
  }
  return "information";
}

}  // namespace

class TWebReader {
 public:
  TWebReader() : library_(state_, messages_) {}

  // Discovery over the site's and the user's bases, and the user's own files; false (with
  // the message) when there is no base at all.
  bool FindBases(double ticks) {
    CloseBase();
    TBasePlaces places;
    places.ProgramPath = std::string(kSiteFolder) + "/pestrel";
    places.UserFolder = kUserBases;
    places.DataFolder = kUserData;
    const bool found = library_.FindBases(places);
    library_.Seed(static_cast<uint32_t>(static_cast<uint64_t>(ticks)));
    LoadSettings(store_, state_.Settings);
    return found;
  }

  // The browser's storage keeps the numbers as it was given them, unsigned.
  void SetSetting(const std::string& name, uint32_t value) {
    store_.Set(name, static_cast<int32_t>(value));
  }
  val StoredSettings() const {
    val out = val::object();
    for (const auto& [name, value] : store_.Values()) out.set(name, value);
    return out;
  }
  uint32_t SettingsWrites() const { return store_.Writes(); }

  val Rows() const {
    val rows = val::array();
    const std::vector<std::u16string> lines = library_.Lines();
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
      val entry = val::object();
      entry.set("name", Utf8(lines[static_cast<size_t>(row)]));
      entry.set("info", Utf8(library_.InfoLabelText(row)));
      entry.set("favourites", library_.IsFavouritesRow(row));
      const int index = library_.IndexOfRow(row);
      const bool own =
          index >= 0 &&
          library_.Catalogue().Bases[static_cast<size_t>(index)].Origin == TBaseOrigin::kUserFolder;
      entry.set("own", own);
      entry.set("path",
                own ? library_.Catalogue().Bases[static_cast<size_t>(index)].Path : std::string());
      rows.call<void>("push", entry);
    }
    return rows;
  }

  // Files the user added: each checked, copied into the user's base folder and listed; the
  // row of the last one added, or -1 (the messages say why).
  int InstallFiles(const val& paths) {
    CloseBase();
    return library_.InstallFiles(emscripten::vecFromJSArray<std::string>(paths));
  }

  // Opens a row: its information page or its only item. False when it failed (the message
  // says why); the viewer is shown all the same, for an empty base, as on the desktop.
  bool Open(int row) {
    CloseBase();
    TReadingState reading;
    const bool loaded = library_.OpenForReading(row, reading);
    TViewerServices services{page_, messages_, store_, prompt_, clipboard_};
    viewer_ = std::make_unique<TViewerLogic>(state_, services, std::move(reading));
    viewer_->Show();
    return loaded;
  }

  // What closing the viewer writes, however it is left: the settings and, with
  // "Продолжать с места", the place. The page calls it also when it is hidden or left, which
  // on a phone is how reading often ends.
  void Close() {
    if (viewer_) viewer_->Close();
  }
  void CloseBase() {
    show_.reset();
    Close();
    viewer_.reset();
  }
  bool IsOpen() const { return viewer_ != nullptr; }

  void Next() { Viewer().NextItem(); }
  void Previous() { Viewer().PreviousItem(); }
  // "Найти" with the word typed; an empty optional word stands for a cancelled dialog.
  void Find(const std::string& word) {
    prompt_.Answer(Utf16(word));
    Viewer().FindItem();
  }
  void FindNext() { Viewer().FindNextItem(); }
  // "Найти далее" with no word searched yet asks for one: the script asks it first.
  bool HasSearchWord() const { return !state_.Search.SearchPattern.empty(); }
  // Every match: its snippet, and three numbers each (the item's index, where the mark
  // begins in the snippet and its length), handed over in bulk, as a list can hold every
  // item of a large base.
  val FindAll(const std::string& word) {
    prompt_.Answer(Utf16(word));
    val snippets = val::array();
    std::vector<int32_t> numbers;
    const std::optional<std::vector<TListedMatch>> matches = Viewer().FindAllItems();
    if (matches) {
      numbers.reserve(3 * matches->size());
      for (const TListedMatch& match : *matches) {
        snippets.call<void>("push", Utf8(match.Snippet));
        numbers.push_back(match.Index);
        numbers.push_back(static_cast<int32_t>(match.MarkBegin));
        numbers.push_back(static_cast<int32_t>(match.MarkLength));
      }
    }
    val out = val::object();
    out.set("snippets", snippets);
    out.set("numbers", val::global("Int32Array")
                           .new_(emscripten::typed_memory_view(numbers.size(), numbers.data())));
    return out;
  }
  void ShowListedMatch(int index) { Viewer().ShowListedMatch(index); }

  void SetNightMode(bool on) { Viewer().ToggleNightMode(on); }
  void SelectTextSize(int step) { Viewer().SelectFontSize(step); }
  // The size `steps` away from the one shown, or -1 when there is none.
  int NeighbourTextSize(int steps) const {
    return NeighbourFontSize(state_.Settings.FontSize, steps).value_or(-1);
  }
  void SelectFilter(int mode) { Viewer().SelectAntiMat(mode); }
  void SetYoAsYe(bool on) { Viewer().SetYoAsYe(on); }
  void SetResumeReading(bool on) { Viewer().SetResumeReading(on); }
  // The page's text as the copy command puts it on the clipboard.
  std::string CopyPageText() {
    Viewer().CopyPageText();
    const std::optional<std::u16string> text = clipboard_.Take();
    return text ? Utf8(*text) : std::string();
  }
  bool ToggleFavourite() { return Viewer().ToggleFavourite(); }

  // Everything the viewer's controls show: marks, what is offered, the strip.
  val ViewerState() const {
    val out = val::object();
    const TViewerSettings& settings = state_.Settings;
    out.set("night", settings.NightMode);
    out.set("textSize", settings.FontSize);
    out.set("filter", settings.AntiMat);
    out.set("yoAsYe", settings.YoAsYe);
    out.set("resume", settings.ResumeReading);
    if (!viewer_) return out;
    out.set("stepping", viewer_->SteppingOffered());
    out.set("filterOffered", viewer_->FilterOffered());
    out.set("favouriteOffered", viewer_->FavouriteOffered());
    out.set("favourite", viewer_->IsFavourite());
    out.set("strip", Utf8(viewer_->PositionText()));
    out.set("zoom", page_.ZoomLevel());
    return out;
  }

  uint32_t PageSerial() const { return page_.Serial(); }
  std::string PageHtml() const { return Utf8(page_.Page()); }

  val TakeMessages() {
    val list = val::array();
    for (const TWebMessage& message : messages_.Take()) {
      val entry = val::object();
      entry.set("text", Utf8(message.Text));
      entry.set("detail", Utf8(message.Detail));
      entry.set("icon", std::string(IconName(message.Icon)));
      list.call<void>("push", entry);
    }
    return list;
  }

  // The show, on the page's clock (milliseconds).
  void ShowStart(double now) { show_.emplace(Viewer(), static_cast<int64_t>(now)); }
  void ShowEnd() { show_.reset(); }
  bool ShowTick(double now) { return show_ && show_->Tick(static_cast<int64_t>(now)); }
  void ShowTogglePause(double now) {
    if (show_) show_->TogglePause(static_cast<int64_t>(now));
  }
  void ShowNext(double now) {
    if (show_) show_->Next(static_cast<int64_t>(now));
  }
  void ShowPrevious(double now) {
    if (show_) show_->Previous(static_cast<int64_t>(now));
  }
  val ShowState(double now) const {
    val out = val::object();
    if (!show_) return out;
    out.set("paused", show_->Paused());
    out.set("duration", static_cast<double>(show_->DurationMs()));
    out.set("left", static_cast<double>(show_->LeftMs(static_cast<int64_t>(now))));
    return out;
  }

 private:
  TViewerLogic& Viewer() {
    if (!viewer_) throw std::logic_error("no base is open");
    return *viewer_;
  }

  TProgramState state_;
  TWebPage page_;
  TWebMessageBox messages_;
  TWebSettingsStore store_;
  TWebSearchPrompt prompt_;
  TWebClipboard clipboard_;
  TLibraryLogic library_;
  std::unique_ptr<TViewerLogic> viewer_;
  std::optional<TPartyShow> show_;
};

// The largest file that can hold one base record: what the script reads of a file at most.
double MaxRecordBytes() {
  return static_cast<double>(kFixedPartSize + kMaxHeaderSize + kMaxBodySize + kMaxBodySize / 64);
}

std::string GroupedNumber(int number) {
  return Utf8(FormatGroupedNumber(number));
}

EMSCRIPTEN_BINDINGS(pestrel) {
  emscripten::function("maxRecordBytes", &MaxRecordBytes);
  emscripten::function("groupedNumber", &GroupedNumber);
  emscripten::class_<TWebReader>("Reader")
      .constructor<>()
      .function("findBases", &TWebReader::FindBases)
      .function("setSetting", &TWebReader::SetSetting)
      .function("storedSettings", &TWebReader::StoredSettings)
      .function("settingsWrites", &TWebReader::SettingsWrites)
      .function("rows", &TWebReader::Rows)
      .function("installFiles", &TWebReader::InstallFiles)
      .function("open", &TWebReader::Open)
      .function("close", &TWebReader::Close)
      .function("closeBase", &TWebReader::CloseBase)
      .function("isOpen", &TWebReader::IsOpen)
      .function("next", &TWebReader::Next)
      .function("previous", &TWebReader::Previous)
      .function("find", &TWebReader::Find)
      .function("findNext", &TWebReader::FindNext)
      .function("hasSearchWord", &TWebReader::HasSearchWord)
      .function("findAll", &TWebReader::FindAll)
      .function("showListedMatch", &TWebReader::ShowListedMatch)
      .function("setNightMode", &TWebReader::SetNightMode)
      .function("selectTextSize", &TWebReader::SelectTextSize)
      .function("neighbourTextSize", &TWebReader::NeighbourTextSize)
      .function("selectFilter", &TWebReader::SelectFilter)
      .function("setYoAsYe", &TWebReader::SetYoAsYe)
      .function("setResumeReading", &TWebReader::SetResumeReading)
      .function("copyPageText", &TWebReader::CopyPageText)
      .function("toggleFavourite", &TWebReader::ToggleFavourite)
      .function("viewerState", &TWebReader::ViewerState)
      .function("pageSerial", &TWebReader::PageSerial)
      .function("pageHtml", &TWebReader::PageHtml)
      .function("takeMessages", &TWebReader::TakeMessages)
      .function("showStart", &TWebReader::ShowStart)
      .function("showEnd", &TWebReader::ShowEnd)
      .function("showTick", &TWebReader::ShowTick)
      .function("showTogglePause", &TWebReader::ShowTogglePause)
      .function("showNext", &TWebReader::ShowNext)
      .function("showPrevious", &TWebReader::ShowPrevious)
      .function("showState", &TWebReader::ShowState);
}

}  // namespace pestrel
