/*
 * Maps each TLoadError to a Russian sentence and an English one by indexing one table with the
 * enum's value. Both lookups share TextsOf, and kNone maps to the empty first row.
 */
#include "bases/load_error.h"

#include <iterator>

#include "bases/messages.h"

namespace pestrel {

namespace {

struct TLoadErrorTexts {
  std::u16string_view Russian;
  std::string_view English;
};

// In the order of TLoadError.
constexpr TLoadErrorTexts kLoadErrorTexts[] = {
    {u"", ""},
    {u"Файл базы не найден или не читается.", N_("its file is missing or cannot be read")},
    {u"На месте файла базы — не обычный файл.", N_("its file is not a regular file")},
    {u"Файл не является базой.", N_("the file does not begin with a base record")},
    {u"Файл базы изменился после запуска программы.",
     N_("the file changed: the record no longer fits in it")},
    {u"Данные базы повреждены.", N_("the record is damaged")},
    {u"База слишком велика.", N_("the body size is over the limit")},
    {u"В базе слишком много записей.", N_("the body holds more items than the limit")},
    {u"Недостаточно памяти.", N_("out of memory")},
};
// A table whose length differs from the enum's fails to compile, but rows must still follow the
// enum's order by hand.
static_assert(std::size(kLoadErrorTexts) == static_cast<size_t>(TLoadError::kOutOfMemory) + 1);

const TLoadErrorTexts& TextsOf(TLoadError error) {
  // Nothing checks the index: the value must be one of the declared enumerators.
  return kLoadErrorTexts[static_cast<size_t>(error)];
}

}  // namespace

std::u16string_view LoadErrorText(TLoadError error) {
  return TextsOf(error).Russian;
}

std::string_view LoadErrorEnglish(TLoadError error) {
  return TextsOf(error).English;
}

}  // namespace pestrel
