// The logos as the build draws them and the windows read them: the pixels themselves, so
// that showing a logo runs no image decoder before the first paint (decoding the first PNG
// of a run costs about as much as painting the whole window's text). Layout: width and
// height as 16-bit little-endian numbers, then the rows of pixels, 4 bytes each: red,
// green, blue, alpha.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstring>

namespace pestrel {

inline QByteArray EncodeRawPicture(const QImage& picture) {
  const QImage pixels = picture.convertToFormat(QImage::Format_RGBA8888);
  QByteArray bytes(4, '\0');
  qToLittleEndian<quint16>(static_cast<quint16>(pixels.width()), bytes.data());
  qToLittleEndian<quint16>(static_cast<quint16>(pixels.height()), bytes.data() + 2);
  for (int y = 0; y < pixels.height(); ++y) {
    bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
  }
  return bytes;
}

// A null picture when the bytes are not one.
inline QImage DecodeRawPicture(const QByteArray& bytes) {
  if (bytes.size() < 4) return {};
  const int width = qFromLittleEndian<quint16>(bytes.constData());
  const int height = qFromLittleEndian<quint16>(bytes.constData() + 2);
  if (width == 0 || height == 0 || bytes.size() != 4 + qsizetype{width} * height * 4) return {};
  QImage picture(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    std::memcpy(picture.scanLine(y), bytes.constData() + 4 + qsizetype{y} * width * 4,
                static_cast<size_t>(width) * 4);
  }
  return picture;
}

}  // namespace pestrel
