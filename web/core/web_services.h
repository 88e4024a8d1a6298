// The core's services as the browser front-end provides them: each keeps what the core hands
// over until the page's script takes it, since the page, not the core, draws and stores.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html_viewer.h"
#include "platform/services.h"

namespace pestrel {

// The page area: the page completed last, passed through the same sanitizer as the desktop's
// page area, and the text size step. There is nothing to wait for between the steps of a
// page: the script draws the page once the core returns.
class TWebPage : public IHtmlViewer {
 public:
  void Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) override;
  void Pause() override {}

  const std::u16string& Page() const { return page_; }
  // Counts the pages completed, so the script draws only a new one.
  uint32_t Serial() const { return serial_; }
  // The text size step last set; the middle one until then.
  int32_t ZoomLevel() const { return control_.ZoomLevel < 0 ? 2 : control_.ZoomLevel; }

 private:
  // Takes the messages as the in-memory control does; only its page and size are kept.
  TMemoryHtmlViewer control_;
  std::u16string page_;
  uint32_t serial_ = 0;
};

// The settings as numbers by name; the script loads them from the browser's storage before
// the first base opens and stores them after each write the core ends.
class TWebSettingsStore : public ISettingsStore {
 public:
  bool KeyExists() override { return !values_.empty(); }
  bool ValueExists(std::string_view name) override;
  bool ReadDword(std::string_view name, uint32_t& value) override;
  bool CreateKey() override { return true; }
  bool WriteDword(std::string_view name, uint32_t value) override;
  void CloseKey() override { ++writes_; }

  void Set(const std::string& name, uint32_t value) { values_[name] = value; }
  const std::map<std::string, uint32_t, std::less<>>& Values() const { return values_; }
  // Counts the completed series of writes.
  uint32_t Writes() const { return writes_; }

 private:
  std::map<std::string, uint32_t, std::less<>> values_;
  uint32_t writes_ = 0;
};

// The text the core copies; the script puts it on the system clipboard within the user's
// gesture.
class TWebClipboard : public IClipboard {
 public:
  bool Open() override { return true; }
  void Empty() override { text_.reset(); }
  bool SetUnicodeText(std::u16string_view text) override;
  void Close() override {}
  std::optional<std::u16string> Take();

 private:
  std::optional<std::u16string> text_;
};

enum class TWebIcon { kError, kExclamation, kInformation };

struct TWebMessage {
  std::u16string Text;
  std::u16string Detail;
  TWebIcon Icon = TWebIcon::kInformation;
};

// Message boxes, shown by the script in the order the core raised them.
class TWebMessageBox : public IMessageBox {
 public:
  using IMessageBox::Show;
  void Show(std::u16string_view text, int32_t icon, std::u16string_view detail) override;
  std::vector<TWebMessage> Take();

 private:
  std::vector<TWebMessage> shown_;
};

// The search dialog is the page's own form: the word is typed before the command runs, and
// the core's question is answered with it (once), or as cancelled when none was given.
class TWebSearchPrompt : public ISearchPrompt {
 public:
  int32_t Run(std::u16string& word) override;
  void Answer(std::u16string word) { word_ = std::move(word); }

 private:
  std::optional<std::u16string> word_;
};

}  // namespace pestrel
