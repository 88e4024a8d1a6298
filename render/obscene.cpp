#include "render/obscene.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "text/fold.h"

namespace pestrel {

// Applied in this order; the duplicate rows are kept, they simply find nothing left.
// clang-format off
const std::array<TObsceneRow, 61> ObsceneWordTable = {{
    {u"х*й", u"хуй"},  // 1
    {u"х*я", u"хуя"},  // 2
    {u"х*е", u"хуе"},  // 3
    {u"х*и", u"хуи"},  // 4
    {u"х*ли ", u"хули "},  // 5
    {u"х*ле", u"хуле"},  // 6
    {u" х*ём", u" хуём"},  // 7
    {u" бл*", u" бля"},  // 8
    {u"бл*д", u"бляд"},  // 9
    {u"бл*ть", u"блять"},  // 10
    {u" *ба", u" еба"},  // 11
    {u"*бан", u"ебан"},  // 12
    {u" *бал", u" ебал"},  // 13
    {u" *бу", u" ебу"},  // 14
    {u" *бе", u" ебе"},  // 15
    {u" *бё", u" ебё"},  // 16
    {u"вы*б", u"выеб"},  // 17
    {u"по*б", u"поеб"},  // 18
    {u" до*б", u" доеб"},  // 19
    {u" у*б", u" уеб"},  // 20
    {u" на*б", u" наеб"},  // 21
    {u" за*б", u" заеб"},  // 22
    {u" *бись", u" ебись"},  // 23
    {u" зло*бу", u" злоебу"},  // 24
    {u" съ*быв", u" съебыв"},  // 25
    {u" *б", u" ёб"},  // 26
    {u" про*ба", u" проеба"},  // 27
    {u" *бош", u" ебош"},  // 28
    {u"долбо*б", u"долбоеб"},  // 29
    {u"долбо*б", u"долбоёб"},  // 30
    {u"мозго*б", u"мозгоеб"},  // 31
    {u"мозго*б", u"мозгоёб"},  // 32
    {u" *бн", u" ебн"},  // 33
    {u"*блан", u"еблан"},  // 34
    {u" *бло", u" ебло"},  // 35
    {u"ъ*бн", u"ъебн"},  // 36
    {u"ъ*ба", u"ъеба"},  // 37
    {u"пид*р", u"пидор"},  // 38
    {u"пид*р", u"пидар"},  // 39
    {u"пид*р", u"пидор"},  // 40
    {u"муд*к", u"мудак"},  // 41
    {u"м*дило", u"мудило"},  // 42
    {u"с*ка", u"сука"},  // 43
    {u"с*ки", u"суки"},  // 44
    {u" м*нда ", u" манда "},  // 45
    {u" м*нды", u" манды"},  // 46
    {u" х*р", u" хер"},  // 47
    {u"них*ра", u"нихера"},  // 48
    {u"нех*ра", u"нехера"},  // 49
    {u" нах*р", u" нахер"},  // 50
    {u"ох*рела", u"охерел"},  // 51
    {u"пи*д", u"пизд"},  // 52
    {u" тр*х", u" трах"},  // 53
    {u" отс*с", u" отсас"},  // 54
    {u" отс*с", u" отсос"},  // 55
    {u"др*ч", u"дроч"},  // 56
    {u" тр*х", u" трах"},  // 57
    {u"з*лупа", u"залупа"},  // 58
    {u"г*ндон", u"гандон"},  // 59
    {u"г*ндон", u"гондон"},  // 60
    {u" убл*до", u" ублюдо"},  // 61
}};
// clang-format on

namespace {

// All rows at once: an automaton over the folded text that reports, at every character, each
// row whose folded raw form ends there (Aho-Corasick, with its transitions laid out as a full
// table). Characters are first sorted into a few symbols: the blank, each letter that some
// raw form uses, and everything else, which no raw form holds. The table is kept small (a
// byte per transition, 32 symbols a state: about 6 KB), since a page is often rendered with
// the table out of the cache.
struct TOccurrence {
  uint32_t Row;
  size_t Start;
};

// The occurrences found in a page: a page holds a few at most, kept on the stack; a long
// text with many moves them to the heap.
class TOccurrences {
 public:
  void push_back(const TOccurrence& occurrence) {
    if (size_ < kInline) {
      inline_[size_++] = occurrence;
      return;
    }
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(occurrence);
    ++size_;
  }
  void Append(const TOccurrences& more) {
    for (const TOccurrence& occurrence : more) push_back(occurrence);
  }
  TOccurrence* begin() { return heap_.empty() ? inline_.data() : heap_.data(); }
  TOccurrence* end() { return begin() + size_; }
  const TOccurrence* begin() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  const TOccurrence* end() const { return begin() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr size_t kInline = 16;
  std::array<TOccurrence, kInline> inline_;
  std::vector<TOccurrence> heap_;
  size_t size_ = 0;
};

class TObsceneAutomaton {
 public:
  TObsceneAutomaton();

