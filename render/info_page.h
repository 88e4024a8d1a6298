// The information page shown when a base is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bases/catalogue.h"

namespace pestrel {

// The "count" value as a number: optional sign, digits up to the first other character.
int32_t ParseCount(std::string_view value);
// Decimal digits grouped by three with one blank between groups; "-" before a negative.
std::u16string FormatGroupedNumber(int32_t number);
std::u16string BuildInfoPage(const TCatalogue& catalogue, int base_index);

}  // namespace pestrel
