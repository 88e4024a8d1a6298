#include "text/mask.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "text/cp1251.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pestrel {

namespace {

// How common each byte is in the texts of the bases, as a rank: 0 for bytes not listed (the
// rarest), higher for more common ones. Only the choice of the byte the scan looks for
// depends on it, never a result.
const std::array<uint16_t, 256>& ByteCommonness() {
  static const std::array<uint16_t, 256> table = [] {
    // Most common last: the blank, then Russian letters by their frequency in prose, the
    // line separator and punctuation, Latin letters by their frequency in English, digits.
    constexpr std::u16string_view kByRarity =
        u"0123456789zqxjkvbpygfwmucldrhsnioate\"!-|.,ёъфэщцюшжхйчбзгьыяупдмклврстниаео ";
    std::array<uint16_t, 256> t{};
    for (size_t i = 0; i < kByRarity.size(); ++i) {
      unsigned char byte = 0;
      if (!UnicodeToCp1251(kByRarity[i], byte)) continue;
      const auto rank = static_cast<uint16_t>(i + 1);
      t[byte] = rank;
      t[UpperByte(byte)] = std::max(t[UpperByte(byte)], rank);
    }
    return t;
  }();
  return table;
}

#if defined(__SSE2__)
size_t CountTrailingZeros(uint32_t bits) {
  return static_cast<size_t>(__builtin_ctz(bits));
}
#endif

}  // namespace

TMaskSegment::TMaskSegment(std::string_view bytes, const TByteFold& fold, bool question_is_wildcard)
    : size_(bytes.size()), fold_(fold) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (question_is_wildcard && byte == '?') continue;
    literals_.push_back({static_cast<uint32_t>(i), fold_[byte]});
  }

  // The bytes of each fold class, grouped: class v is members[first[v]] to members[first[v + 1]].
  std::array<uint16_t, 257> first{};
  for (size_t b = 0; b < 256; ++b) ++first[fold_[b] + 1u];
  for (size_t v = 0; v < 256; ++v) first[v + 1] = static_cast<uint16_t>(first[v + 1] + first[v]);
  std::array<unsigned char, 256> members{};
  std::array<uint16_t, 256> filled = {};
  for (size_t b = 0; b < 256; ++b) {
    members[first[fold_[b]] + filled[fold_[b]]++] = static_cast<unsigned char>(b);
  }
  const auto class_of = [&](unsigned char folded) {
    return std::string_view(reinterpret_cast<const char*>(members.data()) + first[folded],
                            first[folded + 1u] - first[folded]);
  };

  // The anchors: the literals whose bytes are the least common in text; of equals, the last.
  const std::array<uint16_t, 256>& commonness = ByteCommonness();
  const auto score = [&](const TLiteral& literal) {
    uint32_t sum = 0;
    for (char b : class_of(literal.Folded)) sum += commonness[static_cast<unsigned char>(b)];
    return sum;
  };
  const auto pick = [&](size_t skip_offset) {
    TAnchor anchor;
    uint32_t best = UINT32_MAX;
    for (const TLiteral& literal : literals_) {
      if (literal.Offset == skip_offset) continue;
      const uint32_t sum = score(literal);
      if (sum <= best) {
        best = sum;
        anchor.Offset = literal.Offset;
        anchor.Folded = literal.Folded;
      }
    }
    const std::string_view bytes_of_anchor = class_of(anchor.Folded);
    if (anchor.Offset != npos && bytes_of_anchor.size() <= anchor.Bytes.size()) {
      anchor.Count = bytes_of_anchor.size();
      std::copy(bytes_of_anchor.begin(), bytes_of_anchor.end(), anchor.Bytes.begin());
    }
    return anchor;
  };
  first_anchor_ = pick(npos);
  if (first_anchor_.Offset != npos) second_anchor_ = pick(first_anchor_.Offset);

  words_ = (size_ + 63) / 64;
  std::vector<uint64_t> any(words_, 0);
  for (size_t i = 0; i < size_; ++i) any[i / 64] |= uint64_t{1} << (i % 64);
  for (const TLiteral& literal : literals_) {
    any[literal.Offset / 64] &= ~(uint64_t{1} << (literal.Offset % 64));
  }
  byte_masks_.resize(256 * words_);
  for (size_t b = 0; b < 256; ++b) {
    std::copy(any.begin(), any.end(), byte_masks_.begin() + static_cast<ptrdiff_t>(b * words_));
  }
  for (const TLiteral& literal : literals_) {
    for (char b : class_of(literal.Folded)) {
      byte_masks_[static_cast<unsigned char>(b) * words_ + literal.Offset / 64] |=
          uint64_t{1} << (literal.Offset % 64);
    }
  }
}

