// The viewer window: one open base in a page area, with its menu and soft keys.
#pragma once

#include <cstdint>
#include <memory>

#include "qt/form.h"
#include "ui/context.h"
#include "ui/search_form.h"
#include "viewer/viewer.h"

class QActionGroup;
class QLabel;
class QMenu;
class QTimer;

namespace pestrel {

class THtmlView;

// The menu entries' tags, by which the show handler and the commands find them.
inline constexpr uint32_t kTagNext = 300;
inline constexpr uint32_t kTagMenu = 301;
inline constexpr uint32_t kTagNightMode = 303;
inline constexpr uint32_t kTagFontSizeMenu = 304;
inline constexpr uint32_t kTagFontSizeFirst = 305;  // "Самый м&елкий" .. 309, a step each
inline constexpr uint32_t kTagAntiMatMenu = 310;
inline constexpr uint32_t kTagPrevious = 311;
inline constexpr uint32_t kTagFind = 312;
inline constexpr uint32_t kTagFindNext = 313;
inline constexpr uint32_t kTagClose = 314;
inline constexpr uint32_t kTagPreviousSeparator = 315;
inline constexpr uint32_t kTagCopy = 316;
inline constexpr uint32_t kTagAntiMatFirst = 321;  // "В&ыключен" .. 323, a mode each
// The reader's own entries.
inline constexpr uint32_t kTagFavourite = 330;
inline constexpr uint32_t kTagFindAll = 331;
inline constexpr uint32_t kTagYoAsYe = 332;
inline constexpr uint32_t kTagParty = 333;
inline constexpr uint32_t kTagResumeReading = 334;
inline constexpr uint32_t kTagKeys = 335;
// How long the strip says "Скопировано" after Ctrl+C.
inline constexpr int kCopiedNoticeMs = 2000;

class TViewerForm : public TForm {
  Q_OBJECT

 public:
  TViewerForm(TUiContext& context, QWidget* parent);
  ~TViewerForm() override;

  // Hands the window its base; the show handler then shows the first page.
  void SetReading(TReadingState reading);
  // Opens on item `item` as on a match chosen from a list: after the first page, the match
  // is shown and "Найти далее" goes on after it.
  void ShowMatchOnOpen(int32_t item) { match_on_open_ = item; }

  // Ends the modal display. Every way of closing comes here ("За&крыть", the Done button,
  // Escape, the window's close button), and the first saves the settings.
  void done(int result) override;

  THtmlView* Html() const { return html_; }
  // The slim strip under the page: the base and where the reader is in it, or for a moment
  // after Ctrl+C, "Скопировано".
  QLabel* PositionStrip() const { return position_; }
  TViewerLogic* Logic() const { return logic_.get(); }
  QMenu* Menu() const { return menu_; }
  // The entry carrying `tag`, submenus and soft keys included; null when none does.
  QAction* Entry(uint32_t tag) const;
  // The clock the show runs by; the system's unless a test gives its own.
  void SetClock(ITimeSource& clock) { clock_ = &clock; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddEntry(QMenu* menu, const QString& text, uint32_t tag);
  void BuildMenu();
  void ApplyMarksAndVisibility();
  void BindKeys();
  // Chooses the entry as a tap on it would, when it can be chosen now.
  void Choose(QAction* entry);
  // Page Down reads on: to the page's end, then to the next item.
  void PageDownOrNext();
  // Ctrl+C: the selection when there is one, else the whole page as plain text.
  void CopyKey();
  // After a command that may have changed the page: the strip and the favourite's mark.
  void ShowPageState();
  void FocusPage();
  void FindAll();
  void RunParty();
  void ShowKeys();

  TUiContext& context_;
  TSearchPrompt prompt_;
  THtmlView* html_ = nullptr;
  QLabel* position_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* next_ = nullptr;
  QActionGroup* sizes_ = nullptr;
  QActionGroup* filters_ = nullptr;
  QAction* favourite_ = nullptr;
  // Ends the strip's "Скопировано".
  QTimer* copied_notice_ = nullptr;
  std::unique_ptr<TViewerLogic> logic_;
  TMonotonicClock system_clock_;
  ITimeSource* clock_ = &system_clock_;
  bool shown_once_ = false;
  int32_t match_on_open_ = -1;
  bool settings_saved_ = false;
};

}  // namespace pestrel
