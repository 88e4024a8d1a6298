#include "qt/shadow_label.h"

#include <QPainter>

namespace pestrel {

TShadowLabel::TShadowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TShadowLabel::SetShadow(const QColor& color, int depth) {
  shadow_ = color;
  depth_ = depth;
  updateGeometry();
  update();
}

void TShadowLabel::SetTextColor(const QColor& color) {
  text_ = color;
  update();
}

void TShadowLabel::SetOutline(const QColor& color) {
  outline_ = color;
  update();
}

QSize TShadowLabel::sizeHint() const {
  const QSize text_size = fontMetrics().size(Qt::TextSingleLine, text());
  return text_size + QSize(depth_, depth_);
}

void TShadowLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setFont(font());
  const QRect area = rect().adjusted(0, 0, -depth_, -depth_);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  if (depth_ > 0) {
    painter.setPen(shadow_);
    painter.drawText(area.translated(depth_, depth_), flags, text());
  }
  if (outline_.isValid()) {
    painter.setPen(outline_);
    for (const QPoint step : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0),
                              QPoint(1, 0), QPoint(-1, 1), QPoint(0, 1), QPoint(1, 1)}) {
      painter.drawText(area.translated(step), flags, text());
    }
  }
  painter.setPen(text_);
  painter.drawText(area, flags, text());
}

}  // namespace pestrel
