// The platform services on Qt and Linux: the application object, message boxes, clipboard,
// settings store, cursors and the platform type.
#pragma once

#include <QApplication>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/services.h"

namespace pestrel {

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
  void Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) override;
};

// The system clipboard.
class TQtClipboard : public IClipboard {
 public:
  bool SetText(std::u16string_view text) override;
};

// The largest settings file read. The reader's own file holds a handful of short lines; a
// larger one is not its own work, and is neither read (its values count as not stored) nor
// written over (the user may want what is in it), with one line on stderr.
inline constexpr qint64 kSettingsMaxBytes = 1024 * 1024;

// The per-user settings in an INI file, each a decimal number. Nothing is stored while the
// file does not exist; a value whose text is not a whole number that fits in 32 bits is
// stored, but not as a number. The file is parsed once, and again only when it has changed.
class TQtSettingsStore : public ISettingsStore {
 public:
  // The default file: $XDG_CONFIG_HOME/Pestrel/pestrel.conf (~/.config when unset).
  TQtSettingsStore();
  explicit TQtSettingsStore(QString path);
  ~TQtSettingsStore() override;

  static QString DefaultPath();
  const QString& Path() const { return path_; }

  std::optional<TStoredValue> Read(std::string_view name) override;
  // Rewrites the file atomically (QSettings writes through a temporary file and a rename),
  // creating its folder when missing; a file that is not a writable regular file, or is
  // larger than kSettingsMaxBytes, is left alone.
  bool Write(std::span<const TSettingsValue> values) override;

  // The number a stored text stands for: decimal, optional "-", within -2^31..2^32-1 (a
  // number above 2^31-1 is read as its 32 bits, so 4294967295 is -1).
  static std::optional<int32_t> ParseNumber(const QString& text);

 private:
  // The file as last parsed: which file, of what size and time, and its values.
  struct TParsed {
    bool Known = false;
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    QHash<QString, QVariant> Values;
  };

  const TParsed& Parsed();
  // True (after one line on stderr, the first time) when the file is over the limit.
  bool TooLarge(qint64 size);

  QString path_;
  TParsed parsed_;
  bool warned_ = false;
};

// The wait cursor, with the events already waiting (no user input) processed so the screen
// is current before the work; and back to the arrow.
void ShowWaitCursor();
void ShowArrowCursor();

// The kind of device the program runs on: always 0, a desktop.
int PlatformType();

}  // namespace pestrel
