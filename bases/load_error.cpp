#include "bases/load_error.h"

#include <iterator>

namespace pestrel {

namespace {

struct TLoadErrorTexts {
  std::u16string_view Russian;
  std::string_view English;
};

// In the order of TLoadError.
constexpr TLoadErrorTexts kLoadErrorTexts[] = {
    {u"", ""},
    {u"Файл базы не найден или не читается.", "its file is missing or cannot be read"},
    {u"На месте файла базы — не обычный файл.", "its file is not a regular file"},
    {u"Файл не является базой.", "the file does not begin with a base record"},
    {u"Файл базы изменился после запуска программы.",
     "the file changed: the record no longer fits in it"},
    {u"Данные базы повреждены.", "the record is damaged"},
    {u"База слишком велика.", "the body size is over the limit"},
    {u"В базе слишком много записей.", "the body holds more items than the limit"},
    {u"Недостаточно памяти.", "out of memory"},
};
static_assert(std::size(kLoadErrorTexts) == static_cast<size_t>(TLoadError::kOutOfMemory) + 1);

const TLoadErrorTexts& TextsOf(TLoadError error) {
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