  // Appends every occurrence of every row in the folded text to `found`, in the order of
  // their ends.
  void Scan(std::u16string_view text, TOccurrences& found) const {
    // Each step waits for the one before (the next state is read from the table), so a long
    // text is read as two halves stepped side by side. The second half's automaton starts
    // a key's length before its half: the state it then reaches is the longest suffix of the
    // text read so far that begins a key, which is never longer than a key.
    const size_t size = text.size();
    if (size < 2 * kLongestKey + 256) {
      size_t state = 0;
      for (size_t i = 0; i < size; ++i) {
        state = Step(state, text[i]);
        if (state >= first_reporting_) Report(state, i, found);
      }
      return;
    }
    const size_t half = size / 2;
    size_t second = 0;
    for (size_t i = half - kLongestKey; i < half; ++i) second = Step(second, text[i]);
    TOccurrences found_second;
    size_t first = 0;
    for (size_t i = 0; i < half; ++i) {
      first = Step(first, text[i]);
      second = Step(second, text[half + i]);
      if (first >= first_reporting_) Report(first, i, found);
      if (second >= first_reporting_) Report(second, half + i, found_second);
    }
    for (size_t i = 2 * half; i < size; ++i) {
      second = Step(second, text[i]);
      if (second >= first_reporting_) Report(second, i, found_second);
    }
    found.Append(found_second);
  }

 private:
  static constexpr size_t kSymbolSlots = 32;
  static constexpr size_t kLongestKey = 7;

  size_t Step(size_t state, char16_t c) const {
    const size_t symbol = c < symbol_.size() ? symbol_[c] : 0;
    return next_[state * kSymbolSlots + symbol];
  }

  void Report(size_t state, size_t end, TOccurrences& found) const {
    for (uint32_t k = output_start_[state]; k < output_start_[state + 1]; ++k) {
      const uint8_t row = outputs_[k];
      found.push_back({row, end + 1 - key_size_[row]});
    }
  }

