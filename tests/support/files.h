// Whole files in and out, for fixtures. A file that cannot be read or written throws: a
// fixture that silently came out empty would make a test pass for the wrong reason.
#pragma once

#include <string>
#include <string_view>

namespace pestrel::testing {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
void AppendFile(const std::string& path, std::string_view bytes);

}  // namespace pestrel::testing
