// Header values and item noun forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bases/catalogue.h"

namespace pestrel {

// The value of `key` in a header text (ASCII case of keys ignored; first line wins; empty
// when absent). The form on a bare text splits it anew on every call: the plain statement
// of the rule. The others walk the lines the catalogue entry found once.
std::string HeaderValue(std::string_view header, std::string_view key);
std::string HeaderValue(const THeaderText& header, std::string_view key);
std::string HeaderValue(const TCatalogue& catalogue, int index, std::string_view key);

// The noun form for `count` from an "items" value "form1,form2,form5".
std::string ItemNounFromForms(std::string_view forms, int32_t count);
// Whether an "items" value gives every count a noun: a form, not only blanks, for 1, for 2
// and for 5.
bool HasItemNouns(std::string_view forms);

// The forms of a base that names no kind of item of its own (the reader's favourites, and a
// base psl import-fortune makes without --items).
inline constexpr char16_t kGenericItemForms[] = u"запись,записи,записей";
std::string ItemNoun(const TCatalogue& catalogue, int index, int32_t count);

}  // namespace pestrel