  // The symbol of every character below U+0460; every character above folds to itself and
  // is no letter of a raw form.
  std::array<uint8_t, kFoldedBelow> symbol_{};
  // State x symbol slot: the next state. States that report rows are numbered last, from
  // `first_reporting_` on.
  std::vector<uint8_t> next_;
  size_t first_reporting_ = 0;
  std::vector<uint32_t> output_start_;
  std::vector<uint8_t> outputs_;  // row numbers (0-based)
  std::array<size_t, ObsceneWordTable.size()> key_size_{};
};

TObsceneAutomaton::TObsceneAutomaton() {
  // Symbols: 0 anything else, then one per distinct folded character of the raw forms.
  std::vector<std::u16string> keys;
  std::u16string alphabet;
  for (const TObsceneRow& row : ObsceneWordTable) {
    keys.push_back(FoldForMatching(row.Raw));
    for (char16_t c : keys.back()) {
      if (alphabet.find(c) == std::u16string::npos) alphabet.push_back(c);
    }
  }
  const auto symbol_of_folded = [&](char16_t folded) {
    const size_t at = alphabet.find(folded);
    return static_cast<uint8_t>(at == std::u16string::npos ? 0 : at + 1);
  };
  for (size_t c = 0; c < symbol_.size(); ++c) {
    symbol_[c] = symbol_of_folded(FoldChar(static_cast<char16_t>(c)));
  }

  // The trie of the keys; -1 for a missing child.
  std::vector<std::array<int32_t, kSymbolSlots>> child(1);
  child[0].fill(-1);
  std::vector<std::vector<uint8_t>> own_rows(1);
  for (size_t row = 0; row < keys.size(); ++row) {
    key_size_[row] = keys[row].size();
    size_t node = 0;
    for (char16_t c : keys[row]) {
      const uint8_t symbol = symbol_of_folded(c);
      if (child[node][symbol] < 0) {
        child[node][symbol] = static_cast<int32_t>(child.size());
        child.emplace_back().fill(-1);
        own_rows.emplace_back();
      }
      node = static_cast<size_t>(child[node][symbol]);
    }
    own_rows[node].push_back(static_cast<uint8_t>(row));
  }

  // Breadth first: each node's failure link is the longest proper suffix of its path that
  // is a trie node, and the rows it reports are its own and its failure link's. `goes` is
  // the full transition table in trie numbering (a failure link's row is complete before
  // its children are reached).
  const size_t states = child.size();
  // The table of rows is fixed; it gives 197 states over 29 characters, keys of 3 to 7.
  if (states > 256 || alphabet.size() + 1 > kSymbolSlots) std::abort();
  for (const std::u16string& key : keys) {
    if (key.size() > kLongestKey) std::abort();
  }
  std::vector<size_t> fail(states, 0);
  std::vector<std::vector<uint8_t>> reports(states);
  std::vector<size_t> goes(states * kSymbolSlots, 0);
  std::vector<size_t> queue = {0};
  for (size_t head = 0; head < queue.size(); ++head) {
    const size_t node = queue[head];
    reports[node] = own_rows[node];
    if (node != 0) {
      const std::vector<uint8_t>& inherited = reports[fail[node]];
      reports[node].insert(reports[node].end(), inherited.begin(), inherited.end());
    }
    for (size_t symbol = 0; symbol < kSymbolSlots; ++symbol) {
      const int32_t to = child[node][symbol];
      const size_t fallback = node == 0 ? 0 : goes[fail[node] * kSymbolSlots + symbol];
      if (to < 0) {
        goes[node * kSymbolSlots + symbol] = fallback;
      } else {
        goes[node * kSymbolSlots + symbol] = static_cast<size_t>(to);
        fail[static_cast<size_t>(to)] = fallback;
        queue.push_back(static_cast<size_t>(to));
      }
    }
  }

  // Renumber: the states that report nothing first (the root stays 0), then the others.
  std::vector<size_t> number(states);
  size_t next_number = 0;
  for (size_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) first_reporting_ = next_number;
    for (size_t node = 0; node < states; ++node) {
      if (reports[node].empty() == (pass == 0)) number[node] = next_number++;
    }
  }
  next_.assign(states * kSymbolSlots, 0);
  std::vector<const std::vector<uint8_t>*> by_number(states);
  for (size_t node = 0; node < states; ++node) {
    by_number[number[node]] = &reports[node];
    for (size_t symbol = 0; symbol < kSymbolSlots; ++symbol) {
      next_[number[node] * kSymbolSlots + symbol] =
          static_cast<uint8_t>(number[goes[node * kSymbolSlots + symbol]]);
    }
  }
  output_start_.push_back(0);
  for (const std::vector<uint8_t>* rows : by_number) {
    outputs_.insert(outputs_.end(), rows->begin(), rows->end());
    output_start_.push_back(static_cast<uint32_t>(outputs_.size()));
  }
}

const TObsceneAutomaton& Automaton() {
  static const TObsceneAutomaton automaton;
  return automaton;
}

// Where each row puts its asterisk, and which places of its raw form hold letters (bit i for
// place i).
struct TRowPlan {
  size_t Star = 0;
  uint32_t Letters = 0;
};

const std::array<TRowPlan, ObsceneWordTable.size()>& RowPlans() {
  static const std::array<TRowPlan, ObsceneWordTable.size()> plans = [] {
    std::array<TRowPlan, ObsceneWordTable.size()> out{};
    for (size_t r = 0; r < ObsceneWordTable.size(); ++r) {
      const TObsceneRow& row = ObsceneWordTable[r];
      for (size_t i = 0; i < row.Raw.size(); ++i) {
        if (row.Masked[i] == u'*') out[r].Star = i;
        if (row.Raw[i] != u' ') out[r].Letters |= 1u << i;
      }
    }
    return out;
  }();
  return plans;
}

}  // namespace

// The rows act one after another, each masking every occurrence of its raw form in the
// folded copy as the earlier rows left it. That copy differs from the first folded copy only
// where a letter became "*", and no raw form holds "*" (nor does masking ever write over a
// place that a raw form needs as a blank: such a place holds a separator, not a letter). So
// every occurrence a row finds was already an occurrence in the first folded copy, and an
// occurrence of the first copy is still found exactly when none of its letters has been
// masked. One scan for all rows at once therefore finds every candidate; applying them row
// by row, each row's from left to right, and skipping those with a letter already masked,
// gives the same asterisks as the rows' own scans. A masked letter shows as "*" in the text,
// where a letter of an occurrence was a letter before (it folded to one).
void MaskObsceneWords(std::u16string& text) {
  TOccurrences found;
  Automaton().Scan(text, found);
  if (found.empty()) return;
  // Already in order of their starts within each row, which a stable sort by row keeps.
  const auto by_row = [](const TOccurrence& a, const TOccurrence& b) { return a.Row < b.Row; };
  if (found.size() <= 16) {
    // A page holds a few such words at most; no buffer for these.
    TOccurrence* const list = found.begin();
    for (size_t i = 1; i < found.size(); ++i) {
      const TOccurrence moving = list[i];
      size_t j = i;
      for (; j > 0 && by_row(moving, list[j - 1]); --j) list[j] = list[j - 1];
      list[j] = moving;
    }
  } else {
    std::stable_sort(found.begin(), found.end(), by_row);
  }
  const std::array<TRowPlan, ObsceneWordTable.size()>& plans = RowPlans();
  for (const TOccurrence& occurrence : found) {
    const TRowPlan& plan = plans[occurrence.Row];
    bool blocked = false;
    for (uint32_t letters = plan.Letters; letters != 0; letters &= letters - 1) {
      if (text[occurrence.Start + static_cast<size_t>(__builtin_ctz(letters))] == u'*') {
        blocked = true;
        break;
      }
    }
    if (!blocked) text[occurrence.Start + plan.Star] = u'*';
  }
}

}  // namespace pestrel
