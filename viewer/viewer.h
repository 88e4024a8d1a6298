// The viewer's commands without any window: what the viewer window wires its menu to.
#pragma once

#include <cstdint>
#include <string>

#include "bases/body.h"
#include "platform/html_viewer.h"
#include "platform/services.h"
#include "viewer/state.h"

namespace pestrel {

struct TViewerServices {
  IHtmlViewer& Html;
  IMessageBox& Messages;
  ISettingsStore& Store;
  ISearchPrompt& Prompt;
  IClipboard& Clipboard;
};

// Reads base `index` into a reading state: items, order (shuffled unless "noshuffle"),
// Position 1. False when the body could not be loaded (the items are then empty), with the
// reason in `error` when given; running out of memory is such a reason, never an exception.
bool LoadReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                      TReadingState& reading, TLoadError* error = nullptr);

class TViewerLogic {
 public:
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
  void ToggleNightMode(bool mark);
  void SelectFontSize(uint32_t tag);
  void SelectAntiMat(uint32_t tag);
  void CopyPageText();
  // Closing the viewer, by whatever way: the settings are written.
  void Close();

  // Stepping and search are offered for more than one item.
  bool SteppingOffered() const { return reading_.Count() > 1; }
  // The filter submenu is offered for bases with "obscene" in their options.
  bool FilterOffered() const;

  // Where the reader is: the base's name and the place of the item shown in the reading
  // order, "Тосты · 12 / 46"; on the information page the number of items, "Тосты · 46".
  // A step that went round the ring says so until the next step: "· с начала" forwards,
  // "· с конца" backwards.
  std::u16string PositionText() const;

 private:
  // The open base's "options" header value; empty when BaseIndex names no base.
  std::string Options() const;
  void ShowPosition();

  // Moves Position by one in the ring and shows that item.
  void Step(bool forward);

  TProgramState& state_;
  TViewerServices services_;
  TReadingState reading_;
  int32_t shown_item_ = -1;
  // The place in Order of the item shown; -1 while the information page is shown.
  int32_t shown_place_ = -1;
  // The last step went round the ring (+1 past the last item, -1 past the first).
  int32_t wrapped_ = 0;
  // An item has been shown by stepping: until then Position holds only its start value,
  // and leaving it goes round nothing the reader has seen.
  bool stepped_ = false;
};

}  // namespace pestrel