bool TMaskSegment::MatchesAt(std::string_view text, size_t at) const {
  size_t compared = 0;
  return VerifyAt(reinterpret_cast<const unsigned char*>(text.data()) + at, compared);
}

bool TMaskSegment::VerifyAt(const unsigned char* at, size_t& compared) const {
  for (const TLiteral& literal : literals_) {
    ++compared;
    if (fold_[at[literal.Offset]] != literal.Folded) return false;
  }
  return true;
}

#if defined(__SSE2__)
namespace {

// Which of 16 bytes belong to an anchor's bytes (at most four; unused places repeat the
// first, so every comparison can run unconditionally).
class TByteSet16 {
 public:
  explicit TByteSet16(const std::array<unsigned char, 4>& bytes, size_t count) : few_(count <= 2) {
    for (size_t k = 0; k < 4; ++k) {
      wanted_[k] = _mm_set1_epi8(static_cast<char>(bytes[k < count ? k : 0]));
    }
  }
  __m128i Hits(const unsigned char* at) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(block, wanted_[0]), _mm_cmpeq_epi8(block, wanted_[1]));
    if (!few_) {
      hits = _mm_or_si128(
          hits, _mm_or_si128(_mm_cmpeq_epi8(block, wanted_[2]), _mm_cmpeq_epi8(block, wanted_[3])));
    }
    return hits;
  }

 private:
  __m128i wanted_[4];
  bool few_;
};

}  // namespace
#endif

// The first place q in [from, to) where the first anchor's byte stands and, when there is
// a second anchor, its byte stands at its distance from q as well; `to` when none.
size_t TMaskSegment::ScanAnchors(const unsigned char* text, size_t from, size_t to) const {
  const TAnchor& first = first_anchor_;
  const TAnchor& second = second_anchor_;
  const bool two = second.Offset != npos;
  // Where the second anchor stands, relative to the first (it may stand before it).
  const ptrdiff_t distance =
      two ? static_cast<ptrdiff_t>(second.Offset) - static_cast<ptrdiff_t>(first.Offset) : 0;
#if defined(__SSE2__)
  // A 16-byte block of first-anchor places from q ends before `to`, so the block of
  // second-anchor places ends inside the segment's room, inside the text.
  if (first.Count != 0 && (!two || second.Count != 0)) {
    const TByteSet16 first_set(first.Bytes, first.Count);
    const TByteSet16 second_set(second.Bytes, two ? second.Count : 1);
    for (; from + 16 <= to; from += 16) {
      __m128i hits = first_set.Hits(text + from);
      if (two) hits = _mm_and_si128(hits, second_set.Hits(text + from + distance));
      const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(hits));
      if (bits != 0) return from + CountTrailingZeros(bits);
    }
  }
#endif
  for (; from < to; ++from) {
    if (fold_[text[from]] == first.Folded &&
        (!two || fold_[text[static_cast<ptrdiff_t>(from) + distance]] == second.Folded)) {
      return from;
    }
  }
  return to;
}

size_t TMaskSegment::Find(std::string_view text, size_t from, size_t to) const {
  if (to > text.size() || from > to || to - from < size_) return npos;
  const size_t anchor = first_anchor_.Offset;
  if (anchor == npos) return from;  // empty, or nothing but "?": any place fits
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Anchor positions that leave room for the whole segment.
  const size_t scan_to = to - size_ + anchor + 1;
  // Checking a place the scan found costs up to one comparison per literal. While that work
  // stays within a few comparisons per byte passed, the scan goes on; beyond it (a text full
  // of the anchor byte, a long segment), bit-parallel matching takes over from the place
  // that just failed, so no text makes this cost more than linear time.
  constexpr size_t kFreeComparisons = 64;
  size_t compared = 0;
  for (size_t scan = from + anchor; scan < scan_to;) {
    const size_t hit = ScanAnchors(bytes, scan, scan_to);
    if (hit == scan_to) return npos;
    const size_t at = hit - anchor;
    if (VerifyAt(bytes + at, compared)) return at;
    if (compared > kFreeComparisons + 4 * (hit - from)) return ShiftAnd(bytes, at + 1, to);
    scan = hit + 1;
  }
  return npos;
}

