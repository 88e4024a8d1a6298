// Draws the program's pictures at build time: the two 40x55 logos of the windows' headers,
// each also at twice the size for dense screens, as raw pixels (raw_picture.h), and the
// desktop icon, as PNG at each size of
// the icon theme and as SVG from the same shapes. Shapes only, so no font or display is
// needed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <vector>

#include "qt/art/raw_picture.h"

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

// One drawing, kept as shapes so that it can be painted into a picture of any size and
// written out as SVG alike.
struct TShape {
  QPainterPath Path;
  QPen Pen = Qt::NoPen;
  QBrush Brush = Qt::NoBrush;
};
using TDrawing = std::vector<TShape>;

TShape Stroke(const QPainterPath& path, const QColor& colour, double width) {
  return {path, QPen(colour, width), Qt::NoBrush};
}

QPainterPath Line(QPointF from, QPointF to) {
  QPainterPath path;
  path.moveTo(from);
  path.lineTo(to);
  return path;
}

// An open book with lines of text and a red star over it, drawn in a box of 40 x 55 units.
TDrawing Motif(bool dark) {
  TDrawing drawing;
  drawing.push_back(
      {Star(QPointF(20, 13), 10, 4.2), QPen(QColor(120, 0, 0), 0.8), QColor(220, 30, 30)});
  // Book: two pages meeting at the spine.
  const QColor page = dark ? QColor(250, 246, 225) : QColor(255, 250, 214);
  const QColor edge = dark ? QColor(255, 220, 0) : QColor(40, 60, 120);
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
  drawing.push_back({left, QPen(edge, 1.2), page});
  drawing.push_back({right, QPen(edge, 1.2), page});
  // Lines of text in several colours: the collection is a motley one.
  const QColor inks[] = {QColor(200, 40, 40), QColor(40, 120, 40), QColor(40, 70, 170),
                         QColor(180, 120, 0)};
  for (int row = 0; row < 4; ++row) {
    const double y = 34 + row * 3.6;
    drawing.push_back(Stroke(Line(QPointF(6, y), QPointF(17, y + 0.8)), inks[row], 1.2));
    drawing.push_back(Stroke(Line(QPointF(23, y + 0.8), QPointF(34, y)), inks[row], 1.2));
  }
  return drawing;
}

QLinearGradient Sky(double height) {
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(20, 40, 110));
  sky.setColorAt(1, QColor(60, 110, 190));
  return sky;
}

constexpr double kIconUnits = 64;

// The desktop icon in a box of 64 x 64 units: the night logo's motif on a rounded tile.
TDrawing IconDrawing() {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  TDrawing drawing = {{tile, Qt::NoPen, Sky(kIconUnits)}};
  const QTransform centred = QTransform::fromTranslate(12, 4.5);
  for (TShape shape : Motif(true)) {
    shape.Path = centred.map(shape.Path);
    drawing.push_back(shape);
  }
  return drawing;
}

// The same icon for 16 x 16 pixels, drawn on the pixel grid: scaled down, the large drawing's
// thin lines and curves blur into a smudge. A bigger star without its outline, and a book of
// straight one-pixel edges with two lines of text.
TDrawing SmallIconDrawing() {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  TDrawing drawing = {{tile, Qt::NoPen, Sky(16)}};
  drawing.push_back({Star(QPointF(8, 4.4), 3.7, 1.6), Qt::NoPen, QColor(230, 30, 30)});
  const QPen edge(QColor(255, 220, 0), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  for (const double left : {2.5, 8.5}) {
    QPainterPath page;
    page.addRect(QRectF(left, 8.5, 5, 6));
    drawing.push_back({page, edge, QColor(250, 246, 225)});
  }
  const QColor inks[] = {QColor(200, 40, 40), QColor(40, 70, 170)};
  for (int row = 0; row < 2; ++row) {
    const double y = 10.5 + row * 2;
    drawing.push_back(Stroke(Line(QPointF(3.5, y), QPointF(6.5, y)), inks[row], 1));
    drawing.push_back(Stroke(Line(QPointF(9.5, y), QPointF(12.5, y)), inks[row], 1));
  }
  return drawing;
}

void Paint(QPainter& painter, const TDrawing& drawing) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const TShape& shape : drawing) {
    painter.setPen(shape.Pen);
    painter.setBrush(shape.Brush);
    painter.drawPath(shape.Path);
  }
}

// `scale` device pixels for each pixel of the 40 x 55 logo: 2 for screens of twice the density.
QImage Logo(bool dark, int scale) {
  QImage image(40 * scale, 55 * scale, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(scale, scale);
  if (dark) painter.fillRect(QRectF(0, 0, 40, 55), Sky(55));
  Paint(painter, Motif(dark));
  return image;
}

QImage Icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const bool small = size < 24;
  const double units = small ? 16 : kIconUnits;
  painter.scale(size / units, size / units);
  Paint(painter, small ? SmallIconDrawing() : IconDrawing());
  return image;
}

