// In-memory variants of the platform services, for tests and for the command-line tool.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/services.h"

namespace pestrel {

class TMemorySettingsStore : public ISettingsStore {
 public:
  // A value is a 32-bit number or, to stand for values of another type, a text.
  using TValue = std::variant<uint32_t, std::string>;

  bool KeyExists() override { return key_exists; }
  bool ValueExists(std::string_view name) override;
  bool ReadDword(std::string_view name, uint32_t& value) override;
  bool CreateKey() override;
  bool WriteDword(std::string_view name, uint32_t value) override;
  void CloseKey() override {}

  bool key_exists = false;
  bool fail_create = false;
  std::map<std::string, TValue, std::less<>> values;
  std::vector<std::string> write_order;  // names in the order they were written
};

// A clock that stands still until the test moves it.
class TManualClock : public ITimeSource {
 public:
  int64_t NowMs() override { return now; }
  int64_t now = 0;
};

class TMemoryClipboard : public IClipboard {
 public:
  bool Open() override;
  void Empty() override;
  bool SetUnicodeText(std::u16string_view text) override;
  void Close() override { open_ = false; }

  bool fail_open = false;
  std::optional<std::u16string> text;  // nothing when the clipboard is empty
  int opens = 0;

 private:
  bool open_ = false;
};

class TMemoryMessageBox : public IMessageBox {
 public:
  using IMessageBox::Show;
  void Show(std::u16string_view text, int32_t icon, std::u16string_view detail) override {
    shown.emplace_back(std::u16string(text), icon);
    details.emplace_back(detail);
  }
  std::vector<std::pair<std::u16string, int32_t>> shown;
  std::vector<std::u16string> details;  // one per box, empty for a box without detail
};

// Answers each Run with the next scripted result; -1 when the script is used up.
class TMemorySearchPrompt : public ISearchPrompt {
 public:
  int32_t Run(std::u16string& word) override;
  void Answer(int32_t result, std::u16string word = {}) {
    script.emplace_back(result, std::move(word));
  }
  std::deque<std::pair<int32_t, std::u16string>> script;
  int runs = 0;
};

}  // namespace pestrel
