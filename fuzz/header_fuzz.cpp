// HeaderValue, ItemNoun and the information page on any header text and key. Input: one byte giving
// the key's length (modulo 32), the key, then the header text.
#include <array>
#include <climits>
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/record.h"
#include "fuzz_util.h"
#include "render/info_page.h"

namespace pestrel::fuzz {
namespace {

// Properties every HeaderValue result must keep for any header and key. A value found must sit on
// one line and stand after its key and "=", ASCII case ignored.
void CheckValue(std::string_view header, std::string_view key) {
  const std::string value = HeaderValue(header, key);
  if (key.empty()) Check(value.empty(), "an empty key gave a value");
  if (value.empty()) return;
  Check(value.find('\r') == std::string::npos, "a value runs over its line end");
  Check(value.find('\0') == std::string::npos, "a value runs past the zero that ends the text");
  // The value stands in the header right after the key (in any ASCII case) and "=".
  Check(FoldAsciiCase(header).find(FoldAsciiCase(key) + "=" + FoldAsciiCase(value)) !=
            std::string::npos,
        "a value that does not follow its key and \"=\" in the header");
}

}  // namespace
}  // namespace pestrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 1) return 0;
  // The key length is the first byte modulo 32, clipped to what is left. For example, data[0] = 40
  // with size 5 gives min(8, 4) = 4: the key takes every remaining byte and the header is empty.
  const size_t key_size = std::min<size_t>(data[0] % 32, size - 1);
  const std::string_view key(reinterpret_cast<const char*>(data + 1), key_size);
  const std::string_view header(reinterpret_cast<const char*>(data + 1 + key_size),
                                size - 1 - key_size);

  CheckValue(header, key);
  // The keys records carry are checked too, "Name" in mixed case, so case-insensitive matching is
  // exercised whatever key the input gives.
  for (std::string_view known : {"id", "Name", "descr", "items", "options", "count", "date"}) {
    CheckValue(header, known);
  }

  TCatalogue catalogue;
  // A catalogue with one base whose header is the input, so the catalogue lookups can be compared
  // with the plain text ones.
  catalogue.Bases.emplace_back();
  catalogue.Bases[0].Header = std::string(header);
  Check(HeaderValue(catalogue, 0, key) == HeaderValue(header, key),
        "the catalogue's lookup differs from the text's");
  const std::string forms = HeaderValue(header, "items");
  // Counts ending in 1, 2–4, 5 and 11–19, including 101 and 111, plus negatives and both int32
  // extremes; a negative count must give no noun.
  constexpr std::array<int32_t, 16> kCounts = {0,  1,   2,   4,  5,  11,  12,      19,
                                               21, 101, 111, -1, -5, -11, INT_MAX, INT_MIN};
  for (int32_t count : kCounts) {
    const std::string noun = ItemNoun(catalogue, 0, count);
    Check(noun == ItemNounFromForms(forms, count), "ItemNoun differs from its forms' rule");
    if (count < 0) Check(noun.empty(), "a negative count named a form");
    if (!noun.empty()) Check(forms.find(noun) != std::string::npos, "a noun not among the forms");
  }

  // The information page shows "count" read as a number, grouped by three with blanks.
  const int32_t count = ParseCount(HeaderValue(header, "count"));
  // Removing the blanks must leave exactly the decimal digits of std::to_string, so grouping adds
  // nothing but separators.
  const std::u16string number = FormatGroupedNumber(count);
  std::u16string digits;
  for (char16_t c : number) {
    if (c != u' ') digits.push_back(c);
  }
  const std::string decimal = std::to_string(count);
  Check(digits == std::u16string(decimal.begin(), decimal.end()),
        "the grouped number is not the count");
  const std::u16string page = BuildInfoPage(catalogue, 0);
  Check(page.starts_with(u"<h3 align=center>"), "the information page lost its heading");
  // The page must show this same grouped string followed by a blank.
  Check(page.find(u"<li>В базе " + number + u" ") != std::u16string::npos,
        "the information page does not show the count");
  return 0;
}
