#include "viewer/mask.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bases/cp1251.h"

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

size_t CountTrailingZeros(uint32_t bits) {
  return static_cast<size_t>(__builtin_ctz(bits));
}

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

  // The anchor: the literal whose bytes are the least common in text; of equals, the last.
  const std::array<uint16_t, 256>& commonness = ByteCommonness();
  uint32_t best_score = UINT32_MAX;
  for (const TLiteral& literal : literals_) {
    uint32_t score = 0;
    for (char b : class_of(literal.Folded)) score += commonness[static_cast<unsigned char>(b)];
    if (score <= best_score) {
      best_score = score;
      anchor_ = literal.Offset;
      anchor_folded_ = literal.Folded;
    }
  }
  if (anchor_ != npos) {
    const std::string_view bytes_of_anchor = class_of(anchor_folded_);
    // More bytes than the scan compares at once: it goes through the table instead.
    if (bytes_of_anchor.size() <= anchor_bytes_.size()) {
      anchor_byte_count_ = bytes_of_anchor.size();
      std::copy(bytes_of_anchor.begin(), bytes_of_anchor.end(), anchor_bytes_.begin());
    }
  }

  words_ = (size_ + 63) / 64;
  std::vector<uint64_t> any(words_, 0);
  for (size_t i = 0; i < size_; ++i) any[i / 64] |= uint64_t{1} << (i % 64);
  for (const TLiteral& literal : literals_) {
    any[literal.Offset / 64] &= ~(uint64_t{1} << (literal.Offset % 64));
  }
  byte_masks_.resize(256 * words_);
  for (size_t b = 0; b < 256; ++b) std::copy(any.begin(), any.end(), &byte_masks_[b * words_]);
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

size_t TMaskSegment::ScanAnchor(const unsigned char* text, size_t from, size_t to) const {
  if (anchor_byte_count_ == 0) {
    for (; from < to; ++from) {
      if (fold_[text[from]] == anchor_folded_) return from;
    }
    return to;
  }
#if defined(__SSE2__)
  // Unused places repeat the first byte, so every comparison can run unconditionally.
  const auto splat = [&](size_t k) {
    return _mm_set1_epi8(static_cast<char>(anchor_bytes_[k < anchor_byte_count_ ? k : 0]));
  };
  const __m128i wanted[4] = {splat(0), splat(1), splat(2), splat(3)};
  const bool two = anchor_byte_count_ <= 2;
  for (; from + 16 <= to; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, wanted[0]), _mm_cmpeq_epi8(block, wanted[1]));
    if (!two) {
      hits = _mm_or_si128(
          hits, _mm_or_si128(_mm_cmpeq_epi8(block, wanted[2]), _mm_cmpeq_epi8(block, wanted[3])));
    }
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (bits != 0) return from + CountTrailingZeros(bits);
  }
#endif
  for (; from < to; ++from) {
    if (fold_[text[from]] == anchor_folded_) return from;
  }
  return to;
}

size_t TMaskSegment::Find(std::string_view text, size_t from, size_t to) const {
  if (to > text.size() || from > to || to - from < size_) return npos;
  if (anchor_ == npos) return from;  // empty, or nothing but "?": any place fits
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Anchor positions that leave room for the whole segment.
  const size_t scan_to = to - size_ + anchor_ + 1;
  // Checking a place the scan found costs up to one comparison per literal. While that work
  // stays within a few comparisons per byte passed, the scan goes on; beyond it (a text full
  // of the anchor byte, a long segment), bit-parallel matching takes over from the place
  // that just failed, so no text makes this cost more than linear time.
  constexpr size_t kFreeComparisons = 64;
  size_t compared = 0;
  for (size_t scan = from + anchor_; scan < scan_to;) {
    const size_t hit = ScanAnchor(bytes, scan, scan_to);
    if (hit == scan_to) return npos;
    const size_t at = hit - anchor_;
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
  const uint64_t last_bit = uint64_t{1} << ((size_ - 1) % 64);
  if (words_ == 1) {
    uint64_t state = 0;
    for (size_t j = from; j < to; ++j) {
      state = ((state << 1) | 1) & byte_masks_[text[j]];
      if (state & last_bit) return j + 1 - size_;
    }
    return npos;
  }
  // Only the words up to the highest non-zero one are stepped: a state bit moves up by one
  // place per byte, so the live part grows by at most one word at a time.
  std::vector<uint64_t> state(words_, 0);
  size_t live = 0;
  for (size_t j = from; j < to; ++j) {
    const uint64_t* row = &byte_masks_[text[j] * words_];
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
bool TMask::Matches(std::string_view text) const {
  const size_t size = text.size();
  if (!has_star_) return size == head_.Size() && head_.MatchesAt(text, 0);
  if (head_.Size() + tail_.Size() > size) return false;
  if (!head_.MatchesAt(text, 0) || !tail_.MatchesAt(text, size - tail_.Size())) return false;
  size_t at = head_.Size();
  const size_t end = size - tail_.Size();
  for (const TMaskSegment& segment : middle_) {
    const size_t found = segment.Find(text, at, end);
    if (found == TMaskSegment::npos) return false;
    at = found + segment.Size();
  }
  return true;
}

}  // namespace pestrel
