// The show: the page full screen at a large size, stepping on by itself after each page's
// reading time, with a thin line that shows the time left.
#pragma once

#include <memory>

#include "platform/services.h"
#include "qt/form.h"
#include "viewer/party.h"

namespace pestrel {

class THtmlView;
class TViewerLogic;

// Characters a line of the show holds on a wide screen; the text never gets smaller than
// the largest step of the viewer.
inline constexpr int kPartyLineCharacters = 45;
// How often the show reads its clock: the time line moves smoothly at this rate.
inline constexpr int kPartyTickMs = 40;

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
  // Reads the clock: steps on when the page's time is up and moves the time line.
  void Tick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowPage();
  void TogglePause();
  void Next();
  void Previous();

  TViewerLogic& logic_;
  ITimeSource& clock_;
  THtmlView* html_;
  QWidget* time_line_;
  std::unique_ptr<TPartyShow> show_;
};

}  // namespace pestrel
