// The platform services the core reaches: settings store, clipboard, message box, the
// search dialog's answer, the program's own path and the tick count. Each has an
// in-memory variant (platform/memory.h) for tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pestrel {

// A per-user key of 32-bit values with the registry's semantics.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  virtual bool KeyExists() = 0;
  virtual bool ValueExists(std::string_view name) = 0;
  // False when the value is missing, not a 32-bit number, or unreadable.
  virtual bool ReadDword(std::string_view name, uint32_t& value) = 0;
  // Creates the key or opens it; false when that fails (nothing is written then).
  virtual bool CreateKey() = 0;
  virtual bool WriteDword(std::string_view name, uint32_t value) = 0;
  // Ends a series of writes; the values are on disk afterwards.
  virtual void CloseKey() = 0;
};

// The system clipboard, used the way the handheld's was: open, empty, set, close.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual bool Open() = 0;
  virtual void Empty() = 0;
  virtual bool SetUnicodeText(std::u16string_view text) = 0;
  virtual void Close() = 0;
};

inline constexpr int32_t kIconError = 16;  // MB_ICONHAND
inline constexpr int32_t kIconExclamation = 0x30;
inline constexpr int32_t kIconInformation = 0x40;  // MB_ICONASTERISK

// Modal message boxes owned by the application window, titled "pestrel", with OK. The
// detail, when not empty, is a second, smaller line under the text (why a base failed).
class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  void Show(std::u16string_view text, int32_t icon) { Show(text, icon, {}); }
  virtual void Show(std::u16string_view text, int32_t icon, std::u16string_view detail) = 0;
};

// The search dialog: runs modally, returns its modal result (1 find, 2 cancel, -1 closed)
// and, for 1, the typed word.
class ISearchPrompt {
 public:
  virtual ~ISearchPrompt() = default;
  virtual int32_t Run(std::u16string& word) = 0;
};

// The full path of the running executable, symlinks resolved.
std::string OwnExecutablePath();
// Milliseconds of the monotonic clock, low 32 bits.
uint32_t TickCount();
// Milliseconds of the monotonic clock, whole.
int64_t MonotonicMs();
// Whether work can run on a thread of its own; false in a build without threads, where a
// thread asked for would never start.
bool ThreadsAvailable();

// A clock for what runs by time (the show's pages): the system's, or one a test moves.
class ITimeSource {
 public:
  virtual ~ITimeSource() = default;
  virtual int64_t NowMs() = 0;
};

class TMonotonicClock : public ITimeSource {
 public:
  int64_t NowMs() override { return MonotonicMs(); }
};

}  // namespace pestrel