// Bit i of the state is set after a text byte when the segment's first i + 1 positions match
// the text ending at that byte (and starting at `from` or later).
size_t TMaskSegment::ShiftAnd(const unsigned char* text, size_t from, size_t to) const {
  if (to - from < size_) return npos;
  switch (words_) {
    case 1:
      return ShiftAndFixed<1>(text, from, to);
    case 2:
      return ShiftAndFixed<2>(text, from, to);
    case 3:
      return ShiftAndFixed<3>(text, from, to);
    case 4:
      return ShiftAndFixed<4>(text, from, to);
    case 5:
      return ShiftAndFixed<5>(text, from, to);
    default:
      return ShiftAndLong(text, from, to);
  }
}

// Up to the longest word the search takes: the state stays in registers.
template <size_t kWords>
size_t TMaskSegment::ShiftAndFixed(const unsigned char* text, size_t from, size_t to) const {
  const uint64_t last_bit = uint64_t{1} << ((size_ - 1) % 64);
  const uint64_t* masks = byte_masks_.data();
  std::array<uint64_t, kWords> state{};
  for (size_t j = from; j < to; ++j) {
    const uint64_t* row = masks + text[j] * kWords;
    uint64_t carry = 1;
    for (size_t w = 0; w < kWords; ++w) {
      const uint64_t word = state[w];
      state[w] = ((word << 1) | carry) & row[w];
      carry = word >> 63;
    }
    if (state[kWords - 1] & last_bit) return j + 1 - size_;
  }
  return npos;
}

// Longer segments: only the words up to the highest non-zero one are stepped. A state bit
// moves up by one place per byte, so the live part grows by at most one word at a time.
size_t TMaskSegment::ShiftAndLong(const unsigned char* text, size_t from, size_t to) const {
  const uint64_t last_bit = uint64_t{1} << ((size_ - 1) % 64);
  const uint64_t* masks = byte_masks_.data();
  std::vector<uint64_t> state_words(words_, 0);
  uint64_t* __restrict state = state_words.data();
  size_t live = 0;
  for (size_t j = from; j < to; ++j) {
    const uint64_t* __restrict row = masks + text[j] * words_;
    const size_t step = std::min(live + 1, words_);
    uint64_t carry = 1;
    for (size_t w = 0; w < step; ++w) {
      const uint64_t word = state[w];
      state[w] = ((word << 1) | carry) & row[w];
      carry = word >> 63;
    }
    live = step;
    while (live > 0 && state[live - 1] == 0) --live;
    if (live == words_ && (state[words_ - 1] & last_bit)) return j + 1 - size_;
  }
  return npos;
}

TMask::TMask(std::string_view mask, const TByteFold& fold) {
  const size_t first_star = mask.find('*');
  if (first_star == std::string_view::npos) {
    head_ = TMaskSegment(mask, fold, true);
    return;
  }
  has_star_ = true;
  const size_t last_star = mask.rfind('*');
  head_ = TMaskSegment(mask.substr(0, first_star), fold, true);
  tail_ = TMaskSegment(mask.substr(last_star + 1), fold, true);
  for (size_t at = first_star + 1; at < last_star;) {
    const size_t next = mask.find('*', at);
    if (next > at) middle_.emplace_back(mask.substr(at, next - at), fold, true);
    at = next + 1;
  }
}

// With stars, the text is head, then the middle segments in order with any bytes between
// them, then tail. Placing each middle segment at its leftmost place after the previous one
// is enough: if the segments fit at all, at places p1 < p2 < ..., the leftmost place of the
// first is at most p1, so the second still fits at p2 after it, and so on; greedy placement
// ends no later than any other, and leaves the most room for the rest.
bool TMask::Matches(std::string_view text, TMatchSpan* span) const {
  const size_t size = text.size();
  if (!has_star_) {
    if (size != head_.Size() || !head_.MatchesAt(text, 0)) return false;
    if (span) *span = {0, size};
    return true;
  }
  if (head_.Size() + tail_.Size() > size) return false;
  if (!head_.MatchesAt(text, 0) || !tail_.MatchesAt(text, size - tail_.Size())) return false;
  size_t at = head_.Size();
  const size_t end = size - tail_.Size();
  // Where the first piece begins and the last one ends, for the span.
  size_t first = head_.Size() > 0 ? 0 : TMaskSegment::npos;
  size_t last_end = at;
  for (const TMaskSegment& segment : middle_) {
    const size_t found = segment.Find(text, at, end);
    if (found == TMaskSegment::npos) return false;
    if (first == TMaskSegment::npos) first = found;
    at = found + segment.Size();
    last_end = at;
  }
  if (span) {
    if (tail_.Size() > 0) {
      if (first == TMaskSegment::npos) first = end;
      last_end = size;
    }
    *span = first == TMaskSegment::npos ? TMatchSpan{} : TMatchSpan{first, last_end - first};
  }
  return true;
}

}  // namespace pestrel
