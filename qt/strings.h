// Text across the boundary between the core (UTF-16 std::u16string) and Qt (QString), without
// loss either way.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace pestrel {

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

// The most of one text a label, a list row or a message box shows: a base's name, a path or
// a description of a megabyte took a message box 8 s to lay out, and no one reads it there.
inline constexpr qsizetype kShownTextMax = 4096;

// `text` as a widget shows it: whole up to kShownTextMax units, else its beginning and end
// (where a path has its file's name) around "…".
inline QString ShownText(const QString& text) {
  if (text.size() <= kShownTextMax) return text;
  const qsizetype half = (kShownTextMax - 1) / 2;
  return text.left(half) + QChar(0x2026) + text.right(half);
}

// A view of the string's own characters, valid while it lives unchanged.
inline std::u16string_view ToU16View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace pestrel
