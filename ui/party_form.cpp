#include "ui/party_form.h"

#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "qt/accessible.h"
#include "qt/html_view.h"
#include "qt/strings.h"
#include "ui/context.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

constexpr int kTimeLineHeight = 4;

// The thin line under the page: its coloured part is the time left.
class TTimeLine : public QWidget {
 public:
  TTimeLine(QWidget* parent, std::function<double()> left)
      : QWidget(parent), left_(std::move(left)) {
    setFixedHeight(kTimeLineHeight);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const int width = static_cast<int>(std::clamp(left_(), 0.0, 1.0) * this->width());
    painter.fillRect(QRect(0, 0, width, height()), palette().color(QPalette::Highlight));
  }

 private:
  std::function<double()> left_;
};

}  // namespace

int PartyPixelSize(const QFont& font, int width) {
  // Measured at a large size, where rounding matters least; widths grow with the size.
  constexpr int kMeasured = 100;
  QFont measured = font;
  measured.setPixelSize(kMeasured);
  const qreal per_character = QFontMetricsF(measured).averageCharWidth();
  const int largest = kZoomPixelSizes[std::size(kZoomPixelSizes) - 1];
  if (per_character <= 0) return largest;
  const auto fitting = static_cast<int>(width * kMeasured / (per_character * kPartyLineCharacters));
  return std::max(largest, fitting);
}

TPartyForm::TPartyForm(QWidget* parent, TViewerLogic& logic, ITimeSource& clock)
    : TForm(parent, QStringLiteral("Показ")), logic_(logic), clock_(clock) {
  setObjectName(QStringLiteral("PartyForm"));
  setFont(FormFont());
  html_ = CreateHtmlViewer(Client());
  html_->setObjectName(QStringLiteral("Html"));
  html_->setAccessibleName(QStringLiteral("Текст записи"));
  html_->setFrameShape(QFrame::NoFrame);
  // The show is for an audience: no focus frame on its page.
  html_->SetFocusFrame(false);
  time_line_ = new TTimeLine(Client(), [this] { return LeftFraction(); });
  time_line_->setObjectName(QStringLiteral("TimeLine"));
  ClientLayout()->addWidget(html_, 1);
  ClientLayout()->addWidget(time_line_);
  // The show is the page alone: no soft keys.
  SoftKeys()->hide();

  TWindowKeys& keys = *Keys();
  keys.Watch(html_);
  keys.Add({QKeySequence(Qt::Key_Space)}, [this] { TogglePause(); });
  keys.Add(
      {QKeySequence(Qt::Key_Right)}, [this] { Next(); }, /*repeat=*/true);
  keys.Add(
      {QKeySequence(Qt::Key_Left)}, [this] { Previous(); }, /*repeat=*/true);

  show_ = std::make_unique<TPartyShow>(logic_, clock_.NowMs());
  ShowPage();
  setWindowState(windowState() | Qt::WindowFullScreen);

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &TPartyForm::Tick);
  timer->start(kPartyTickMs);
  html_->setFocus();
}

TPartyForm::~TPartyForm() = default;

void TPartyForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  // Shown modally, a form gets its strip with "ok"; the show leaves by Escape alone.
  DoneStrip()->hide();
  const QScreen* where = screen();
  // Without a window manager the full screen state moves nothing: the show takes the screen
  // itself, and keeps the state (a new geometry clears it).
  if (where && geometry() != where->geometry()) {
    setGeometry(where->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
  }
  const int width = where ? where->geometry().width() : this->width();
  html_->SetPixelSize(PartyPixelSize(html_->font(), width));
}

double TPartyForm::LeftFraction() const {
  const int64_t duration = show_->DurationMs();
  if (duration <= 0) return 0;
  return static_cast<double>(show_->LeftMs(clock_.NowMs())) / static_cast<double>(duration);
}

void TPartyForm::ShowPage() {
  logic_.ShowPageOn(*html_);
  TellPlace(*html_, ToQString(logic_.SpokenPosition()));
  time_line_->update();
}

void TPartyForm::Tick() {
  if (show_->Tick(clock_.NowMs())) ShowPage();
  time_line_->update();
}

void TPartyForm::TogglePause() {
  show_->TogglePause(clock_.NowMs());
  time_line_->update();
}

void TPartyForm::Next() {
  show_->Next(clock_.NowMs());
  ShowPage();
}

void TPartyForm::Previous() {
  show_->Previous(clock_.NowMs());
  ShowPage();
}

}  // namespace pestrel
