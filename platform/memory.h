// In-memory variants of the page view and the services, for tests, fuzz targets, benchmarks
// and the command-line tool: each records what was asked of it for the caller to read.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/page_view.h"
#include "platform/services.h"

namespace pestrel {

// Records every call and keeps the page whose source was completed last.
class TMemoryPageView : public TBufferedPageView {
 public:
  enum class TCall { Clear, AddText, EndOfSource, Pause, TextSize, ContextMenu, Navigate };
  struct TRecord {
    TCall Call;
    int32_t Number = 0;   // the step of TextSize
    std::u16string Text;  // the text of AddText, the address of Navigate
    friend bool operator==(const TRecord&, const TRecord&) = default;
  };

  void Clear() override;
  void AddText(std::u16string_view text) override;
  void EndOfSource() override;
  void SetTextSize(int32_t step) override;
  void EnableContextMenu() override;
  void Navigate(std::u16string_view address) override;
  // Recorded, then the 1 ms every view takes.
  void Pause() override;

  std::vector<TRecord> Log;
  std::u16string Page;     // the page shown after the last EndOfSource
  int32_t ZoomLevel = -1;  // -1 until SetTextSize
  int PagesShown = 0;
  bool ContextMenu = false;

 protected:
  void ShowSource(std::u16string page) override;
};

class TMemorySettingsStore : public ISettingsStore {
 public:
  // A value is a 32-bit number or, to stand for a value stored in another form, a text.
  using TValue = std::variant<uint32_t, std::string>;

  std::optional<TStoredValue> Read(std::string_view name) override;
  bool Write(std::span<const TSettingsValue> values) override;

  bool fail_write = false;
  std::map<std::string, TValue, std::less<>> values;
  std::vector<std::string> write_order;  // names in the order they were written
  int writes = 0;                        // whole writes made
};

// A clock that stands still until the test moves it.
class TManualClock : public ITimeSource {
 public:
  int64_t NowMs() override { return now; }
  int64_t now = 0;
};

class TMemoryClipboard : public IClipboard {
 public:
  bool SetText(std::u16string_view text) override;

  bool busy = false;                   // every SetText fails, the text stays
  std::optional<std::u16string> text;  // nothing when the clipboard is empty
  int sets = 0;                        // SetText calls, failed ones too
};

class TMemoryMessageBox : public IMessageBox {
 public:
  using IMessageBox::Show;
  void Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) override {
    shown.emplace_back(std::u16string(text), icon);
    details.emplace_back(detail);
  }
  std::vector<std::pair<std::u16string, TMessageIcon>> shown;
  std::vector<std::u16string> details;  // one per box, empty for a box without detail
};

// Answers each Run with the next scripted answer; nothing once the script is used up.
class TMemorySearchPrompt : public ISearchPrompt {
 public:
  std::optional<std::u16string> Run() override;
  // The next Run gives `word`, as if typed and confirmed.
  void Answer(std::u16string word) { script.emplace_back(std::move(word)); }
  // The next Run gives nothing, as if cancelled.
  void Cancel() { script.emplace_back(std::nullopt); }

  std::deque<std::optional<std::u16string>> script;
  int runs = 0;
};

// The five in-memory services together: a viewer without a window, as tests, fuzz targets,
// benchmarks and "psl show" drive it.
struct TMemoryServices {
  TMemoryPageView View;
  TMemoryMessageBox Messages;
  TMemorySettingsStore Store;
  TMemorySearchPrompt Prompt;
  TMemoryClipboard Clipboard;

  TViewerServices Services() { return Services(View); }
  // The same with another page view in place of the in-memory one (a benchmark's own).
  TViewerServices Services(IPageView& view) { return {view, Messages, Store, Prompt, Clipboard}; }
};

}  // namespace pestrel
