/*
 * In-memory services that record calls for tests to read. The page view logs each call in Log,
 * then lets TBufferedPageView buffer the text; its EndOfSource passes the finished page to
 * ShowSource, which sets Page and PagesShown. The store, clipboard and prompt keep all their state
 * in public fields that callers set and read.
 */
#include "platform/memory.h"

namespace pestrel {

void TMemoryPageView::Clear() {
  Log.push_back({TCall::Clear, 0, {}});
  TBufferedPageView::Clear();
}

void TMemoryPageView::AddText(std::u16string_view text) {
  Log.push_back({TCall::AddText, 0, std::u16string(text)});
  TBufferedPageView::AddText(text);
}

void TMemoryPageView::EndOfSource() {
  Log.push_back({TCall::EndOfSource, 0, {}});
  TBufferedPageView::EndOfSource();
}

void TMemoryPageView::SetTextSize(int32_t step) {
  Log.push_back({TCall::TextSize, step, {}});
  ZoomLevel = step;
}

void TMemoryPageView::EnableContextMenu() {
  Log.push_back({TCall::ContextMenu, 0, {}});
  ContextMenu = true;
}

void TMemoryPageView::Navigate(std::u16string_view address) {
  Log.push_back({TCall::Navigate, 0, std::u16string(address)});
}

void TMemoryPageView::Pause() {
  Log.push_back({TCall::Pause, 0, {}});
  IPageView::Pause();
}

void TMemoryPageView::ShowSource(std::u16string page) {
  Page = std::move(page);
  ++PagesShown;
}

std::optional<TStoredValue> TMemorySettingsStore::Read(std::string_view name) {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  // Only number values read back as numbers; a text value gives a default TStoredValue.
  if (const auto* number = std::get_if<uint32_t>(&it->second)) {
    // Numbers above INT32_MAX wrap, so 0xFFFFFFFF reads back as -1.
    return TStoredValue{static_cast<int32_t>(*number)};
  }
  return TStoredValue{};
}

bool TMemorySettingsStore::Write(std::span<const TSettingsValue> written) {
  // A failing store changes nothing, not even the write count.
  if (fail_write) return false;
  for (const TSettingsValue& value : written) {
    values[std::string(value.Name)] = static_cast<uint32_t>(value.Number);
    write_order.emplace_back(value.Name);
  }
  ++writes;
  return true;
}

bool TMemoryClipboard::SetText(std::u16string_view value) {
  ++sets;
  if (busy) return false;
  // An empty text empties the clipboard instead of storing an empty string.
  if (value.empty()) {
    text.reset();
  } else {
    text = std::u16string(value);
  }
  return true;
}

std::optional<std::u16string> TMemorySearchPrompt::Run() {
  ++runs;
  // A used-up script reads as a cancel, and runs still counts it.
  if (script.empty()) return std::nullopt;
  std::optional<std::u16string> answer = std::move(script.front());
  script.pop_front();
  return answer;
}

}  // namespace pestrel
