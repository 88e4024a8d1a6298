#include "web/core/web_services.h"

#include <utility>

#include "render/html_sanitize.h"

namespace pestrel {

void TWebPage::Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) {
  control_.Send(message, wparam, value, text);
  control_.Log.clear();
  if (message == DTM_ENDOFSOURCE) {
    // Whatever the page, only known markup within the limits reaches the document.
    page_ = SanitizeHtml(control_.Page);
    ++serial_;
  }
}

bool TWebSettingsStore::ValueExists(std::string_view name) {
  return values_.find(name) != values_.end();
}

bool TWebSettingsStore::ReadDword(std::string_view name, uint32_t& value) {
  const auto found = values_.find(name);
  if (found == values_.end()) return false;
  value = found->second;
  return true;
}

bool TWebSettingsStore::WriteDword(std::string_view name, uint32_t value) {
  values_[std::string(name)] = value;
  return true;
}

bool TWebClipboard::SetUnicodeText(std::u16string_view text) {
  text_ = std::u16string(text);
  return true;
}

std::optional<std::u16string> TWebClipboard::Take() {
  return std::exchange(text_, std::nullopt);
}

void TWebMessageBox::Show(std::u16string_view text, int32_t icon, std::u16string_view detail) {
  TWebMessage message{std::u16string(text), std::u16string(detail), TWebIcon::kInformation};
  if (icon == kIconError) message.Icon = TWebIcon::kError;
  if (icon == kIconExclamation) message.Icon = TWebIcon::kExclamation;
  shown_.push_back(std::move(message));
}

std::vector<TWebMessage> TWebMessageBox::Take() {
  return std::exchange(shown_, {});
}

int32_t TWebSearchPrompt::Run(std::u16string& word) {
  if (!word_) return 2;
  word = std::move(*word_);
  word_.reset();
  return 1;
}

}  // namespace pestrel
