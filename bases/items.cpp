/*
 * Splits text into lines at CR and keeps 32-bit offsets into one buffer. ForEachLine is the single
 * rule behind both CountLines and SplitLineSpans, so counting and splitting agree. TItemList
 * builds its buffer either by joining given texts whole or by taking over an inflated body whose
 * spans SplitLineSpans finds.
 */
#include "bases/items.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace pestrel {

namespace {

// The longest text whose offsets still fit in a TTextSpan's uint32_t fields.
constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max();

// Calls `line(begin, end)` for every line of `text` until it returns false.
template <typename TLine>
void ForEachLine(std::string_view text, TLine&& line) {
  if (text.empty()) return;
  // Everything from the first zero byte on is dropped before any line is found.
  if (const void* zero = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
  }
  const char* data = text.data();
  const size_t size = text.size();
  size_t begin = 0;
  while (begin < size) {
    const void* cr = std::memchr(data + begin, '\r', size - begin);
    // The loop runs only while bytes remain, so a text ending in CR gets no empty last line:
    // "a\r\nb" gives "a" and "b", while "a\r" gives only "a".
    if (!cr) {
      line(begin, size);
      return;
    }
    const auto end = static_cast<size_t>(static_cast<const char*>(cr) - data);
    if (!line(begin, end)) return;
    begin = end + 1;
    // An LF right after a CR is skipped; a lone LF stays inside its line.
    if (begin < size && data[begin] == '\n') ++begin;
  }
}

}  // namespace

size_t CountLines(std::string_view text, size_t limit) {
  size_t count = 0;
  // Returning false once the count passes the limit stops the walk, so the result is at most limit
  // + 1, which is enough to tell that the text is over the limit.
  ForEachLine(text, [&](size_t, size_t) { return ++count <= limit; });
  return count;
}

bool SplitLineSpans(std::string_view text, size_t max_lines, std::vector<TTextSpan>& spans) {
  spans.clear();
  // This check makes the uint32_t casts below exact.
  if (text.size() > kMaxText) throw std::length_error("text too long for 32-bit line offsets");
  // Counted first, so that the spans are allocated once and never for a text over the limit.
  const size_t count = CountLines(text, max_lines);
  if (count > max_lines) return false;
  spans.reserve(count);
  ForEachLine(text, [&](size_t begin, size_t end) {
    spans.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
    return true;
  });
  return true;
}

template <typename TTexts>
TItemList TItemList::Join(const TTexts& texts) {
  TItemList list;
  size_t total = 0;
  for (std::string_view text : texts) total += text.size();
  // The check comes before any append, so every offset pushed below fits in 32 bits.
  if (total > kMaxText) throw std::length_error("items too long for 32-bit offsets");
  list.text_.reserve(total);
  list.spans_.reserve(texts.size());
  for (std::string_view text : texts) {
    // Each text keeps its bytes whole, CRs included; its span starts where the buffer ended.
    const auto begin = static_cast<uint32_t>(list.text_.size());
    list.text_.append(text);
    list.spans_.push_back({begin, static_cast<uint32_t>(list.text_.size())});
  }
  return list;
}

TItemList::TItemList(std::initializer_list<std::string_view> texts) : TItemList(Join(texts)) {}

TItemList TItemList::FromTexts(const std::vector<std::string>& texts) {
  return Join(texts);
}

bool TItemList::FromBody(std::string body, size_t max_items, TItemList& out) {
  std::vector<TTextSpan> spans;
  // Body and spans move in only after success, so a refused body leaves `out` as it was.
  if (!SplitLineSpans(body, max_items, spans)) return false;
  out.text_ = std::move(body);
  out.spans_ = std::move(spans);
  return true;
}

}  // namespace pestrel
