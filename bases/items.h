// Texts split into lines by the format's rules, kept as one buffer and the spans of its
// lines: the items of an opened base, the lines of a header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

// One line of a text: bytes [Begin, End).
struct TTextSpan {
  uint32_t Begin = 0;
  uint32_t End = 0;
};

// The number of lines `text` holds by the format's rules: every CR ends a line, an LF right
// after a CR is dropped, a zero byte ends the text, and a last line without CR counts only
// when it is not empty. Counting stops once it passes `limit`.
size_t CountLines(std::string_view text, size_t limit = SIZE_MAX);

// The same lines as spans into `text`. False, with `spans` empty, when there are more than
// `max_lines`; nothing is allocated for them then. Texts longer than 4 GiB throw
// std::length_error.
bool SplitLineSpans(std::string_view text, size_t max_lines, std::vector<TTextSpan>& spans);

// The items of a base: the inflated body as one buffer and a pair of 32-bit offsets per
// item. A base of many short lines costs 8 bytes an item over its text, where a string per
// item would cost 32 and more.
class TItemList {
 public:
  class TIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    TIterator() = default;
    TIterator(const TItemList* list, size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return (*list_)[index_]; }
    TIterator& operator++() {
      ++index_;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const TIterator& other) const = default;

   private:
    const TItemList* list_ = nullptr;
    size_t index_ = 0;
  };

  TItemList() = default;
  // Exactly these texts, whatever bytes they hold (for tests and tools).
  TItemList(std::initializer_list<std::string_view> texts);
  static TItemList FromTexts(const std::vector<std::string>& texts);

  // Splits an inflated body into its items, taking the body over. False, with `out` left
  // as it was, when the body holds more than `max_items` items.
  static bool FromBody(std::string body, size_t max_items, TItemList& out);

  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view operator[](size_t index) const {
    const TTextSpan& span = spans_[index];
    return std::string_view(text_).substr(span.Begin, span.End - span.Begin);
  }
  TIterator begin() const { return TIterator(this, 0); }
  TIterator end() const { return TIterator(this, spans_.size()); }

 private:
  template <typename TTexts>
  static TItemList Join(const TTexts& texts);

  std::string text_;
  std::vector<TTextSpan> spans_;
};

}  // namespace pestrel
