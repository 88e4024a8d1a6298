// Helpers shared by the viewer tests.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "text/cp1251.h"
#include "viewer/viewer.h"

namespace pestrel::test_util {

// Base text as it is stored: cp1251 bytes. Every test text is cp1251-representable.
inline std::string Cp(std::u16string_view text) {
  std::string out;
  EncodeCp1251(text, out, "\x01");
  return out;
}

// Prints a table row as its name, so failures and test listings stay readable.
template <class TRow>
requires requires(const TRow& row) {
  std::string_view(row.Name);
}
void PrintTo(const TRow& row, std::ostream* out) {
  *out << row.Name;
}

// Names parameterised cases after the `Name` field of their row.
struct TRowName {
  template <class TRow>
  std::string operator()(const ::testing::TestParamInfo<TRow>& row) const {
    return row.param.Name;
  }
};

// The in-memory services a viewer talks to.
struct TViewerHarness {
  TMemoryHtmlViewer Html;
  TMemoryMessageBox Messages;
  TMemorySettingsStore Store;
  TMemorySearchPrompt Prompt;
  TMemoryClipboard Clipboard;
  TViewerServices Services() { return {Html, Messages, Store, Prompt, Clipboard}; }
};

}  // namespace pestrel::test_util