// SVG output. Numbers are written with at most three decimals so the file is the same on
// every build.
QString Number(double value) {
  QString text = QString::number(value, 'f', 3);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString Point(QPointF point) {
  return Number(point.x()) + ' ' + Number(point.y());
}

QString PathData(const QPainterPath& path) {
  QStringList parts;
  QPointF subpath_start;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    // A subpath that ends where it began is a closed one: the painter joins its ends, and
    // so does "Z", which also draws the closing line.
    const int end = element.isCurveTo() ? i + 2 : i;
    const bool last = end + 1 == path.elementCount() || path.elementAt(end + 1).isMoveTo();
    const bool closes =
        last && !element.isMoveTo() && QPointF(path.elementAt(end)) == subpath_start;
    if (element.isMoveTo()) {
      subpath_start = element;
      parts << QStringLiteral("M") + Point(element);
    } else if (element.isLineTo()) {
      if (!closes) parts << QStringLiteral("L") + Point(element);
    } else if (element.isCurveTo()) {
      parts << QStringLiteral("C") + Point(element) + ' ' + Point(path.elementAt(i + 1)) + ' ' +
                   Point(path.elementAt(i + 2));
      i += 2;
    }
    if (closes) parts << QStringLiteral("Z");
  }
  return parts.join(' ');
}

QString Colour(const QColor& colour) {
  return colour.name(QColor::HexRgb);
}

QString PenAttributes(const QPen& pen) {
  if (pen.style() == Qt::NoPen) return QStringLiteral(" stroke=\"none\"");
  QString cap = QStringLiteral("square");
  if (pen.capStyle() == Qt::FlatCap) cap = QStringLiteral("butt");
  if (pen.capStyle() == Qt::RoundCap) cap = QStringLiteral("round");
  QString join = QStringLiteral("bevel");
  if (pen.joinStyle() == Qt::RoundJoin) join = QStringLiteral("round");
  if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) {
    join = QStringLiteral("miter\" stroke-miterlimit=\"") + Number(pen.miterLimit());
  }
  return QStringLiteral(
             " stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"%3\" "
             "stroke-linejoin=\"%4\"")
      .arg(Colour(pen.color()), Number(pen.widthF()), cap, join);
}

QByteArray Svg(const TDrawing& drawing, double units) {
  QString defs;
  QString shapes;
  int gradients = 0;
  for (const TShape& shape : drawing) {
    QString fill = QStringLiteral("none");
    if (shape.Brush.style() == Qt::SolidPattern) {
      fill = Colour(shape.Brush.color());
    } else if (shape.Brush.style() == Qt::LinearGradientPattern) {
      const auto* gradient = static_cast<const QLinearGradient*>(shape.Brush.gradient());
      const QString id = QStringLiteral("gradient%1").arg(++gradients);
      defs += QStringLiteral(
                  "    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                  "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                  .arg(id, Number(gradient->start().x()), Number(gradient->start().y()),
                       Number(gradient->finalStop().x()), Number(gradient->finalStop().y()));
      for (const QGradientStop& stop : gradient->stops()) {
        defs += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"/>\n")
                    .arg(Number(stop.first), Colour(stop.second));
      }
      defs += QStringLiteral("    </linearGradient>\n");
      fill = QStringLiteral("url(#%1)").arg(id);
    }
    const QString rule = shape.Path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd")
                                                                  : QStringLiteral("nonzero");
    shapes += QStringLiteral("  <path d=\"%1\" fill=\"%2\" fill-rule=\"%3\"%4/>\n")
                  .arg(PathData(shape.Path), fill, rule, PenAttributes(shape.Pen));
  }
  const QString size = Number(units);
  QString svg = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1\" "
                    "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                    .arg(size);
  if (!defs.isEmpty()) svg += QStringLiteral("  <defs>\n") + defs + QStringLiteral("  </defs>\n");
  svg += shapes + QStringLiteral("</svg>\n");
  return svg.toUtf8();
}

bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool Save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  return image.save(path);
}

}  // namespace

// The sizes of the desktop icon in the hicolor theme, besides the scalable one.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_art OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  bool ok = true;
  for (const int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    for (const bool dark : {true, false}) {
      const QString name = dark ? QStringLiteral("form1_logo") : QStringLiteral("form2_logo");
      ok = ok && Write(folder.filePath(name + suffix + QStringLiteral(".rgba")),
                       pestrel::EncodeRawPicture(Logo(dark, scale)));
    }
  }
  // The icon theme's tree, as it is installed: each size drawn at that size.
  const QString theme = folder.filePath(QStringLiteral("icons/hicolor"));
  for (const int size : kIconSizes) {
    ok = ok && Save(Icon(size), QStringLiteral("%1/%2x%2/apps/pestrel.png").arg(theme).arg(size));
  }
  ok = ok &&
       Write(theme + QStringLiteral("/scalable/apps/pestrel.svg"), Svg(IconDrawing(), kIconUnits));
  return ok ? 0 : 1;
}
