#include "qt/services_qt.h"

#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "qt/form.h"
#include "qt/strings.h"

namespace pestrel {

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ReportOutOfMemory();
  return false;
}

void TApplication::ReportOutOfMemory() {
  // The message box runs an event loop of its own; running out again inside it ends the
  // loops without a second box.
  if (!reporting_ && out_of_memory_) {
    reporting_ = true;
    try {
      out_of_memory_();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    reporting_ = false;
  }
  // Ends the nested loops of modal windows too; the program then winds down as after
  // its last window.
  QCoreApplication::exit(1);
}

void TQtMessageBox::Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) {
  QMessageBox::Icon kind = QMessageBox::NoIcon;
  switch (icon) {
    case TMessageIcon::Error:
      kind = QMessageBox::Critical;
      break;
    case TMessageIcon::Exclamation:
      kind = QMessageBox::Warning;
      break;
    case TMessageIcon::Information:
      kind = QMessageBox::Information;
      break;
  }
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = ApplicationWindow();
  // Before any window is shown the box stands on its own in the middle of the screen.
  if (owner && !owner->isVisible()) owner = nullptr;
  QMessageBox box(kind, QStringLiteral("pestrel"), QString(), QMessageBox::Ok, owner);
  box.setObjectName(QStringLiteral("PestrelMessageBox"));
  // Both lines name files, paths and bases' names as they come: plain text, never markup
  // (Qt would guess rich text from a "<" and draw pictures, tables and links from it).
  box.setTextFormat(Qt::PlainText);
  box.setText(ShownText(ToQString(text)));
  // A box over a window in night mode is as dark as that window.
  if (owner && HasNightLook(owner->window())) ApplyNightLook(box, true);
  if (!detail.empty()) {
    // Qt makes this label on the first informative text and leaves its format to its guess:
    // made with a blank, it is plain before the text itself arrives.
    box.setInformativeText(QStringLiteral(" "));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      label->setTextFormat(Qt::PlainText);
      label->setOpenExternalLinks(false);
    }
    box.setInformativeText(ShownText(ToQString(detail)));
  }
  box.exec();
}

bool TQtClipboard::SetText(std::u16string_view text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  if (text.empty()) {
    clipboard->clear();
  } else {
    clipboard->setText(ToQString(text));
  }
  return true;
}

TQtSettingsStore::TQtSettingsStore() : path_(DefaultPath()) {}
TQtSettingsStore::TQtSettingsStore(QString path) : path_(std::move(path)) {}
TQtSettingsStore::~TQtSettingsStore() = default;

QString TQtSettingsStore::DefaultPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rule: only an absolute path counts.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
  return base + QStringLiteral("/Pestrel/pestrel.conf");
}

std::optional<int32_t> TQtSettingsStore::ParseNumber(const QString& text) {
  const QString digits = text.startsWith('-') ? text.mid(1) : text;
  if (digits.isEmpty() || digits.size() > 10) return std::nullopt;
  for (QChar ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok || number < -2147483648LL || number > 4294967295LL) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(number));
}

bool TQtSettingsStore::TooLarge(qint64 size) {
  if (size <= kSettingsMaxBytes) return false;
  if (!warned_) {
    warned_ = true;
    std::fprintf(stderr,
                 "pestrel: файл настроек %s больше %lld байт (%lld); он не прочитан, и настройки "
                 "в него не записываются\n",
                 QFile::encodeName(path_).constData(), static_cast<long long>(kSettingsMaxBytes),
                 static_cast<long long>(size));
  }
  return true;
}

const TQtSettingsStore::TParsed& TQtSettingsStore::Parsed() {
  struct stat status {};
  const bool exists =
      ::stat(QFile::encodeName(path_).constData(), &status) == 0 && S_ISREG(status.st_mode);
  const qint64 modified_ns =
      static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  if (parsed_.Known && parsed_.Exists == exists &&
      (!exists || (parsed_.Device == status.st_dev && parsed_.Inode == status.st_ino &&
                   parsed_.Size == status.st_size && parsed_.ModifiedNs == modified_ns))) {
    return parsed_;
  }
  parsed_ = TParsed{};
  parsed_.Known = true;
  if (!exists) return parsed_;
  parsed_.Device = status.st_dev;
  parsed_.Inode = status.st_ino;
  parsed_.Size = status.st_size;
  parsed_.ModifiedNs = modified_ns;
  if (TooLarge(status.st_size)) return parsed_;
  parsed_.Exists = true;
  // One pass over the file for every value in it; each read afterwards is a lookup.
  const QSettings settings(path_, QSettings::IniFormat);
  for (const QString& key : settings.allKeys()) parsed_.Values.insert(key, settings.value(key));
  return parsed_;
}

std::optional<TStoredValue> TQtSettingsStore::Read(std::string_view name) {
  const TParsed& parsed = Parsed();
  if (!parsed.Exists) return std::nullopt;
  const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  const auto found = parsed.Values.constFind(key);
  if (found == parsed.Values.constEnd()) return std::nullopt;
  const QVariant& stored = *found;
  // A list (a text with commas) is never a number.
  if (!stored.isValid() || stored.typeId() != QMetaType::QString) return TStoredValue{};
  return TStoredValue{ParseNumber(stored.toString())};
}

bool TQtSettingsStore::Write(std::span<const TSettingsValue> values) {
  const QFileInfo file(path_);
  if (file.exists()) {
    if (!file.isFile() || !file.isWritable() || TooLarge(file.size())) return false;
  } else {
    // Nothing is created here: the file appears only with its values, in the one atomic
    // write below, so a save that fails leaves no empty file behind.
    if (!QDir().mkpath(file.absolutePath())) return false;
    if (!QFileInfo(file.absolutePath()).isWritable()) return false;
  }
  QSettings settings(path_, QSettings::IniFormat);
  for (const TSettingsValue& value : values) {
    // As unsigned 32-bit numbers, the way the file has always held them (-1 is 4294967295).
    settings.setValue(
        QString::fromLatin1(value.Name.data(), static_cast<qsizetype>(value.Name.size())),
        QString::number(static_cast<uint32_t>(value.Number)));
  }
  // One atomic rewrite of the file for all the values.
  settings.sync();
  parsed_.Known = false;
  return settings.status() == QSettings::NoError;
}

void ShowWaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowArrowCursor() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

int PlatformType() {
  static const int remembered = 0;
  return remembered;
}

}  // namespace pestrel
