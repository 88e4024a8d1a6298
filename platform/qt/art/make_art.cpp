// Draws the program's pictures at build time: the two 40x55 logos of the windows' headers
// and the desktop icon. Shapes only, so no font or display is needed.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

QPainterPath Star(QPointF centre, double outer, double inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double radius = (i % 2 == 0) ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF point(centre.x() + radius * std::cos(angle),
                        centre.y() + radius * std::sin(angle));
    if (i == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  path.closeSubpath();
  return path;
}

// An open book with lines of text and a red star over it, in a box of `size` units (the
// drawing is made for 40 x 55 and scaled).
void DrawMotif(QPainter& painter, bool dark) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Star.
  painter.setPen(QPen(QColor(120, 0, 0), 0.8));
  painter.setBrush(QColor(220, 30, 30));
  painter.drawPath(Star(QPointF(20, 13), 10, 4.2));
  // Book: two pages meeting at the spine.
  const QColor page = dark ? QColor(250, 246, 225) : QColor(255, 250, 214);
  const QColor edge = dark ? QColor(255, 220, 0) : QColor(40, 60, 120);
  painter.setPen(QPen(edge, 1.2));
  painter.setBrush(page);
  QPainterPath left;
  left.moveTo(20, 31);
  left.cubicTo(14, 27, 8, 27, 3, 29);
  left.lineTo(3, 49);
  left.cubicTo(8, 47, 14, 47, 20, 51);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(20, 31);
  right.cubicTo(26, 27, 32, 27, 37, 29);
  right.lineTo(37, 49);
  right.cubicTo(32, 47, 26, 47, 20, 51);
  right.closeSubpath();
  painter.drawPath(left);
  painter.drawPath(right);
  // Lines of text in several colours: the collection is a motley one.
  const QColor inks[] = {QColor(200, 40, 40), QColor(40, 120, 40), QColor(40, 70, 170),
                         QColor(180, 120, 0)};
  for (int row = 0; row < 4; ++row) {
    const double y = 34 + row * 3.6;
    painter.setPen(QPen(inks[row], 1.2));
    painter.drawLine(QPointF(6, y), QPointF(17, y + 0.8));
    painter.drawLine(QPointF(23, y + 0.8), QPointF(34, y));
  }
}

QImage Logo(bool dark) {
  QImage image(40, 55, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (dark) {
    QLinearGradient sky(0, 0, 0, 55);
    sky.setColorAt(0, QColor(20, 40, 110));
    sky.setColorAt(1, QColor(60, 110, 190));
    painter.fillRect(image.rect(), sky);
  }
  DrawMotif(painter, dark);
  return image;
}

QImage Icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = size / 64.0;
  painter.scale(scale, scale);
  QLinearGradient sky(0, 0, 0, 64);
  sky.setColorAt(0, QColor(20, 40, 110));
  sky.setColorAt(1, QColor(60, 110, 190));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sky);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  // The logo's 40 x 55 drawing, centred.
  painter.translate(12, 4.5);
  DrawMotif(painter, true);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_art OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  const bool ok = Logo(true).save(folder.filePath(QStringLiteral("form1_logo.png"))) &&
                  Logo(false).save(folder.filePath(QStringLiteral("form2_logo.png"))) &&
                  Icon(128).save(folder.filePath(QStringLiteral("pestrel.png")));
  return ok ? 0 : 1;
}
