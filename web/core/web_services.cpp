#include "web/core/web_services.h"

#include <utility>

#include "text/html_sanitize.h"

namespace pestrel {

// What the sanitizer reads of a page is all that is kept of it.
TWebPage::TWebPage() : TBufferedPageView(kSanitizeMaxChars) {}

void TWebPage::ShowSource(std::u16string page) {
  // Whatever the page, only known markup within the limits reaches the document.
  page_ = SanitizeHtml(page);
  ++serial_;
}

std::optional<TStoredValue> TWebSettingsStore::Read(std::string_view name) {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return TStoredValue{found->second};
}

bool TWebSettingsStore::Write(std::span<const TSettingsValue> values) {
  for (const TSettingsValue& value : values) values_[std::string(value.Name)] = value.Number;
  ++writes_;
  return true;
}

bool TWebClipboard::SetText(std::u16string_view text) {
  text_ = std::u16string(text);
  return true;
}

std::optional<std::u16string> TWebClipboard::Take() {
  return std::exchange(text_, std::nullopt);
}

void TWebMessageBox::Show(std::u16string_view text, TMessageIcon icon, std::u16string_view detail) {
  shown_.push_back(TWebMessage{std::u16string(text), std::u16string(detail), icon});
}

std::vector<TWebMessage> TWebMessageBox::Take() {
  return std::exchange(shown_, {});
}

std::optional<std::u16string> TWebSearchPrompt::Run() {
  return std::exchange(word_, std::nullopt);
}

}  // namespace pestrel
