/*
 * Places windows from rectangles kept in the settings store, converting between Qt rectangles and
 * TWindowRect. PlaceMainWindow restores the main window on the screen its kept rectangle lies on.
 * PlaceOverMainWindow centres other windows over the main window. RunModalInPlace places a window,
 * runs it modally, then keeps its place.
 */
#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "qt/form.h"

namespace pestrel {

namespace {

TWindowRect ToRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRect ToQRect(const TWindowRect& rect) {
  return QRect(rect.X, rect.Y, rect.Width, rect.Height);
}

QScreen* ScreenAt(const QPoint& point) {
  // screenAt gives null for a point on no current screen. The primary screen is the fallback, and
  // it may be null too, so callers still check.
  if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
  return QGuiApplication::primaryScreen();
}

void SetPlace(QWidget& form, const TWindowRect& rect) {
  form.resize(rect.Width, rect.Height);
  form.move(rect.X, rect.Y);
}

}  // namespace

void PlaceMainWindow(TForm& form, ISettingsStore& store) {
  const std::optional<TKeptWindow> kept = LoadWindowPlace(store, TWindowKind::Main);
  // With a kept entry that is not placed, its size is centred with the screen's free area as both
  // owner and bounds.
  if (!kept || !kept->Placed) {
    form.CenterOnScreen();
    if (kept) {
      const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
      if (!screen) return;
      const TWindowRect area = ToRect(screen->availableGeometry());
      SetPlace(form, CentreOver(kept->Rect.Width, kept->Rect.Height, area, area, kScreenMargin));
    }
    return;
  }
  // The screen is picked by the kept rectangle's centre, not its corner.
  const QScreen* screen = ScreenAt(ToQRect(kept->Rect).center());
  if (!screen) return;
  SetPlace(form, ClampToScreen(kept->Rect, ToRect(screen->availableGeometry()), kScreenMargin));
}

void PlaceOverMainWindow(TForm& form, TWindowKind kind, ISettingsStore& store) {
  const QWidget* main = ApplicationWindow();
  // With no main window, or when the form is the main window, it stays where it is.
  if (!main || main == &form) return;
  const QRect owner(main->pos(), main->size());
  const QScreen* screen = ScreenAt(owner.center());
  if (!screen) return;
  const TWindowRect area = ToRect(screen->availableGeometry());
  const std::optional<TKeptWindow> kept = LoadWindowPlace(store, kind);
  const QSize size = kept ? QSize(kept->Rect.Width, kept->Rect.Height)
                          : FittedFormSize(screen->availableGeometry());
  SetPlace(form, CentreOver(size.width(), size.height(), ToRect(owner), area, kScreenMargin));
}

void KeepPlace(const QWidget& form, TWindowKind kind, ISettingsStore& store) {
  // The place as move() takes it back; the size without the window manager's frame.
  SaveWindowPlace(store, kind, ToRect(QRect(form.pos(), form.size())));
}

int32_t RunModalInPlace(TForm& form, TWindowKind kind, ISettingsStore& store) {
  PlaceOverMainWindow(form, kind, store);
  const int32_t result = RunModal(form);
  // Kept after the modal run, so the size the user left it at is stored.
  KeepPlace(form, kind, store);
  return result;
}

}  // namespace pestrel
