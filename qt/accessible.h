// What assistive technology needs beyond the widgets' own: readable colours, the place of a
// page told to a screen reader, and the current row of a list as the focused object.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace pestrel {

// Text must stand out this much from its background (WCAG 2 level AA, normal text).
inline constexpr double kMinTextContrast = 4.5;
// The selection of the day look when the desktop's own is too faint: white on a deep blue.
inline constexpr QRgb kDaySelection = 0xff1d4a86;

// WCAG 2 relative luminance of an opaque colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// WCAG 2 contrast ratio of two opaque colours, 1 to 21 whichever is lighter.
double ContrastRatio(const QColor& a, const QColor& b);

// The desktop's palette with a selection that can be read: where its selected text stands
// out less than kMinTextContrast, the selection becomes white on kDaySelection. The rest of
// the desktop's look stays.
QPalette ReadablePalette(const QPalette& desktop);

// Tells a screen reader where the reader is now: the page area's accessible description
// becomes `place` ("Тосты, 4 из 29"), and a change of it is sent as a description change,
// which a screen reader presents for the focused object.
void TellPlace(QWidget& page, const QString& place);

// Menu entries as assistive technology meets them, in place of Qt's own: the same, and a
// check entry reports that it can be checked also while it is not. Once per program, after
// the application object exists.
void InstallMenuEntryAccessibility();

// While `list` has the focus, its current row is the focused object for assistive
// technology, also when the focus has just come to the list.
void FocusCurrentRow(QAbstractItemView& list);

}  // namespace pestrel
