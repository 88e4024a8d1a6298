// The core's services as the browser front-end provides them: each keeps what the core hands
// over until the page's script takes it, since the page, not the core, draws and stores.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_view.h"
#include "platform/services.h"

namespace pestrel {

// The page area: the page completed last, passed through the same sanitizer as the desktop's
// page area, and the text size step. There is nothing to wait for between the steps of a
// page: the script draws the page once the core returns.
class TWebPage : public TBufferedPageView {
 public:
  TWebPage();
  void SetTextSize(int32_t step) override { zoom_level_ = step; }
  // The page offers its own copy command in the menu; the browser's context menu is there
  // all along.
  void EnableContextMenu() override {}
  // Only the desktop's update window fetches a page; the browser reader has none.
  void Navigate(std::u16string_view) override {}
  void Pause() override {}

  const std::u16string& Page() const { return page_; }
  // Counts the pages completed, so the script draws only a new one.
  uint32_t Serial() const { return serial_; }
  // The text size step last set; the middle one until then.
  int32_t ZoomLevel() const { return zoom_level_ < 0 ? 2 : zoom_level_; }

 protected:
  void ShowSource(std::u16string page) override;

 private:
  std::u16string page_;
  uint32_t serial_ = 0;
  int32_t zoom_level_ = -1;
};

// The settings as numbers by name; the script loads them from the browser's storage before
// the first base opens and stores them after each write the core makes.
class TWebSettingsStore : public ISettingsStore {
 public:
  std::optional<TStoredValue> Read(std::string_view name) override;
  bool Write(std::span<const TSettingsValue> values) override;

  void Set(const std::string& name, int32_t value) { values_[name] = value; }
  const std::map<std::string, int32_t, std::less<>>& Values() const { return values_; }
  // Counts the writes made.
  uint32_t Writes() const { return writes_; }

 private:
  std::map<std::string, int32_t, std::less<>> values_;
  uint32_t writes_ = 0;
};

// The text the core copies; the script puts it on the system clipboard within the user's
// gesture.
class TWebClipboard : public IClipboard {
 public:
  bool SetText(std::u16string_view text) override;
  std::optional<std::u16string> Take();

 private:
  std::optional<std::u16string> text_;
};

struct TWebMessage {
  std::u16string Text;
  std::u16string Detail;
  TMessageIcon Icon = TMessageIcon::Information;
};

// Message boxes, shown by the script in the order the core raised them.
class TWebMessageBox : public IMessageBox {
 public:
  using IMessageBox::Show;
  void Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) override;
  std::vector<TWebMessage> Take();

 private:
  std::vector<TWebMessage> shown_;
};

// The search dialog is the page's own form: the word is typed before the command runs, and
// the core's question is answered with it (once), or as cancelled when none was given.
class TWebSearchPrompt : public ISearchPrompt {
 public:
  std::optional<std::u16string> Run() override;
  void Answer(std::u16string word) { word_ = std::move(word); }

 private:
  std::optional<std::u16string> word_;
};

}  // namespace pestrel
