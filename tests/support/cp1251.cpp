#include "tests/support/cp1251.h"

#include <stdexcept>

#include "text/cp1251.h"

namespace pestrel::testing {

std::string Cp(std::u16string_view text) {
  std::string out;
  if (!EncodeCp1251(text, out)) {
    throw std::invalid_argument("test text not in cp1251: " + EncodeUtf8(text));
  }
  return out;
}

std::string ToCp1251(std::string_view utf8) {
  std::u16string text;
  if (!DecodeUtf8(utf8, text)) {
    throw std::invalid_argument("test text not UTF-8: " + std::string(utf8));
  }
  return Cp(text);
}

}  // namespace pestrel::testing
