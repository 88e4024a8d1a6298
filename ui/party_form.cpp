#include "ui/party_form.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "qt/accessible.h"
#include "qt/html_view.h"
#include "qt/strings.h"
#include "ui/context.h"
#include "ui/keys.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

constexpr int kTimeLineHeight = 4;
// Room between the marks and the screen's edges.
constexpr int kMarkMargin = 12;

QLabel* MakeMark(QWidget* parent, const QString& name, const QString& text) {
  auto* mark = new QLabel(text, parent);
  mark->setObjectName(name);
  // Light on a veil of dark, readable over a day page and a night page alike.
  mark->setStyleSheet(
      QStringLiteral("background:rgba(0,0,0,170);color:white;padding:4px 12px;border-radius:6px;"));
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  return mark;
}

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
  // A page that does not fit scrolls by itself: a scroll bar would only take width.
  html_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ClientLayout()->addWidget(html_, 1);
  ClientLayout()->addWidget(time_line_);
  // The show is the page alone: no soft keys.
  SoftKeys()->hide();
  hint_ = MakeMark(this, QStringLiteral("PartyHint"), ToQString(kPartyHintText));
  pause_mark_ = MakeMark(this, QStringLiteral("PauseMark"), ToQString(kPartyPausedText));
  QFont hint_font = hint_->font();
  hint_font.setPixelSize(16);
  hint_->setFont(hint_font);
  QFont large = pause_mark_->font();
  large.setPixelSize(28);
  large.setBold(true);
  pause_mark_->setFont(large);
  pause_mark_->hide();

  TWindowKeys& keys = *Keys();
  keys.Watch(html_);
  BindKeyRow(keys, TKeyCommand::ShowPause, [this] { TogglePause(); });
  BindKeyRow(keys, TKeyCommand::ShowNext, [this] { Next(); });
  BindKeyRow(keys, TKeyCommand::ShowPrevious, [this] { Previous(); });

  started_ = clock_.NowMs();
  show_ = std::make_unique<TPartyShow>(logic_, started_);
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
  shown_ = true;
  FitPage();
  PlaceMarks();
}

void TPartyForm::resizeEvent(QResizeEvent* event) {
  TForm::resizeEvent(event);
  PlaceMarks();
  if (shown_) FitPage();
}

void TPartyForm::PlaceMarks() {
  for (QLabel* mark : {hint_, pause_mark_}) mark->adjustSize();
  const QRect page = html_->geometry().translated(Client()->pos());
  hint_->move(page.center().x() - hint_->width() / 2,
              page.bottom() - hint_->height() - kMarkMargin);
  pause_mark_->move(page.right() - pause_mark_->width() - kMarkMargin, page.top() + kMarkMargin);
  hint_->raise();
  pause_mark_->raise();
}

void TPartyForm::FitPage() {
  if (layout()) layout()->activate();
  const QScreen* where = screen();
  const int width = where ? where->geometry().width() : this->width();
  const int largest = PartyPixelSize(html_->font(), width);
  const int smallest = kZoomPixelSizes[2];
  // A page longer than any screen holds at the smallest size is not measured at the others.
  const bool far_too_long = html_->document()->characterCount() > kLongPageChars;
  const std::vector<int> sizes =
      far_too_long ? std::vector<int>{smallest} : ShowSizeSteps(largest, smallest);
  const int room = html_->viewport()->height();
  fit_ = FitShowPage(
      sizes,
      [this](int size) {
        html_->SetPixelSize(size);
        return static_cast<int>(html_->document()->documentLayout()->documentSize().height());
      },
      room);
  if (html_->font().pixelSize() != fit_.PixelSize) html_->SetPixelSize(fit_.PixelSize);
  html_->verticalScrollBar()->setValue(0);
}

double TPartyForm::LeftFraction() const {
  const int64_t duration = show_->DurationMs();
  if (duration <= 0) return 0;
  return static_cast<double>(show_->LeftMs(clock_.NowMs())) / static_cast<double>(duration);
}

void TPartyForm::ShowPage() {
  logic_.ShowPageOn(*html_);
  if (shown_) FitPage();
  TellPlace(*html_, ToQString(logic_.SpokenPosition()));
  time_line_->update();
}

void TPartyForm::Tick() {
  const int64_t now = clock_.NowMs();
  if (show_->Tick(now)) ShowPage();
  if (hint_->isVisible() && now - started_ >= kPartyHintMs) hint_->hide();
  if (fit_.Scrolls) {
    QScrollBar* bar = html_->verticalScrollBar();
    bar->setValue(ShowScrollOffset(show_->UsedMs(now), show_->DurationMs(),
                                   bar->maximum() + bar->pageStep(), bar->pageStep()));
  }
  time_line_->update();
}

void TPartyForm::TogglePause() {
  show_->TogglePause(clock_.NowMs());
  pause_mark_->setVisible(show_->Paused());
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
