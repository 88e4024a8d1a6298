#include "render/info_page.h"

#include <limits>

#include "bases/header.h"
#include "bases/record.h"
#include "text/cp1251.h"

namespace pestrel {

// Header values are written by people; a "count" too large for 32 bits is shown as the
// nearest value that fits instead of wrapping round to some unrelated number.
int32_t ParseCount(std::string_view value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  }
  constexpr int64_t kMaxMagnitude = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > kMaxMagnitude) magnitude = kMaxMagnitude;  // stays saturated
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  if (magnitude > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(magnitude);
}

std::u16string FormatGroupedNumber(int32_t number) {
  // Widened first: the magnitude of the smallest int32 does not fit in an int32.
  int64_t magnitude = number;
  if (magnitude < 0) magnitude = -magnitude;
  std::u16string digits;
  do {
    digits.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);

  std::u16string out;
  if (number < 0) out.push_back(u'-');
  for (size_t i = digits.size(); i-- > 0;) {
    out.push_back(digits[i]);
    if (i != 0 && i % 3 == 0) out.push_back(u' ');
  }
  return out;
}

std::u16string BuildInfoPage(const TCatalogue& catalogue, int base_index) {
  auto value = [&](std::string_view key) { return HeaderValue(catalogue, base_index, key); };
  const int32_t count = ParseCount(value("count"));

  // Header values go in as they are: they are the base author's own markup.
  std::u16string page;
  page += u"<h3 align=center>";
  page += DecodeCp1251(value("name"));
  page += u"</h3>\r\n";
  page += u"<p>";
  page += DecodeCp1251(value("descr"));
  page += u"</p>\r\n";
  page += u"<ul>\r\n";
  page += u"<li>В базе ";
  page += FormatGroupedNumber(count);
  page += u' ';
  page += DecodeCp1251(ItemNoun(catalogue, base_index, count));
  page += u".</li>\r\n";
  page += u"<li>База обновлена ";
  page += DecodeCp1251(value("date"));
  page += u"</li>\r\n";
  page += u"</ul>\r\n";
  if (HasOption(value("options"), "obscene")) {
    page += u"<p><b>Внимание!</b> Текст может содержать ненормативную лексику! ";
    page += u"Используйте меню &laquo;Антимат&raquo; для ее исключения.</p>\r\n";
  }
  return page;
}

}  // namespace pestrel
