// The show: the page full screen at a large size, stepping on by itself after each page's
// reading time, with a thin line that shows the time left.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/services.h"
#include "qt/form.h"
#include "viewer/party.h"

class QLabel;

namespace pestrel {

class THtmlView;
class TViewerLogic;

// Characters a line of the show holds on a wide screen; the text never gets smaller than
// the largest step of the viewer.
inline constexpr int kPartyLineCharacters = 45;
// How often the show reads its clock: the time line moves smoothly at this rate.
inline constexpr int kPartyTickMs = 40;
// The line at the bottom that tells the show's keys, for the show's first seconds.
inline constexpr char16_t kPartyHintText[] = u"Пробел — пауза · ← → — листать · Esc — выход";
inline constexpr int64_t kPartyHintMs = 3000;
inline constexpr char16_t kPartyPausedText[] = u"❚❚ Пауза";

// The pixel size that gives about kPartyLineCharacters characters of `font` on a line
// `width` pixels wide, and at least the largest step's.
int PartyPixelSize(const QFont& font, int width);

class TPartyForm : public TForm {
  Q_OBJECT

 public:
  // The show steps `logic`, whose viewer is left where the show ends; `clock` times it.
  TPartyForm(QWidget* parent, TViewerLogic& logic, ITimeSource& clock);
  ~TPartyForm() override;

  THtmlView* Html() const { return html_; }
  const TPartyShow& Show() const { return *show_; }
  // The part of the page's time still left, 0..1, as the time line shows it.
  double LeftFraction() const;
  // Reads the clock: steps on when the page's time is up, moves the time line, scrolls a
  // page that does not fit, and takes the hint away after its time.
  void Tick();
  // The size the page is shown at and whether it scrolls by itself.
  const TShowFit& Fit() const { return fit_; }
  QLabel* Hint() const { return hint_; }
  QLabel* PauseMark() const { return pause_mark_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPage();
  // Steps the size down until the page fits the screen, and scrolls it to its start.
  void FitPage();
  void PlaceMarks();
  void TogglePause();
  void Next();
  void Previous();

  TViewerLogic& logic_;
  ITimeSource& clock_;
  THtmlView* html_;
  QWidget* time_line_;
  QLabel* hint_;
  QLabel* pause_mark_;
  std::unique_ptr<TPartyShow> show_;
  TShowFit fit_;
  int64_t started_ = 0;
  bool shown_ = false;
};

}  // namespace pestrel
