// MaskObsceneWords against a reference that follows the rule word for word: for each row
// in order, find the leftmost occurrence of its folded raw form in the folded copy,
// searching from the first character every time, mask it, repeat; and against the first,
// row-by-row filter. The filter itself scans once for all rows; this keeps it honest. The first
// byte picks how the rest becomes 16-bit text: decoded from cp1251 (so that seeds can be Russian
// words) or taken as UTF-16 code units.
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "render/obscene.h"
#include "tests/reference/obscene_reference.h"
#include "text/fold.h"

namespace pestrel::fuzz {
namespace {

void ReferenceMask(std::u16string& text) {
  std::u16string folded = FoldForMatching(text);
  for (const TObsceneRow& row : ObsceneWordTable) {
    const std::u16string key = FoldForMatching(row.Raw);
    for (;;) {
      const size_t p = folded.find(key);
      if (p == std::u16string::npos) break;
      for (size_t i = 0; i < row.Raw.size(); ++i) {
        if (row.Masked[i] == u'*') {
          text[p + i] = u'*';
          folded[p + i] = u'*';
        }
      }
    }
  }
}

}  // namespace
}  // namespace pestrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  // The reference rescans from the start; keep it quick.
  if (size < 1 || size > 2049) return 0;
  const std::u16string original = TextAfterModeByte(data, size);
  std::u16string masked = original;
  MaskObsceneWords(masked);
  Check(masked.size() == original.size(), "the filter changed the text's length");
  for (size_t i = 0; i < masked.size(); ++i) {
    Check(masked[i] == original[i] || masked[i] == u'*',
          "the filter wrote something other than an asterisk");
  }
  std::u16string expected = original;
  ReferenceMask(expected);
  Check(masked == expected, "the filter differs from the rule's rescanning");
  std::u16string row_by_row = original;
  reference::MaskObsceneWords(row_by_row);
  Check(masked == row_by_row, "the filter differs from the row-by-row filter");
  return 0;
}
