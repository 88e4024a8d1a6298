// Tables of named rows: each row a struct whose first field is its `Name`, printed and named
// by that name, so failures and test listings stay readable.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace pestrel::testing {

// A row prints as its name instead of its bytes. A test file brings it in with
// "using testing::PrintTo;" beside its rows.
template <class TRow>
requires requires(const TRow& row) {
  std::string_view(row.Name);
}
void PrintTo(const TRow& row, std::ostream* out) {
  *out << row.Name;
}

// Names parameterised cases after their row's `Name`; characters a test name cannot hold
// become "_".
struct TRowName {
  template <class TRow>
  std::string operator()(const ::testing::TestParamInfo<TRow>& row) const {
    std::string name(row.param.Name);
    for (char& ch : name) {
      const bool fits = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= 'a' && ch <= 'z') || ch == '_';
      if (!fits) ch = '_';
    }
    return name;
  }
};

// A row of a rule from text to text.
struct TTextRow {
  const char* Name;
  std::u16string Input;
  std::u16string Expected;
};

}  // namespace pestrel::testing
