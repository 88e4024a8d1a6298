// The services the core reaches besides the page view: the settings store, the clipboard,
// message boxes, the search prompt, a clock, and the program's own path. Each has an
// in-memory variant (platform/memory.h) for tests and tools; qt/ holds the reader's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/page_view.h"

namespace pestrel {

// One setting as it is written: its name and its number.
struct TSettingsValue {
  std::string_view Name;
  int32_t Number = 0;
};

// A setting as the store holds it: its number, or nothing when what is stored under its name
// is not a 32-bit number (written by hand or by another program).
struct TStoredValue {
  std::optional<int32_t> Number;
};

// The user's settings: a few named 32-bit numbers kept from one run to the next.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  // What is stored under `name`; nothing when no such value is stored (or nothing at all).
  virtual std::optional<TStoredValue> Read(std::string_view name) = 0;
  // Stores every one of `values` in a single write that takes place whole or not at all;
  // values stored under other names stay. False when nothing could be written.
  virtual bool Write(std::span<const TSettingsValue> values) = 0;
};

// The system clipboard, as plain text.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Puts `text` on the clipboard in place of what it held; an empty text leaves it empty.
  // False when the clipboard could not be changed: it then keeps what it held.
  virtual bool SetText(std::u16string_view text) = 0;
};

enum class TMessageIcon { Error, Exclamation, Information };

// Modal message boxes over the program's window, titled "pestrel", with one OK button. The
// detail, when not empty, is a second, smaller line under the text (why a base failed).
class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  void Show(std::u16string_view text, TMessageIcon icon) { Show(text, icon, {}); }
  virtual void Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) = 0;
};

// The search dialog: asks for the word to look for.
class ISearchPrompt {
 public:
  virtual ~ISearchPrompt() = default;
  // The word typed and confirmed; nothing when the reader cancelled or closed the dialog.
  virtual std::optional<std::u16string> Run() = 0;
};

// What a viewer talks through: a front-end hands it its own five.
struct TViewerServices {
  IPageView& View;
  IMessageBox& Messages;
  ISettingsStore& Store;
  ISearchPrompt& Prompt;
  IClipboard& Clipboard;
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
