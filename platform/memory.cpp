#include "platform/memory.h"

namespace pestrel {

bool TMemorySettingsStore::ValueExists(std::string_view name) {
  return key_exists && values.find(name) != values.end();
}

bool TMemorySettingsStore::ReadDword(std::string_view name, uint32_t& value) {
  if (!key_exists) return false;
  auto it = values.find(name);
  if (it == values.end()) return false;
  if (const auto* number = std::get_if<uint32_t>(&it->second)) {
    value = *number;
    return true;
  }
  return false;
}

bool TMemorySettingsStore::CreateKey() {
  if (fail_create) return false;
  key_exists = true;
  return true;
}

bool TMemorySettingsStore::WriteDword(std::string_view name, uint32_t value) {
  if (!key_exists) return false;
  values[std::string(name)] = value;
  write_order.emplace_back(name);
  return true;
}

bool TMemoryClipboard::Open() {
  ++opens;
  if (fail_open) return false;
  open_ = true;
  return true;
}

void TMemoryClipboard::Empty() {
  if (open_) text.reset();
}

bool TMemoryClipboard::SetUnicodeText(std::u16string_view value) {
  if (!open_) return false;
  text = std::u16string(value);
  return true;
}

int32_t TMemorySearchPrompt::Run(std::u16string& word) {
  ++runs;
  if (script.empty()) return -1;
  auto [result, typed] = script.front();
  script.pop_front();
  if (result == 1) word = typed;
  return result;
}

}  // namespace pestrel
