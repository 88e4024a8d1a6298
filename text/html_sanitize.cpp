#include "text/html_sanitize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "text/combining_marks.h"

namespace pestrel {

namespace {

// Every element of the table below is written out (unless flattened), except the raw-text
// ones, which go with their content.
enum TTagFlag : uint16_t {
  kVoid = 1 << 0,       // has no content and no end tag
  kLevel = 1 << 1,      // counts toward the nesting depth
  kBlock = 1 << 2,      // closes an open paragraph; flattened, it becomes a line break
  kTablePart = 1 << 3,  // lives inside a table and costs more of the budget
  kCell = 1 << 4,       // flattened, it becomes a blank
  kHeading = 1 << 5,
  kOnce = 1 << 6,      // html and body: the first one only
  kRawText = 1 << 7,   // its content is skipped up to its end tag
  kListItem = 1 << 8,  // li, dt, dd
};

struct TTag {
  std::u16string_view Name;
  uint16_t Flags;
  std::u16string_view WrittenAs;  // empty: its own name
};

constexpr uint16_t kBlockLevel = kLevel | kBlock;
constexpr uint16_t kInline = 0;
// Sectioning elements of newer pages read as plain blocks.
constexpr std::u16string_view kAsDiv = u"div";

constexpr std::array kTags = {
    TTag{u"html", kOnce, {}},
    TTag{u"body", kOnce, {}},
    TTag{u"p", kBlockLevel, {}},
    TTag{u"div", kBlockLevel, {}},
    TTag{u"center", kBlockLevel, {}},
    TTag{u"blockquote", kBlockLevel, {}},
    TTag{u"pre", kBlockLevel, {}},
    TTag{u"ul", kBlockLevel, {}},
    TTag{u"ol", kBlockLevel, {}},
    TTag{u"dl", kBlockLevel, {}},
    TTag{u"h1", kBlockLevel | kHeading, {}},
    TTag{u"h2", kBlockLevel | kHeading, {}},
    TTag{u"h3", kBlockLevel | kHeading, {}},
    TTag{u"h4", kBlockLevel | kHeading, {}},
    TTag{u"h5", kBlockLevel | kHeading, {}},
    TTag{u"h6", kBlockLevel | kHeading, {}},
    TTag{u"li", kBlock | kListItem, {}},
    TTag{u"dt", kBlock | kListItem, {}},
    TTag{u"dd", kBlock | kListItem, {}},
    TTag{u"table", kBlockLevel | kTablePart, {}},
    TTag{u"caption", kBlock | kTablePart, {}},
    TTag{u"thead", kBlock | kTablePart, {}},
    TTag{u"tbody", kBlock | kTablePart, {}},
    TTag{u"tfoot", kBlock | kTablePart, {}},
    TTag{u"tr", kBlock | kTablePart, {}},
    TTag{u"td", kBlock | kTablePart | kCell, {}},
    TTag{u"th", kBlock | kTablePart | kCell, {}},
    TTag{u"hr", kVoid | kBlock, {}},
    TTag{u"br", kVoid, {}},
    TTag{u"b", kInline, {}},
    TTag{u"strong", kInline, {}},
    TTag{u"i", kInline, {}},
    TTag{u"em", kInline, {}},
    TTag{u"u", kInline, {}},
    TTag{u"s", kInline, {}},
    TTag{u"strike", kInline, {}},
    TTag{u"sub", kInline, {}},
    TTag{u"sup", kInline, {}},
    TTag{u"small", kInline, {}},
    TTag{u"big", kInline, {}},
    TTag{u"tt", kInline, {}},
    TTag{u"code", kInline, {}},
    TTag{u"font", kInline, {}},
    TTag{u"span", kInline, {}},
    TTag{u"nobr", kInline, {}},
    TTag{u"address", kBlockLevel, kAsDiv},
    TTag{u"article", kBlockLevel, kAsDiv},
    TTag{u"aside", kBlockLevel, kAsDiv},
    TTag{u"figure", kBlockLevel, kAsDiv},
    TTag{u"figcaption", kBlockLevel, kAsDiv},
    TTag{u"footer", kBlockLevel, kAsDiv},
    TTag{u"header", kBlockLevel, kAsDiv},
    TTag{u"main", kBlockLevel, kAsDiv},
    TTag{u"nav", kBlockLevel, kAsDiv},
    TTag{u"section", kBlockLevel, kAsDiv},
    // Their content is code, a caption for the window's title or a form's text: never shown.
    TTag{u"script", kRawText, {}},
    TTag{u"style", kRawText, {}},
    TTag{u"title", kRawText, {}},
    TTag{u"textarea", kRawText, {}},
    TTag{u"xmp", kRawText, {}},
    TTag{u"iframe", kRawText, {}},
    TTag{u"noembed", kRawText, {}},
    TTag{u"noframes", kRawText, {}},
    TTag{u"template", kRawText, {}},
};

constexpr int kNoTag = -1;

constexpr std::u16string_view kBreakTag = u"<br>";

constexpr int TagIndex(std::u16string_view name) {
  for (size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i].Name == name) return static_cast<int>(i);
  }
  return kNoTag;
}

