#include "ui/context.h"

#include <QApplication>
#include <QFont>

#include "platform/qt/form.h"

namespace pestrel {

QString DefaultUpdateHost() {
  return QStringLiteral(PESTREL_UPDATE_HOST);
}

QWidget* OwnerForNewWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return ApplicationWindow();
}

QFont FormFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

}  // namespace pestrel
