// What the desktop around the program's windows offers, and the program's pictures drawn for
// the screen they are shown on.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <optional>

class QCoreApplication;
class QWidget;

namespace pestrel {

// Whether a window manager puts a frame with a title bar around the program's windows. On X11
// that is one that announces itself on the root window (_NET_SUPPORTING_WM_CHECK, and its
// own window naming itself, so one that has ended does not count); on Wayland Qt draws the
// frame unless QT_WAYLAND_DISABLE_WINDOWDECORATION is set (as phone shells do); a bare X
// server and the offscreen platform have none. Asked anew each time:
// a window manager may start or end while the program runs.
bool WindowManagerDecorates();
// Tests stand in for the desktop with `decorates`; nullopt asks the real one again.
void OverrideWindowManager(std::optional<bool> decorates);

// Loads Qt's own Russian texts (stock buttons, context menus, file dialogs) from Qt's
// translations folder, whatever the user's locale: the program is Russian throughout.
// False when they are not installed; the stock texts then stay English.
bool InstallQtTranslations(QCoreApplication& app);

// The picture `name` of the resources (raw pixels, art/raw_picture.h) for a screen of `ratio`
// device pixels per pixel: on any screen above 1 its double-size variant ("name@2x"),
// smoothly scaled to the ratio, so the picture keeps its size in pixels of the window and
// stays sharp. Null when the resources hold no such picture.
QPixmap ArtPixmap(const QString& name, qreal ratio);

// `font` without merging in faces of other scripts, when the face found for it holds every
// character of `text`; otherwise `font` itself. What the window then shows is drawn from that
// face as before, and Qt does not search the font database again for each further script the
// text holds (a search for the Cyrillic script costs as much as the first one).
QFont SingleFaceFont(const QFont& font, QStringView text);

// The program's icon in every size it is drawn in.
QIcon ProgramIcon();
// Gives the program its icon once `window` has first painted: reading the pictures would
// otherwise delay the first paint.
void SetProgramIconAfterFirstPaint(QWidget& window);

}  // namespace pestrel