constexpr int kP = TagIndex(u"p");
constexpr int kUl = TagIndex(u"ul");
constexpr int kOl = TagIndex(u"ol");
constexpr int kDiv = TagIndex(u"div");
constexpr int kLi = TagIndex(u"li");
constexpr int kDt = TagIndex(u"dt");
constexpr int kDd = TagIndex(u"dd");
constexpr int kTable = TagIndex(u"table");
constexpr int kCaption = TagIndex(u"caption");
constexpr int kThead = TagIndex(u"thead");
constexpr int kTbody = TagIndex(u"tbody");
constexpr int kTfoot = TagIndex(u"tfoot");
constexpr int kTr = TagIndex(u"tr");
constexpr int kBr = TagIndex(u"br");
constexpr int kHtml = TagIndex(u"html");
constexpr int kBody = TagIndex(u"body");

// Elements whose end tags are still matched after kept ones ran out of room; deeper ones
// are not tracked at all (a hostile page only).
constexpr size_t kMaxTracked = 256;
constexpr size_t kMaxTagName = 16;
constexpr size_t kMaxAttributesPerTag = 16;

// Room kept at the end of the page for the end tags of the elements open there.
constexpr size_t LongestEndTag() {
  size_t longest = 0;
  for (size_t i = 0; i < kTags.size(); ++i) {
    const TTag& tag = kTags[i];
    longest = std::max(longest, (tag.WrittenAs.empty() ? tag.Name : tag.WrittenAs).size() + 3);
  }
  return longest;
}
// html and body come on top of the elements counted by kSanitizeMaxOpen.
constexpr size_t kEndTagRoom = (kSanitizeMaxOpen + 2) * LongestEndTag();
static_assert(kEndTagRoom < kSanitizeMaxOutput / 2);
// Text and start tags end where they would pass this.
constexpr size_t kContentLimit = kSanitizeMaxOutput - kEndTagRoom;

// The longest character reference the layout reads: at most this many characters between
// the "&" and the ";".
constexpr size_t kMaxReferenceName = 8;

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

constexpr char32_t kZeroWidthJoiner = 0x200D;

char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = Lower(c);
  return out;
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

uint16_t FlagsOf(int tag) {
  return tag == kNoTag ? 0 : kTags[static_cast<size_t>(tag)].Flags;
}

bool Has(int tag, uint16_t flag) {
  return (FlagsOf(tag) & flag) != 0;
}

