// The platform services on Qt and Linux: message boxes, clipboard, settings store, cursors,
// the platform type, and the text conversions at the window boundary.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services.h"

class QSettings;
class QWidget;

namespace pestrel {

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

// The application object. Running out of memory inside any event handler (a
// std::bad_alloc, or a std::length_error from a size no allocation can meet) must not end
// the program through std::terminate: the handler given is called instead (the reader shows
// its load-failure message), and then every event loop ends with exit code 1, since nothing
// says the interrupted work left its state whole. Other exceptions are programming faults
// and keep Qt's default handling.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  void SetOutOfMemoryHandler(std::function<void()> handler) { out_of_memory_ = std::move(handler); }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void ReportOutOfMemory();

  std::function<void()> out_of_memory_;
  bool reporting_ = false;
};

// QMessageBox owned by the application window, titled "pestrel", with one OK button.
class TQtMessageBox : public IMessageBox {
 public:
  using IMessageBox::Show;
  void Show(std::u16string_view text, int32_t icon, std::u16string_view detail) override;
};

// The system clipboard. Qt needs no opening; the calls keep the handheld's sequence.
class TQtClipboard : public IClipboard {
 public:
  bool Open() override;
  void Empty() override;
  bool SetUnicodeText(std::u16string_view text) override;
  void Close() override;

 private:
  bool open_ = false;
};

// The per-user settings in an INI file. The key exists when the file exists; a value whose
// text is not a whole number that fits in 32 bits counts as a value of another type.
class TQtSettingsStore : public ISettingsStore {
 public:
  // The default file: $XDG_CONFIG_HOME/Pestrel/pestrel.conf (~/.config when unset).
  TQtSettingsStore();
  explicit TQtSettingsStore(QString path);
  ~TQtSettingsStore() override;

  static QString DefaultPath();
  const QString& Path() const { return path_; }

  bool KeyExists() override;
  bool ValueExists(std::string_view name) override;
  bool ReadDword(std::string_view name, uint32_t& value) override;
  bool CreateKey() override;
  bool WriteDword(std::string_view name, uint32_t value) override;
  void CloseKey() override;

  // The number a stored text stands for: decimal, optional "-", within -2^31..2^32-1.
  static bool ParseDword(const QString& text, uint32_t& value);

 private:
  QString path_;
  std::unique_ptr<QSettings> writer_;  // from CreateKey to CloseKey
};

// The wait cursor, with the events already waiting (no user input) processed so the screen
// is current before the work; and back to the arrow.
void ShowWaitCursor();
void ShowArrowCursor();

// 1 Pocket PC, 2 Smartphone, 0 anything else: always 0 on a desktop.
int PlatformType();
// The Pocket PC shell handling of a window: here only the input method is put away at the
// window's first activation.
void MakePocketPcWindow(QWidget& form);

}  // namespace pestrel
