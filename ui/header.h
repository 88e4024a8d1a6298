// The header strip of the main and About windows: logo, shadowed title, one line under it.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace pestrel {

class TShadowLabel;

struct THeaderParts {
  QWidget* Panel;
  QLabel* Logo;
  TShadowLabel* Title;
  QLabel* Subtitle;
};

// A panel of `height` pixels: the picture `logo` in a 41-pixel column at the left, the
// title "Пестрел" at (42, 0) in yellow bold italic 28-pixel letters over a 2-pixel shadow,
// and `subtitle` at (42, 36).
THeaderParts BuildHeader(QWidget* parent, int height, const QString& logo, bool white_transparent,
                         const QString& subtitle);

}  // namespace pestrel