std::u16string_view WrittenName(int tag) {
  const TTag& info = kTags[static_cast<size_t>(tag)];
  return info.WrittenAs.empty() ? info.Name : info.WrittenAs;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::u16string_view text, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return false;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool OneOf(std::u16string_view value, std::initializer_list<std::u16string_view> words) {
  for (std::u16string_view word : words) {
    if (EqualsIgnoringCase(value, word)) return true;
  }
  return false;
}

// A colour as old pages write it: "#RRGGBB", "#RGB", a name, or bare hex digits.
bool IsColour(std::u16string_view value) {
  if (!value.empty() && value.front() == u'#') value.remove_prefix(1);
  if (value.empty() || value.size() > 30) return false;
  for (char16_t c : value) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

bool IsFontSize(std::u16string_view value) {
  if (!value.empty() && (value.front() == u'+' || value.front() == u'-')) value.remove_prefix(1);
  return AllDigits(value, 2);
}

bool IsFace(std::u16string_view value) {
  if (value.empty() || value.size() > 64) return false;
  for (char16_t c : value) {
    if (c < u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'&' || c == u'\\' ||
        c == 0x7F) {
      return false;
    }
  }
  return true;
}

bool IsWidth(std::u16string_view value) {
  if (!value.empty() && value.back() == u'%') value.remove_suffix(1);
  return AllDigits(value, 4);
}

// The attributes kept, each with the values it may take. Nothing here names a file or an
// address, and nothing carries style sheet text.
bool AllowedAttribute(std::u16string_view name, std::u16string_view value) {
  if (name == u"align") return OneOf(value, {u"left", u"right", u"center", u"justify"});
  if (name == u"valign") return OneOf(value, {u"top", u"middle", u"bottom", u"baseline"});
  if (name == u"color" || name == u"bgcolor" || name == u"text") return IsColour(value);
  if (name == u"size") return IsFontSize(value);
  if (name == u"face") return IsFace(value);
  if (name == u"border" || name == u"cellpadding" || name == u"cellspacing" || name == u"colspan" ||
      name == u"rowspan") {
    return AllDigits(value, 3);
  }
  if (name == u"width") return IsWidth(value);
  return false;
}

struct TAttribute {
  std::u16string Name;  // lower case
  std::u16string_view Value;
};

struct TOpen {
  int Tag;
  bool Kept;
  int Items = 0;  // of a list: the items kept in it
};

class TSanitizer {
 public:
  explicit TSanitizer(std::u16string_view in) : in_(in) {
    out_.reserve(std::min(in.size() + 64, kSanitizeMaxOutput));
  }

  std::u16string Run() {
    while (pos_ < in_.size() && !full_) {
      const char16_t c = in_[pos_];
      if (c == u'<') {
        Markup();
      } else if (c == u'&') {
        Reference();
      } else if (IsHighSurrogate(c) && pos_ + 1 < in_.size() && IsLowSurrogate(in_[pos_ + 1])) {
        const char32_t pair = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (in_[pos_ + 1] - 0xDC00);
        Shown(in_.substr(pos_, 2), pair);
        pos_ += 2;
      } else {
        Text(c);
        ++pos_;
      }
    }
    PopTo(0);
    return std::move(out_);
  }

 private:
  void Text(char16_t c) {
    if (c == u'<') {
      Shown(u"&lt;", c);
    } else if (c == u'>') {
      Shown(u"&gt;", c);
    } else if (c != 0) {
      Shown(std::u16string_view(&c, 1), c);
    }
  }

  // At a "&": a character reference the way the layout reads it ("&name;", "&#digits;" or
  // "&#xhex;") goes through as it stands and shows as one character, except one of the
  // character 0, which the layout would draw as a box: it is dropped. Any other "&" is
  // written as "&amp;", so that no reference can form where text meets what was dropped
  // between (a tag, a reference of 0).
  void Reference() {
    const size_t name = pos_ + 1;
    size_t end = name;
    const bool numeric = end < in_.size() && in_[end] == u'#';
    if (numeric) ++end;
    const bool hex = numeric && end < in_.size() && (in_[end] == u'x' || in_[end] == u'X');
    if (hex) ++end;
    const size_t digits = end;
    while (end < in_.size() && end - name <= kMaxReferenceName &&
           (IsLetter(in_[end]) || IsDigit(in_[end]))) {
      ++end;
    }
    const bool formed = end > digits && end - name <= kMaxReferenceName && end < in_.size() &&
                        in_[end] == u';' && (numeric || IsLetter(in_[name]));
    if (!formed) {
      Shown(u"&amp;", u'&');
      ++pos_;
      return;
    }
    const std::u16string_view reference = in_.substr(pos_, end + 1 - pos_);
    pos_ = end + 1;
    // What it shows, as far as breaking lines goes: the character of a number, the joiners
    // by name; any other name shows as a letter.
    char32_t shown = u'&';
    if (numeric) {
      shown = 0;
      for (size_t i = digits; i < end; ++i) {
        const char16_t d = in_[i];
        const uint32_t digit = IsDigit(d) ? d - u'0' : (Lower(d) - u'a' + 10);
        if (digit >= (hex ? 16u : 10u)) {
          shown = u'&';  // not a number: the layout shows it as it stands
          break;
        }
        shown = shown * (hex ? 16 : 10) + digit;
      }
      if (shown == 0) return;  // drawn as a box
    } else if (reference == u"&zwj;") {
      shown = kZeroWidthJoiner;
    } else if (reference == u"&zwnj;") {
      shown = 0x200C;
    }
    Shown(reference, shown);
  }

  // Writes what the layout shows as the one character `shown`. A run of characters without
  // a break opportunity makes the layout's time grow with the square of its length (each
  // line it lays out is first measured up to the run's end), so a long run gets break
  // opportunities of its own (kSanitizeRunBreak). None goes before a combining mark: the
  // layout looks for breaks only between clusters, and the mark would join the break's. A
  // letter takes at most kSanitizeMaxMarks marks; the rest are dropped, as each mark costs
  // the shaping a look back over all the marks before it. The counts go by what is written,
  // so the page read again counts the same and gets no further breaks.
  void Shown(std::u16string_view written, char32_t shown) {
    const bool mark = IsCombiningMark(shown);
    if (shown < 0x80 && IsSpace(static_cast<char16_t>(shown))) {
      run_ = 0;
      since_break_ = 0;
      marks_ = 0;
    } else if (shown == kSanitizeRunBreak) {
      since_break_ = 0;
      text_since_break_ = true;
    } else {
      if (mark && marks_ >= kSanitizeMaxMarks) return;
      marks_ = mark ? marks_ + 1 : 0;
      // Nor right after a joiner, unless the break is long overdue.
      const bool joined =
          mark || (last_shown_ == kZeroWidthJoiner && since_break_ < 2 * kSanitizeRunBreakEvery);
      if (run_ >= kSanitizeRunBreakAfter && since_break_ >= kSanitizeRunBreakEvery && !joined) {
        if (!Put(std::u16string_view(&kSanitizeRunBreak, 1))) return;
        since_break_ = 0;
      }
      ++run_;
      ++since_break_;
      text_since_break_ = true;
    }
    if (!Put(written)) return;
    last_shown_ = shown;
  }

  // Whether `units` more of text or start tags fit on the page; once one does not, the page
  // ends there: the rest of the input is not read, and only end tags follow.
  bool Room(size_t units) {
    if (!full_ && out_.size() + units <= kContentLimit) return true;
    full_ = true;
    return false;
  }

  // Writes text, weighing it first. The page read again weighs the same characters the
  // same, so it is cut at the same place. False when the page is full.
  bool Put(std::u16string_view text) {
    if (full_) return false;
    Weigh(text.size());
    if (!Room(text.size())) return false;
    out_.append(text);
    return true;
  }

  static uint64_t ElementWeight(int tag) {
    return kSanitizeElementWeight * (Has(tag, kTablePart) ? kSanitizeTablePartCost : 1);
  }

  // Adds what is about to be written inside tables; past the budget, closes every table.
  void Weigh(uint64_t units) {
    if (table_depth_ == 0) return;
    table_weight_ += units << table_depth_;
    if (table_weight_ <= kSanitizeTableBudget) return;
    tables_closed_ = true;
    for (size_t k = 0; k < open_.size(); ++k) {
      if (open_[k].Kept && open_[k].Tag == kTable) {
        PopTo(k, false);
        break;
      }
    }
  }

  // At a "<": a tag, a comment or declaration, or a plain "<".
  void Markup() {
    const size_t next = pos_ + 1;
    const char16_t n = next < in_.size() ? in_[next] : 0;
    if (IsLetter(n)) {
      Tag(next, false);
    } else if (n == u'/') {
      const char16_t after = next + 1 < in_.size() ? in_[next + 1] : 0;
      if (IsLetter(after)) {
        Tag(next + 1, true);
      } else {
        SkipPast(u">", next);  // "</>" or a bogus comment
      }
    } else if (n == u'!') {
      if (in_.substr(next, 3) == u"!--") {
        SkipPast(u"-->", next + 3);
      } else {
        SkipPast(u">", next);
      }
    } else if (n == u'?') {
      SkipPast(u">", next);
    } else {
      Text(u'<');
      ++pos_;
    }
  }

  // Moves past the next `end` at or after `from`; without one, the rest of the page goes.
  void SkipPast(std::u16string_view end, size_t from) {
    const size_t found = in_.find(end, from);
    pos_ = found == std::u16string_view::npos ? in_.size() : found + end.size();
  }

  // A start or end tag whose name begins at `at`. A tag without its ">" takes the rest of
  // the page with it.
  void Tag(size_t at, bool end) {
    size_t i = at;
    while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != u'/' && in_[i] != u'>') ++i;
    const std::u16string_view raw_name = in_.substr(at, i - at);
    const int tag = raw_name.size() <= kMaxTagName ? TagIndex(LowerAscii(raw_name)) : kNoTag;

    attributes_.clear();
    while (true) {
      while (i < in_.size() && (IsSpace(in_[i]) || in_[i] == u'/')) ++i;
      if (i >= in_.size()) {
        pos_ = in_.size();
        return;
      }
      if (in_[i] == u'>') {
        ++i;
        break;
      }
      const size_t name_start = i;
      ++i;  // a name may begin with "="
      while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != u'/' && in_[i] != u'>' &&
             in_[i] != u'=') {
        ++i;
      }
      const std::u16string_view name = in_.substr(name_start, i - name_start);
      size_t j = i;
      while (j < in_.size() && IsSpace(in_[j])) ++j;
      std::u16string_view value;
      if (j < in_.size() && in_[j] == u'=') {
        ++j;
        while (j < in_.size() && IsSpace(in_[j])) ++j;
        if (j < in_.size() && (in_[j] == u'"' || in_[j] == u'\'')) {
          const size_t close = in_.find(in_[j], j + 1);
          if (close == std::u16string_view::npos) {
            pos_ = in_.size();
            return;
          }
          value = in_.substr(j + 1, close - j - 1);
          j = close + 1;
        } else {
          const size_t start = j;
          while (j < in_.size() && !IsSpace(in_[j]) && in_[j] != u'>') ++j;
          value = in_.substr(start, j - start);
        }
        i = j;
      }
      if (!end && tag != kNoTag && attributes_.size() < kMaxAttributesPerTag &&
          name.size() <= kMaxTagName) {
        attributes_.push_back({LowerAscii(name), Trim(value)});
      }
    }
    pos_ = i;

    if (end) {
      EndTag(tag);
    } else {
      StartTag(tag);
    }
  }

  void SkipRawText(int tag) {
    const std::u16string_view name = kTags[static_cast<size_t>(tag)].Name;
    for (size_t i = pos_; i + 2 + name.size() <= in_.size(); ++i) {
      if (in_[i] != u'<' || in_[i + 1] != u'/') continue;
      if (!EqualsIgnoringCase(in_.substr(i + 2, name.size()), name)) continue;
      const size_t after = i + 2 + name.size();
      if (after < in_.size() && !IsSpace(in_[after]) && in_[after] != u'/' && in_[after] != u'>') {
        continue;
      }
      SkipPast(u">", after);
      return;
    }
    pos_ = in_.size();
  }

  // Index of the innermost tracked element that `match` accepts, searching down to (not
  // across) a kept one that `boundary` accepts; -1 when there is none. Flattened elements
  // bound nothing, as they are not in the page.
  template <class TMatch, class TBoundary>
  int FindOpen(TMatch match, TBoundary boundary) const {
    for (size_t k = open_.size(); k-- > 0;) {
      const TOpen& entry = open_[k];
      if (match(entry.Tag)) return static_cast<int>(k);
      if (entry.Kept && boundary(entry.Tag)) return -1;
    }
    return -1;
  }

  // The same within the innermost table, flattened or not: rows and cells of a flattened
  // table are flattened with it and still belong to it.
  template <class TMatch>
  int FindInTable(TMatch match) const {
    for (size_t k = open_.size(); k-- > 0;) {
      if (match(open_[k].Tag)) return static_cast<int>(k);
      if (open_[k].Tag == kTable) return -1;
    }
    return -1;
  }

  // A list item is closed by the next one only up to the nearest block that is not a
  // paragraph or a division.
  static bool EndsListItemScope(int tag) {
    return Has(tag, kBlock | kOnce) && !Has(tag, kListItem) && tag != kP && tag != kDiv;
  }
  static bool IsRowGroup(int tag) {
    return tag == kThead || tag == kTbody || tag == kTfoot || tag == kCaption;
  }

  // What an HTML reader closes by itself when `tag` starts: an open paragraph before a
  // block, the previous list item, cell, row or row group, a heading before a heading.
  void CloseImplied(int tag) {
    const auto table_part_or_root = [](int t) { return Has(t, kTablePart | kOnce); };
    if (Has(tag, kBlock) && !Has(tag, kTablePart)) {
      const int p = FindOpen([](int t) { return t == kP; }, table_part_or_root);
      if (p >= 0) PopTo(static_cast<size_t>(p));
    }
    int found = -1;
    if (tag == kLi) {
      found = FindOpen([](int t) { return t == kLi; }, EndsListItemScope);
    } else if (tag == kDt || tag == kDd) {
      found = FindOpen([](int t) { return t == kDt || t == kDd; }, EndsListItemScope);
    } else if (Has(tag, kCell)) {
      found = FindInTable([](int t) { return Has(t, kCell); });
    } else if (tag == kTr) {
      found = FindInTable([](int t) { return t == kTr; });
    } else if (IsRowGroup(tag)) {
      found = FindInTable(IsRowGroup);
    } else if (Has(tag, kHeading)) {
      // Only the innermost element shown counts; a heading further out stays open.
      found = FindOpen([](int t) { return Has(t, kHeading); }, [](int) { return true; });
    }
    if (found >= 0) PopTo(static_cast<size_t>(found));
  }

  // The innermost element kept, kNoTag outside all.
  int InnermostKept() const {
    for (size_t k = open_.size(); k-- > 0;) {
      if (open_[k].Kept) return open_[k].Tag;
    }
    return kNoTag;
  }

  // Index of the innermost list kept (ul, ol), -1 outside all.
  int InnermostList() const {
    for (size_t k = open_.size(); k-- > 0;) {
      if (open_[k].Kept && (open_[k].Tag == kUl || open_[k].Tag == kOl)) return static_cast<int>(k);
    }
    return -1;
  }

  static bool HoldsRows(int tag) {
    return tag == kTable || tag == kThead || tag == kTbody || tag == kTfoot;
  }

  // Whether `tag` may be kept where it stands. Tables keep to their own structure: a row
  // group or caption right in a table, a row in a table or row group, a cell in a row, and
  // nothing else between them. So a row of a flattened table never starts a table of its
  // own one level deeper, and the page reads the same when it is sanitized again.
  bool FitsHere(int tag) const {
    if (tag == kTable && tables_closed_) return false;
    const int parent = InnermostKept();
    if (tag == kCaption || tag == kThead || tag == kTbody || tag == kTfoot) return parent == kTable;
    if (tag == kTr) return HoldsRows(parent);
    if (Has(tag, kCell)) return parent == kTr;
    return !HoldsRows(parent) && parent != kTr;
  }

  bool Affordable(int tag) const {
    const int cost = Has(tag, kTablePart) ? kSanitizeTablePartCost : 1;
    return budget_used_ + cost <= kSanitizeMarkupBudget;
  }

  void StartTag(int tag) {
    if (tag == kNoTag) return;  // unknown or dropped: its text stays, the tag goes
    const uint16_t flags = FlagsOf(tag);
    if (flags & kRawText) {
      SkipRawText(tag);
      return;
    }
    if (flags & kOnce) {
      // html only as the outermost element, body only inside it or outermost.
      const size_t index = static_cast<size_t>(tag);
      const int parent = InnermostKept();
      if (seen_once_[index] || open_.size() >= kMaxTracked) return;
      if (parent != kNoTag && !(tag == kBody && parent == kHtml)) return;
      seen_once_[index] = true;
      if (!Write(tag)) return;
      open_.push_back({tag, true});
      ++kept_open_;
      return;
    }
    CloseImplied(tag);
    // A cell right in a table or row group gets the row it left out.
    if (Has(tag, kCell) && HoldsRows(InnermostKept())) StartTag(kTr);
    const auto keepable = [&] {
      if ((flags & kLevel) && depth_ >= kSanitizeMaxDepth) return false;
      if (!(flags & kVoid) && (kept_open_ >= kSanitizeMaxOpen || open_.size() >= kMaxTracked)) {
        return false;
      }
      if (tag == kLi) {
        const int list = InnermostList();
        if (list >= 0 && open_[static_cast<size_t>(list)].Items >= kSanitizeMaxListItems) {
          return false;
        }
      }
      return Affordable(tag) && FitsHere(tag);
    };
    bool keep = keepable();
    if (keep && !tables_closed_) {
      Weigh(ElementWeight(tag));
      // The tables around it were just closed: it starts again outside them, as it does when
      // the page is read again.
      if (tables_closed_) {
        StartTag(tag);
        return;
      }
    }
    if (keep) {
      if (!Write(tag)) return;  // the page is full
      budget_used_ += (flags & kTablePart) ? kSanitizeTablePartCost : 1;
      const int list = tag == kLi ? InnermostList() : -1;
      if (list >= 0) ++open_[static_cast<size_t>(list)].Items;
    } else {
      Flatten(tag);
    }
    if (flags & kVoid) return;
    if (open_.size() >= kMaxTracked) return;
    open_.push_back({tag, keep});
    if (keep) {
      ++kept_open_;
      if (flags & kLevel) ++depth_;
      if (tag == kTable) ++table_depth_;
    }
  }

  void EndTag(int tag) {
    if (tag == kNoTag || Has(tag, kRawText)) return;
    if (tag == kBr) {
      StartTag(tag);  // "</br>" reads as a line break
      return;
    }
    int found;
    if (Has(tag, kHeading)) {
      found = FindOpen([](int t) { return Has(t, kHeading); }, [](int) { return false; });
    } else if (Has(tag, kTablePart) && tag != kTable) {
      found = FindInTable([tag](int t) { return t == tag; });
    } else if (Has(tag, kListItem)) {
      found = FindOpen([tag](int t) { return t == tag; }, EndsListItemScope);
    } else {
      found = FindOpen([tag](int t) { return t == tag; }, [](int) { return false; });
    }
    if (found >= 0) PopTo(static_cast<size_t>(found));
  }

  // Closes the tracked elements from the innermost down to index `to`, that one included;
  // flattened ones leave their marks unless `marks` is false.
  void PopTo(size_t to, bool marks = true) {
    while (open_.size() > to) {
      const TOpen top = open_.back();
      open_.pop_back();
      if (top.Kept) {
        out_.append(u"</");
        out_.append(WrittenName(top.Tag));
        out_.push_back(u'>');
        --kept_open_;
        if (Has(top.Tag, kLevel)) --depth_;
        if (top.Tag == kTable) --table_depth_;
        if (Has(top.Tag, kBlock)) text_since_break_ = false;
      } else if (marks) {
        Flatten(top.Tag);
      }
    }
  }

  // What is left of a flattened tag: a line break for a block, a blank for a cell, so that
  // the words on either side stay apart.
  void Flatten(int tag) {
    if (full_ || (!Has(tag, kBlock) && tag != kBr)) return;
    if (Has(tag, kCell)) {
      if (text_since_break_ && out_.back() != u' ') Shown(u" ", u' ');
      return;
    }
    if (!text_since_break_) return;
    const int parent = InnermostKept();
    if (budget_used_ < kSanitizeMarkupBudget && !HoldsRows(parent) && parent != kTr) {
      Weigh(ElementWeight(kBr));
      if (!Room(kBreakTag.size())) return;
      out_.append(kBreakTag);
      ++budget_used_;
      run_ = 0;
      since_break_ = 0;
    } else {
      Shown(u" ", u' ');
    }
    text_since_break_ = false;
  }

  // Writes a start tag; false, writing nothing, when the page is full.
  bool Write(int tag) {
    tag_.clear();
    tag_.push_back(u'<');
    tag_.append(WrittenName(tag));
    for (size_t k = 0; k < attributes_.size(); ++k) {
      const TAttribute& attribute = attributes_[k];
      bool duplicate = false;  // the first of a name wins
      for (size_t m = 0; m < k; ++m) duplicate |= attributes_[m].Name == attribute.Name;
      if (duplicate || !AllowedAttribute(attribute.Name, attribute.Value)) continue;
      if (attribute.Name == u"face" && !FaceAllowed(attribute.Value)) continue;
      tag_.push_back(u' ');
      tag_.append(attribute.Name);
      tag_.append(u"=\"");
      tag_.append(attribute.Value);
      tag_.push_back(u'"');
    }
    tag_.push_back(u'>');
    if (!Room(tag_.size())) return false;
    out_.append(tag_);
    if (Has(tag, kBlock) || tag == kBr) {
      // A new line: the text after it starts a run of its own.
      text_since_break_ = false;
      run_ = 0;
      since_break_ = 0;
    }
    return true;
  }

  bool FaceAllowed(std::u16string_view face) {
    const std::u16string lowered = LowerAscii(face);
    for (const std::u16string& known : faces_) {
      if (known == lowered) return true;
    }
    if (faces_.size() >= static_cast<size_t>(kSanitizeMaxFaces)) return false;
    faces_.push_back(lowered);
    return true;
  }

  std::u16string_view in_;
  size_t pos_ = 0;
  std::u16string out_;
  std::u16string tag_;  // the start tag being written
  std::vector<TAttribute> attributes_;
  std::vector<TOpen> open_;
  std::vector<std::u16string> faces_;
  std::array<bool, kTags.size()> seen_once_{};
  int depth_ = 0;
  int kept_open_ = 0;
  int budget_used_ = 0;
  int table_depth_ = 0;  // tables kept and open
  uint64_t table_weight_ = 0;
  bool tables_closed_ = false;
  bool text_since_break_ = false;
  bool full_ = false;       // the page has no room for more text or start tags
  size_t run_ = 0;          // characters since the last white space or line start
  size_t since_break_ = 0;  // characters since the last break opportunity
  size_t marks_ = 0;        // combining marks in a row
  char32_t last_shown_ = 0;
};

}  // namespace

std::u16string SanitizeHtml(std::u16string_view html) {
  if (html.size() > kSanitizeMaxChars) {
    html = html.substr(0, kSanitizeMaxChars);
    // Never half a character: a cut between the halves of a pair would leave a lone one.
    if (html.back() >= 0xD800 && html.back() <= 0xDBFF) html.remove_suffix(1);
  }
  return TSanitizer(html).Run();
}

}  // namespace pestrel
