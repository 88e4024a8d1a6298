// A label drawn over a copy of itself in a shadow colour, offset down and right.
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
  int depth_ = 0;
};

}  // namespace pestrel
