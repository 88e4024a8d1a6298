#include "ui/context.h"

#include <QApplication>
#include <QFont>
#include <QRegularExpression>

#include "qt/form.h"

namespace pestrel {

QString DefaultUpdateHost() {
  // A mirror, or a test server, named at run time; only a plain host[:port] is taken.
  static const QRegularExpression host_and_port(
      QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})|\\[[0-9A-Fa-f:.]{2,45}\\])"
                     "(?::[0-9]{1,5})?$"));
  const QString chosen = qEnvironmentVariable("PESTREL_UPDATE_HOST").trimmed();
  if (!chosen.isEmpty() && host_and_port.match(chosen).hasMatch()) return chosen;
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
