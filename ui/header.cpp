#include "ui/header.h"

#include <QBitmap>
#include <QLabel>
#include <QPixmap>

#include "qt/desktop.h"
#include "qt/shadow_label.h"

namespace pestrel {

THeaderParts BuildHeader(QWidget* parent, int height, const QString& logo, bool white_transparent,
                         const QString& subtitle) {
  THeaderParts parts{};
  parts.Panel = new QWidget(parent);
  parts.Panel->setObjectName(QStringLiteral("HeaderPanel"));
  parts.Panel->setFixedHeight(height);

  parts.Logo = new QLabel(parts.Panel);
  parts.Logo->setObjectName(QStringLiteral("Logo"));
  parts.Logo->setGeometry(0, 0, 41, height);
  parts.Logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Drawn at the screen's density, so the logo stays sharp on a scaled screen.
  QPixmap picture = ArtPixmap(logo, parts.Panel->devicePixelRatioF());
  if (!picture.isNull() && white_transparent) {
    picture.setMask(picture.createMaskFromColor(Qt::white));
  }
  parts.Logo->setPixmap(picture);
  parts.Logo->setAccessibleName(QStringLiteral("Пестрел"));

  parts.Title = new TShadowLabel(QStringLiteral("Пестрел"), parts.Panel);
  parts.Title->setObjectName(QStringLiteral("TitleLabel"));
  QFont title_font = parts.Panel->font();
  title_font.setPixelSize(28);
  title_font.setBold(true);
  title_font.setItalic(true);
  // The word never changes: when the face found for the font holds it, no other is merged in.
  parts.Title->setFont(SingleFaceFont(title_font, parts.Title->text()));
  parts.Title->SetTextColor(QColor(255, 255, 0));
  parts.Title->SetShadow(QColor(136, 136, 0), 2);
  parts.Title->SetOutline(QColor::fromRgb(kTitleOutline));
  parts.Title->setAccessibleName(parts.Title->text());
  parts.Title->move(42, 0);
  parts.Title->resize(parts.Title->sizeHint());

  parts.Subtitle = new QLabel(subtitle, parts.Panel);
  parts.Subtitle->move(42, 36);
  parts.Subtitle->adjustSize();
  return parts;
}

}  // namespace pestrel
