#include "qt/desktop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QResource>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qt/art/raw_picture.h"

#if defined(PESTREL_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define PESTREL_ASK_X11 1
#endif

namespace pestrel {

namespace {

std::optional<bool> window_manager_override;

#ifdef PESTREL_ASK_X11
// The window named by `window`'s _NET_SUPPORTING_WM_CHECK; none when it has no such value or
// does not exist. Errors come back here rather than to Qt's event queue.
xcb_window_t SupportingWindow(xcb_connection_t* connection, xcb_atom_t check, xcb_window_t window) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error);
  std::free(error);
  xcb_window_t named = XCB_WINDOW_NONE;
  if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
      xcb_get_property_value_length(reply) == sizeof(xcb_window_t)) {
    std::memcpy(&named, xcb_get_property_value(reply), sizeof(named));
  }
  std::free(reply);
  return named;
}

bool X11WindowManagerRuns() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_generic_error_t* error = nullptr;
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof(kName) - 1, kName), &error);
  std::free(error);
  const xcb_atom_t check = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(atom);
  if (check == XCB_ATOM_NONE) return false;
  for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem;
       xcb_screen_next(&roots)) {
    const xcb_window_t named = SupportingWindow(connection, check, roots.data->root);
    // A manager that has ended leaves its old window's number on the root; only a running
    // one's window names itself.
    if (named != XCB_WINDOW_NONE && SupportingWindow(connection, check, named) == named) {
      return true;
    }
  }
  return false;
}
#endif

// The sizes of the icon in the resources, drawn one by one for each.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

class TIconAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Queued behind the rest of this paint.
      QTimer::singleShot(0, qApp, [] { QGuiApplication::setWindowIcon(ProgramIcon()); });
      deleteLater();
    }
    return false;
  }
};

}  // namespace

bool WindowManagerDecorates() {
  if (window_manager_override) return *window_manager_override;
  const QString platform = QGuiApplication::platformName();
#ifdef PESTREL_ASK_X11
  if (platform == QLatin1String("xcb")) return X11WindowManagerRuns();
#endif
  // On Wayland Qt draws the frame itself unless told not to (as phone shells do).
  if (platform.startsWith(QLatin1String("wayland"))) {
    return qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION");
  }
  return platform == QLatin1String("windows") || platform == QLatin1String("cocoa");
}

void OverrideWindowManager(std::optional<bool> decorates) {
  window_manager_override = decorates;
}

bool InstallQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

QPixmap ArtPixmap(const QString& name, qreal ratio) {
  const QString key = QStringLiteral("pestrel-art:%1@%2").arg(name).arg(ratio);
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  auto load = [&picture](const QString& path) {
    picture = QPixmap::fromImage(DecodeRawPicture(QResource(path).uncompressedData()));
    return !picture.isNull();
  };
  const bool doubled = ratio > 1.0 && load(name + QStringLiteral("@2x"));
  if (!doubled && !load(name)) return {};
  if (doubled) {
    // The double-size picture stands for 2 device pixels per pixel; other ratios get it
    // scaled smoothly to their own size.
    if (ratio != 2.0) {
      const QSize logical = picture.size() / 2;
      const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                         static_cast<int>(std::ceil(logical.height() * ratio)));
      picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    picture.setDevicePixelRatio(ratio);
  }
  QPixmapCache::insert(key, picture);
  return picture;
}

QFont SingleFaceFont(const QFont& font, QStringView text) {
  QFont single = font;
  single.setStyleStrategy(QFont::NoFontMerging);
  const QFontMetrics metrics(single);
  for (const QChar c : text) {
    if (!metrics.inFont(c)) return font;
  }
  return single;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : kIconSizes) {
    icon.addFile(QStringLiteral(":/pestrel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void SetProgramIconAfterFirstPaint(QWidget& window) {
  window.installEventFilter(new TIconAfterFirstPaint(&window));
}

}  // namespace pestrel
