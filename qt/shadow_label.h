// A label drawn over a copy of itself in a shadow colour, offset down and right, and
// optionally ringed by a thin outline that keeps light letters legible on a light ground.
#pragma once

#include <QColor>
#include <QLabel>

namespace pestrel {

class TShadowLabel : public QLabel {
  Q_OBJECT

 public:
  TShadowLabel(const QString& text, QWidget* parent);

  void SetShadow(const QColor& color, int depth);
  void SetTextColor(const QColor& color);
  // A one-pixel ring round each letter; an invalid colour draws none (the default).
  void SetOutline(const QColor& color);
  QColor OutlineColor() const { return outline_; }
  QColor ShadowColor() const { return shadow_; }
  QColor TextColor() const { return text_; }
  int ShadowDepth() const { return depth_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor text_{Qt::black};
  QColor shadow_{Qt::gray};
  QColor outline_;
  int depth_ = 0;
};

}  // namespace pestrel
