#include "qt/services_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QInputMethod>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>
#include <new>
#include <stdexcept>

#include "qt/form.h"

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

void TQtMessageBox::Show(std::u16string_view text, int32_t icon, std::u16string_view detail) {
  QMessageBox::Icon kind = QMessageBox::NoIcon;
  if (icon == kIconError) kind = QMessageBox::Critical;
  if (icon == kIconExclamation) kind = QMessageBox::Warning;
  if (icon == kIconInformation) kind = QMessageBox::Information;
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = ApplicationWindow();
  // Before any window is shown the box stands on its own in the middle of the screen.
  if (owner && !owner->isVisible()) owner = nullptr;
  QMessageBox box(kind, QStringLiteral("pestrel"), ToQString(text), QMessageBox::Ok, owner);
  box.setObjectName(QStringLiteral("PestrelMessageBox"));
  // A box over a window in night mode is as dark as that window.
  if (owner && HasNightLook(owner->window())) ApplyNightLook(box, true);
  if (!detail.empty()) box.setInformativeText(ToQString(detail));
  box.exec();
}

bool TQtClipboard::Open() {
  open_ = QGuiApplication::clipboard() != nullptr;
  return open_;
}

void TQtClipboard::Empty() {
  if (open_) QGuiApplication::clipboard()->clear();
}

bool TQtClipboard::SetUnicodeText(std::u16string_view text) {
  if (!open_) return false;
  QGuiApplication::clipboard()->setText(ToQString(text));
  return true;
}

void TQtClipboard::Close() {
  open_ = false;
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

bool TQtSettingsStore::ParseDword(const QString& text, uint32_t& value) {
  const QString digits = text.startsWith('-') ? text.mid(1) : text;
  if (digits.isEmpty() || digits.size() > 10) return false;
  for (QChar ch : digits) {
    if (ch < '0' || ch > '9') return false;
  }
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok || number < -2147483648LL || number > 4294967295LL) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool TQtSettingsStore::KeyExists() {
  // A key being written exists, as a created registry key does, before its file is there.
  return writer_ || QFileInfo(path_).isFile();
}

bool TQtSettingsStore::ValueExists(std::string_view name) {
  if (!KeyExists()) return false;
  QSettings settings(path_, QSettings::IniFormat);
  return settings.contains(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

bool TQtSettingsStore::ReadDword(std::string_view name, uint32_t& value) {
  if (!KeyExists()) return false;
  QSettings settings(path_, QSettings::IniFormat);
  const QVariant stored =
      settings.value(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  // A list (a text with commas) is never a number.
  if (!stored.isValid() || stored.typeId() != QMetaType::QString) return false;
  return ParseDword(stored.toString(), value);
}

bool TQtSettingsStore::CreateKey() {
  writer_.reset();
  const QFileInfo file(path_);
  if (file.exists()) {
    if (!file.isFile() || !file.isWritable()) return false;
  } else {
    // Nothing is created here: the file appears only with its values, in the one atomic
    // write of CloseKey, so a save that fails leaves no empty file behind.
    if (!QDir().mkpath(file.absolutePath())) return false;
    if (!QFileInfo(file.absolutePath()).isWritable()) return false;
  }
  writer_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  return true;
}

bool TQtSettingsStore::WriteDword(std::string_view name, uint32_t value) {
  if (!writer_) return false;
  writer_->setValue(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                    QString::number(value));
  return true;
}

void TQtSettingsStore::CloseKey() {
  // One atomic rewrite of the file for the whole series of writes.
  if (writer_) writer_->sync();
  writer_.reset();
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

namespace {

class TInputPanelFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) {
      QGuiApplication::inputMethod()->hide();
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void MakePocketPcWindow(QWidget& form) {
  form.installEventFilter(new TInputPanelFilter(&form));
}

}  // namespace pestrel
