// The header strip of the main and About windows: logo, shadowed title, one line under it.
#pragma once

#include <QColor>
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

// The dark ring round the title's letters: the yellow is kept, and the ring stands out from
// the panel's grey as text must (qt/accessible.h).
inline constexpr QRgb kTitleOutline = 0xff404000;

// A panel of `height` pixels: the picture `logo` in a 41-pixel column at the left, the
// title "Пестрел" at (42, 0) in yellow bold italic 28-pixel letters over a 2-pixel shadow,
// ringed by kTitleOutline, and `subtitle` at (42, 36). The logo and the title are both
// named "Пестрел" for assistive technology.
THeaderParts BuildHeader(QWidget* parent, int height, const QString& logo, bool white_transparent,
                         const QString& subtitle);

}  // namespace pestrel
