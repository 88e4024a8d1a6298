// Test text to the cp1251 bytes that bases store. Every test text is one cp1251 can hold; one
// that is not throws, so a typing slip cannot turn into a silently different fixture.
#pragma once

#include <string>
#include <string_view>

namespace pestrel::testing {

std::string Cp(std::u16string_view text);
// The same for text written in UTF-8.
std::string ToCp1251(std::string_view utf8);

}  // namespace pestrel::testing
