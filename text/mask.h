// Wildcard masks and plain words matched on cp1251 bytes. Bytes are compared through a fold
// table: a text byte and a pattern byte are equal when the table maps them to the same byte
// (the search's table ignores case; another table adds other equivalences without touching
// the matching). Every operation here is linear in the text: a piece of a mask is found with
// a fast scan for its rarest byte, and where that scan keeps hitting without matching, with
// bit-parallel matching, which costs one step per text byte and per 64 bytes of the piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/fold.h"

namespace pestrel {

// Where a match lies in a text: bytes [Begin, Begin + Length).
struct TMatchSpan {
  size_t Begin = 0;
  size_t Length = 0;
  friend bool operator==(const TMatchSpan&, const TMatchSpan&) = default;
};

// A run of pattern bytes without "*": literal bytes and, in a wildcard pattern, "?"s.
class TMaskSegment {
 public:
  static constexpr size_t npos = std::string_view::npos;

  TMaskSegment() = default;
  // `question_is_wildcard`: "?" stands for any one byte; otherwise it is a byte like any other.
  TMaskSegment(std::string_view bytes, const TByteFold& fold, bool question_is_wildcard);

  size_t Size() const { return size_; }
  // Whether the segment matches `text` at `at` (at + Size() <= text.size()).
  bool MatchesAt(std::string_view text, size_t at) const;
  // The leftmost p in [from, to - Size()] at which the segment matches, or npos;
  // to <= text.size().
  size_t Find(std::string_view text, size_t from, size_t to) const;

 private:
  struct TLiteral {
    uint32_t Offset;
    unsigned char Folded;
  };
  // A literal the fast scan looks for, and the bytes that fold to it (Count 0: more than
  // four do, and the scan goes through the table instead).
  struct TAnchor {
    size_t Offset = npos;
    unsigned char Folded = 0;
    std::array<unsigned char, 4> Bytes{};
    size_t Count = 0;
  };

  size_t ScanAnchors(const unsigned char* text, size_t from, size_t to) const;
  bool VerifyAt(const unsigned char* at, size_t& compared) const;
  size_t ShiftAnd(const unsigned char* text, size_t from, size_t to) const;
  template <size_t kWords>
  size_t ShiftAndFixed(const unsigned char* text, size_t from, size_t to) const;
  size_t ShiftAndLong(const unsigned char* text, size_t from, size_t to) const;

  size_t size_ = 0;
  TByteFold fold_{};
  std::vector<TLiteral> literals_;  // in pattern order; "?" positions are left out
  // The least common literal, and the next least common one at another place (its Offset is
  // npos when there is none): a place is checked only where both are found.
  TAnchor first_anchor_;
  TAnchor second_anchor_;
  // Bit-parallel matching: for every text byte, one bit per segment position that it matches,
  // `words_` 64-bit words per byte.
  size_t words_ = 0;
  std::vector<uint64_t> byte_masks_;
};

// A whole mask: "*" any run of bytes, "?" any one byte, every other byte itself (through the
// fold); the whole text must match the whole mask.
class TMask {
 public:
  TMask(std::string_view mask, const TByteFold& fold);
  // With `span`, a match also tells where the mask's pieces (the runs between stars) lie,
  // each at its leftmost place after the one before: from the first byte the first piece
  // took to the last byte the last piece took. A mask of stars only has no piece; its span
  // is empty, at 0.
  bool Matches(std::string_view text, TMatchSpan* span = nullptr) const;

 private:
  bool has_star_ = false;
  TMaskSegment head_;                 // before the first "*", anchored at the start
  TMaskSegment tail_;                 // after the last "*", anchored at the end
  std::vector<TMaskSegment> middle_;  // between stars, non-empty, in order
};

}  // namespace pestrel
